#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tessaly::Varnelo::ApiClient::V1::PkceCodes {

// The unreserved characters of RFC 3986: the verifier's alphabet.
inline constexpr std::string_view VerifierAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";

// A uniformly distributed non-negative 31-bit integer from the cryptographic generator.
std::int32_t SecureRandom31();
// 43 to 128 characters of the alphabet.
std::string CreateCodeVerifier();
// URL-safe Base64 without "=" of the SHA-256 of the verifier (43 characters).
std::string CodeChallenge(std::string_view verifier);
// URL-safe Base64 without "=" of 16 cryptographic random bytes (22 characters).
std::string CreateState();

} // namespace Tessaly::Varnelo::ApiClient::V1::PkceCodes
