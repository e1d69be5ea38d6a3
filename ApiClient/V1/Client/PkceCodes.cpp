/*
 * Makes the random and hashed texts for an authorization with PKCE. The verifier and the state
 * come from OpenSSL's random generator, the challenge from a SHA-256 of the verifier, and the
 * state and challenge share one Base64 encoder. No state is kept between calls.
 */
#include "ApiClient/V1/Client/PkceCodes.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace Tessaly::Varnelo::ApiClient::V1::PkceCodes {

namespace {

void RandomBytes(unsigned char* out, int count) {
    // Throwing here keeps a caller from going on with bytes that were never filled.
    if (RAND_bytes(out, count) != 1) throw std::runtime_error("the cryptographic random generator failed");
}

// Standard Base64, trailing "=" removed, "+" to "-" and "/" to "_".
std::string UrlSafeBase64(const unsigned char* data, std::size_t size) {
    // The extra byte is for the terminating NUL that EVP_EncodeBlock writes: 32 bytes need 44
    // characters and so 45 in the buffer.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<std::size_t>(n));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

} // namespace

std::int32_t SecureRandom31() {
    unsigned char bytes[4];
    RandomBytes(bytes, 4);
    std::uint32_t value = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                          (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
    // Clearing the top bit keeps the value non-negative, which the % in CreateCodeVerifier relies
    // on.
    return static_cast<std::int32_t>(value & 0x7fffffffu);
}

std::string CreateCodeVerifier() {
    // The remainder is 0 to 85, so the length is 43 to 128.
    int length = 43 + SecureRandom31() % 86;
    std::string verifier;
    verifier.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        verifier += VerifierAlphabet[static_cast<std::size_t>(SecureRandom31()) % VerifierAlphabet.size()];
    return verifier;
}

std::string CodeChallenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return UrlSafeBase64(digest, sizeof digest);
}

std::string CreateState() {
    unsigned char bytes[16];
    RandomBytes(bytes, sizeof bytes);
    return UrlSafeBase64(bytes, sizeof bytes);
}

} // namespace Tessaly::Varnelo::ApiClient::V1::PkceCodes
