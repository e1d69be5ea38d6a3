/*
 * Turns a salted AES-256-CBC file back into plain bytes with OpenSSL, either into a new vector or
 * inside the buffer that already holds the file. Each path checks the length first, then derives
 * the key and starts a cipher context from the header, then decrypts and lets the final step check
 * the padding. Calls share nothing but the password, so each one pays for its own key derivation.
 * Errors reported by OpenSSL become DecryptionError.
 */
#include "ApiClient/V1/Client/BinaryDecrypter.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

namespace Tessaly::Varnelo::ApiClient::V1 {

namespace {

constexpr std::size_t KeyBytes = BinaryDecrypter::KeySize / 8;
constexpr std::size_t IvBytes = BinaryDecrypter::BlockSize / 8;
// 32 bytes of salt plus 128 / 8 = 16 bytes of IV: the ciphertext starts at offset 48.
constexpr std::size_t HeaderBytes = BinaryDecrypter::SaltSize + IvBytes;
// Part of the file format: another count derives another key, and existing files no longer
// decrypt.
constexpr int Iterations = 1000;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Checks the layout and returns the ciphertext length.
std::size_t CiphertextLength(std::size_t fileLength) {
    if (fileLength < HeaderBytes)
        throw DecryptionError("encrypted file too short: " + std::to_string(fileLength) +
                              " bytes, the salt and IV need " + std::to_string(HeaderBytes));
    // Cannot wrap below zero, because shorter files were rejected above.
    std::size_t length = fileLength - HeaderBytes;
    // PKCS#7 adds at least one byte, so even an empty plain file has one block: 64 file bytes
    // leave 16 and pass, 48 leave 0 and fail.
    if (length == 0 || length % IvBytes != 0)
        throw DecryptionError("ciphertext of " + std::to_string(length) + " bytes is not a positive multiple of " +
                              std::to_string(IvBytes));
    // The EVP calls take their lengths as int.
    if (length > static_cast<std::size_t>(INT_MAX)) throw DecryptionError("encrypted file too large");
    return length;
}

// A decryptor for one file: the key is derived afresh from the password and the file's salt.
CipherContext MakeDecryptor(const std::string& password, const std::uint8_t* header) {
    std::array<unsigned char, KeyBytes> key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), header, BinaryDecrypter::SaltSize,
                          Iterations, EVP_sha1(), static_cast<int>(key.size()), key.data()) != 1)
        throw DecryptionError("key derivation failed");
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The IV sits right behind the salt in the header. A null context ends the test before OpenSSL
    // is called with it.
    bool ready = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(),
                                               header + BinaryDecrypter::SaltSize) == 1;
    // The context keeps its own key schedule, so the local key is wiped here, before the throw
    // below can leave the function.
    OPENSSL_cleanse(key.data(), key.size());
    if (!ready) throw DecryptionError("cannot set up AES-256-CBC");
    return context;
}

// Decrypts `length` bytes from `in` to `out` (which may be `in` itself); returns the plain length.
std::size_t Run(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
    int written = 0, last = 0;
    if (EVP_DecryptUpdate(context, out, &written, in, static_cast<int>(length)) != 1)
        throw DecryptionError("decryption failed");
    // With padding on, the update step holds back the last block until this call has checked it.
    // For 32 ciphertext bytes the update writes 16 and this call adds 0 to 15 more.
    if (EVP_DecryptFinal_ex(context, out + written, &last) != 1)
        throw DecryptionError("padding check failed: wrong password or damaged file");
    return static_cast<std::size_t>(written) + static_cast<std::size_t>(last);
}

std::vector<std::uint8_t> DecryptFile(const std::string& password, std::span<const std::uint8_t> file) {
    std::size_t length = CiphertextLength(file.size());
    CipherContext context = MakeDecryptor(password, file.data());
    // The ciphertext length is an upper bound for the plain text; the resize below trims the
    // padding.
    std::vector<std::uint8_t> plain(length);
    plain.resize(Run(context.get(), file.data() + HeaderBytes, plain.data(), length));
    return plain;
}

std::vector<std::uint8_t> DecodeBase64(std::string_view text) {
    // Four characters give at most three bytes; the extra 3 cover the remainder that the division
    // drops. For 8 characters that is 9 bytes, of which at most 6 are used.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(), &EVP_ENCODE_CTX_free);
    if (!context) throw DecryptionError("cannot set up Base64 decoding");
    EVP_DecodeInit(context.get());
    int written = 0, last = 0;
    // The size test must come first, since it keeps the cast to int in range. The update step
    // returns 0 at the end of the data, so only negative values are errors.
    if (text.size() > static_cast<std::size_t>(INT_MAX) ||
        EVP_DecodeUpdate(context.get(), bytes.data(), &written, reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<int>(text.size())) < 0 ||
        EVP_DecodeFinal(context.get(), bytes.data() + written, &last) != 1)
        throw DecryptionError("text is not valid Base64");
    bytes.resize(static_cast<std::size_t>(written + last));
    return bytes;
}

} // namespace

std::optional<std::vector<std::uint8_t>>
BinaryDecrypter::Decrypt(std::optional<std::span<const std::uint8_t>> bytes) const {
    if (!bytes) return std::nullopt;
    return DecryptFile(password_, *bytes);
}

std::optional<std::string> BinaryDecrypter::Decrypt(std::optional<std::string_view> text) const {
    if (!text) return std::nullopt;
    std::vector<std::uint8_t> plain = DecryptFile(password_, DecodeBase64(*text));
    return std::string(plain.begin(), plain.end());
}

void BinaryDecrypter::DecryptInPlace(std::vector<std::uint8_t>& file) const {
    try {
        // Called only for its checks: the next line reads 48 header bytes and relies on them being
        // there.
        CiphertextLength(file.size());
        CipherContext context = MakeDecryptor(password_, file.data());
        // Piece by piece through a small cache-resident buffer, each piece written back below the
        // ciphertext already read: the plain bytes end up at the start of the buffer without a
        // second pass over the file (the cipher refuses partly overlapping buffers).
        constexpr std::size_t piece = 128 * 1024;
        // One block more than a piece, because an update may also release the block held back from
        // the piece before.
        std::vector<std::uint8_t> bounce(piece + IvBytes);
        // Writing starts 48 bytes behind reading and never catches up, so no unread ciphertext is
        // overwritten. With 200000 ciphertext bytes the first piece reads up to 131120 and writes
        // 131056 bytes, and the second reads up to 200048 and writes up to 199984.
        std::size_t read = HeaderBytes, written = 0;
        while (read < file.size()) {
            int n = static_cast<int>(std::min(piece, file.size() - read));
            int out = 0;
            if (EVP_DecryptUpdate(context.get(), bounce.data(), &out, file.data() + read, n) != 1)
                throw DecryptionError("decryption failed");
            read += static_cast<std::size_t>(n);
            std::memcpy(file.data() + written, bounce.data(), static_cast<std::size_t>(out));
            written += static_cast<std::size_t>(out);
        }
        int last = 0;
        if (EVP_DecryptFinal_ex(context.get(), bounce.data(), &last) != 1)
            throw DecryptionError("padding check failed: wrong password or damaged file");
        std::memcpy(file.data() + written, bounce.data(), static_cast<std::size_t>(last));
        file.resize(written + static_cast<std::size_t>(last));
    } catch (...) {
        // The buffer may hold plain bytes followed by old ciphertext at this point, so it is
        // emptied before the error goes on to the caller.
        file.clear();
        throw;
    }
}

} // namespace Tessaly::Varnelo::ApiClient::V1
