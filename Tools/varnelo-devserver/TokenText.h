#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace VarneloDevServer {

// URL-safe Base64 without padding of `bytes` cryptographic random bytes.
std::string RandomToken(std::size_t bytes);
// The PKCE S256 challenge of a verifier: URL-safe Base64 (no padding) of its SHA-256.
std::string S256(std::string_view verifier);

} // namespace VarneloDevServer
