/*
 * Makes URL-safe text from raw bytes: random bytes and SHA-256 digests go through one encoder,
 * which rewrites standard Base64.
 */
#include "Tools/varnelo-devserver/TokenText.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace VarneloDevServer {

namespace {

std::string UrlSafe(const unsigned char* data, std::size_t size) {
    // EVP_EncodeBlock writes four characters for every three bytes begun, plus a terminating NUL:
    // 32 bytes need 4 * 11 + 1 = 45. The resize below cuts the NUL, and 43 characters remain
    // without the single '='.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(n));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

} // namespace

std::string RandomToken(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
    return UrlSafe(random.data(), random.size());
}

std::string S256(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return UrlSafe(digest, sizeof digest);
}

} // namespace VarneloDevServer
