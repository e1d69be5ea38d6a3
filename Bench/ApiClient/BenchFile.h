#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ApiClientBench {

constexpr std::size_t FileSize = 50u << 20;

// 50 MB of pseudo-random plain bytes (fixed seed) and that file encrypted for `password`.
const std::vector<std::uint8_t>& PlainFile();
const std::vector<std::uint8_t>& EncryptedFile(const std::string& password);

// The shipped settings' client id and file password (what the stand-in and the client share).
const std::string& ClientId();
const std::string& FilePassword();

} // namespace ApiClientBench
