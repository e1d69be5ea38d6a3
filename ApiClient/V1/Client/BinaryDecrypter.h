#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tessaly::Varnelo::ApiClient::V1 {

class DecryptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decrypts item files of the service: a 32-byte salt, a 16-byte IV, then the file encrypted with
// AES-256-CBC and PKCS#7 padding under a key derived from the password with PBKDF2-HMAC-SHA1
// (1000 iterations). The padding is the only check, so a wrong password can, rarely, give garbage.
// Every failure throws DecryptionError and yields no partial output. The password is a secret.
class BinaryDecrypter {
public:
    static constexpr std::int32_t KeySize = 256;   // bits
    static constexpr std::int32_t BlockSize = 128; // bits
    static constexpr std::int32_t SaltSize = 32;   // bytes

    explicit BinaryDecrypter(std::string password) : password_(std::move(password)) {}

    const std::string& Password() const { return password_; }

    // The plain bytes of one file; nullopt for nullopt.
    std::optional<std::vector<std::uint8_t>> Decrypt(std::optional<std::span<const std::uint8_t>> bytes) const;
    // Standard Base64 of a file to its plain bytes as text; nullopt for nullopt.
    std::optional<std::string> Decrypt(std::optional<std::string_view> text) const;

    // The same as Decrypt, in the buffer that holds the file: the plain bytes replace it, so a
    // download needs one copy of the file, not two. On failure the buffer is emptied.
    void DecryptInPlace(std::vector<std::uint8_t>& file) const;

private:
    std::string password_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
