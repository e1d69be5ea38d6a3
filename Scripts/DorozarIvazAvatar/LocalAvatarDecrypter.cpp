/*
 * Decrypts a whole avatar file in memory with OpenSSL: the key length picks the cipher, the file's
 * header supplies the IV, and a failure at any step throws before a result is returned.
 */
#include "Scripts/DorozarIvazAvatar/LocalAvatarDecrypter.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace DorozarIvazAvatar {

std::vector<std::uint8_t> LocalAvatarDecrypter::Decrypt(const std::vector<std::uint8_t>& file, std::string_view key) {
    const EVP_CIPHER* cipher = nullptr;
    switch (key.size()) {
    case 16: cipher = EVP_aes_128_cbc(); break;
    case 24: cipher = EVP_aes_192_cbc(); break;
    case 32: cipher = EVP_aes_256_cbc(); break;
    default:
        throw std::runtime_error("encrypted avatar key must be 16, 24 or 32 bytes, got " + std::to_string(key.size()));
    }
    constexpr std::size_t ivOffset = 16, dataOffset = 32;
    if (file.size() < dataOffset) throw std::runtime_error("encrypted avatar file is shorter than 32 bytes");

    // The smart pointer frees the context on the throwing paths too.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                   file.data() + ivOffset) != 1)
        throw std::runtime_error("cannot set up the avatar decryption");

    // OpenSSL may write up to one block more than its input, hence the extra 16 bytes.
    std::vector<std::uint8_t> plain(file.size() - dataOffset + 16);
    int written = 0, tail = 0;
    const int length = static_cast<int>(file.size() - dataOffset);
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &written, file.data() + dataOffset, length) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &tail) != 1)
        throw std::runtime_error("encrypted avatar file does not decrypt with this key (bad padding)");
    // Cuts the buffer to the real size once the padding is gone. An 80-byte file has 48 bytes of
    // ciphertext and a 64-byte buffer; with 5 bytes of padding, 43 remain.
    plain.resize(static_cast<std::size_t>(written + tail));
    return plain;
}

} // namespace DorozarIvazAvatar
