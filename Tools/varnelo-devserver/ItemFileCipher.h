#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VarneloDevServer {

// Encrypts a file the way the service stores item files: random 32-byte salt, random 16-byte IV,
// then AES-256-CBC with PKCS#7 padding under PBKDF2-HMAC-SHA1 (1000 iterations) of the password.
std::vector<std::uint8_t> EncryptItemFile(std::span<const std::uint8_t> plain, const std::string& password);

} // namespace VarneloDevServer
