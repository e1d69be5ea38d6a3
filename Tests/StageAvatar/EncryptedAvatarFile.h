#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The local encrypted avatar layout, made with OpenSSL: 16 arbitrary bytes, the IV, then the
// AES-CBC ciphertext of `plain` under the key text's bytes (16, 24 or 32 of them).
std::vector<std::uint8_t> EncryptAvatarFile(const std::vector<std::uint8_t>& plain, const std::string& key);

// The same layout without padding: `plain` must be a whole number of blocks, so its last byte
// decides whether the padding the stage removes is valid.
std::vector<std::uint8_t> EncryptAvatarFileUnpadded(const std::vector<std::uint8_t>& plain, const std::string& key);

// Encrypted under `key`, with an IV under which `wrongKey` always meets invalid padding.
std::vector<std::uint8_t> EncryptAvatarFileRefusedBy(const std::vector<std::uint8_t>& plain, const std::string& key,
                                                     const std::string& wrongKey);
