/*
 * Builds the encrypted file in a single buffer laid out as salt, IV and ciphertext, so a reader
 * can derive the key again from the password and the leading bytes. Each call draws a new salt and
 * IV, so encrypting the same bytes twice gives different files.
 */
#include "Tools/varnelo-devserver/ItemFileCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

namespace VarneloDevServer {

std::vector<std::uint8_t> EncryptItemFile(std::span<const std::uint8_t> plain, const std::string& password) {
    constexpr std::size_t saltSize = 32, ivSize = 16, keySize = 32;
    // OpenSSL takes lengths as int. The 64 covers 48 bytes of salt and IV plus at most 16 of
    // padding.
    if (plain.size() > static_cast<std::size_t>(INT_MAX) - 64) throw std::length_error("file too large to encrypt");
    std::vector<std::uint8_t> file(saltSize + ivSize + plain.size() + 16);
    if (RAND_bytes(file.data(), static_cast<int>(saltSize + ivSize)) != 1) throw std::runtime_error("no random bytes");
    std::array<unsigned char, keySize> key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), file.data(), saltSize, 1000, EVP_sha1(),
                          keySize, key.data()) != 1)
        throw std::runtime_error("key derivation failed");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0, last = 0;
    std::uint8_t* out = file.data() + saltSize + ivSize;
    // The chain stops at the first failure but does not throw, so the key is wiped below in either
    // case.
    bool ok = context &&
              EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), file.data() + saltSize) == 1 &&
              EVP_EncryptUpdate(context.get(), out, &written, plain.data(), static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(context.get(), out + written, &last) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) throw std::runtime_error("encryption failed");
    // Cuts off unused room: 20 plain bytes reserve 84, but pad to 32 of ciphertext, leaving 80.
    file.resize(saltSize + ivSize + static_cast<std::size_t>(written + last));
    return file;
}

} // namespace VarneloDevServer
