#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace DorozarIvazAvatar {

// The local encrypted avatar file: 16 unread bytes, the 16-byte IV, then the AES-CBC (PKCS#7)
// ciphertext. The key text's UTF-8 bytes are the key itself: 16, 24 or 32 bytes.
class LocalAvatarDecrypter {
public:
    // Throws std::runtime_error naming the fault; never returns partial output. The key never
    // appears in the message.
    static std::vector<std::uint8_t> Decrypt(const std::vector<std::uint8_t>& file, std::string_view key);
};

} // namespace DorozarIvazAvatar
