/*
 * Builds encrypted avatar files for the load tests: 32 random bytes, the last 16 of them used as
 * the IV, then the ciphertext. One shared routine encrypts, and the public functions choose
 * whether padding is on, or encrypt again until a given wrong key fails. A failed set-up or
 * encryption throws, so no half-made file is returned.
 */
#include "EncryptedAvatarFile.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace {

const EVP_CIPHER* CipherFor(const std::string& key) {
    switch (key.size()) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: throw std::invalid_argument("test key of an unusable length");
    }
}

std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& plain, const std::string& key, bool pad) {
    std::vector<std::uint8_t> file(32);
    if (RAND_bytes(file.data(), 32) != 1) throw std::runtime_error("no random bytes");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), CipherFor(key), nullptr,
                                   reinterpret_cast<const unsigned char*>(key.data()), file.data() + 16) != 1)
        throw std::runtime_error("cannot set up the encryption");
    // Without padding, a `plain` that is not a whole number of blocks makes the final call fail,
    // and the function throws.
    EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);
    // Padding adds 1 to 16 bytes, so one extra block is always room enough. 1000 plain bytes give
    // 1008 of ciphertext: the buffer grows to 1048 and is cut to 1040 below.
    file.resize(32 + plain.size() + 16);
    int written = 0, tail = 0;
    if (EVP_EncryptUpdate(ctx.get(), file.data() + 32, &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), file.data() + 32 + written, &tail) != 1)
        throw std::runtime_error("encryption failed");
    file.resize(32 + static_cast<std::size_t>(written + tail));
    return file;
}

} // namespace

std::vector<std::uint8_t> EncryptAvatarFile(const std::vector<std::uint8_t>& plain, const std::string& key) {
    return Encrypt(plain, key, true);
}

std::vector<std::uint8_t> EncryptAvatarFileUnpadded(const std::vector<std::uint8_t>& plain, const std::string& key) {
    return Encrypt(plain, key, false);
}

// The two keys must differ: with equal keys the padding is always valid and the loop never ends.
std::vector<std::uint8_t> EncryptAvatarFileRefusedBy(const std::vector<std::uint8_t>& plain, const std::string& key,
                                                     const std::string& wrongKey) {
    // The IV is random, so a wrong key now and then meets valid padding: draw until it does not.
    for (;;) {
        auto file = Encrypt(plain, key, true);
        // CBC decrypts a block with the one before it, so the last 32 bytes are enough to test the
        // padding. For 10 plain bytes the file has 48: `last` is at 32 and `last - 16` is the IV
        // itself.
        const unsigned char* last = file.data() + file.size() - 16;
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        if (!ctx || EVP_DecryptInit_ex(ctx.get(), CipherFor(wrongKey), nullptr,
                                       reinterpret_cast<const unsigned char*>(wrongKey.data()), last - 16) != 1)
            throw std::runtime_error("cannot set up the decryption");
        unsigned char out[32];
        int written = 0, tail = 0;
        if (EVP_DecryptUpdate(ctx.get(), out, &written, last, 16) != 1) throw std::runtime_error("decryption failed");
        // The update holds the block back because it may be padding; only this call checks it.
        // Failure is the wanted result here.
        if (EVP_DecryptFinal_ex(ctx.get(), out + written, &tail) != 1) return file;
    }
}
