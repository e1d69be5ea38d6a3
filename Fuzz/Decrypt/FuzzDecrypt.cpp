#include "ApiClient/V1/Client/BinaryDecrypter.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using Tessaly::Varnelo::ApiClient::V1::BinaryDecrypter;
using Tessaly::Varnelo::ApiClient::V1::DecryptionError;

// A downloaded item file, as bytes, decrypted in place and as Base64 text; what cannot be
// decrypted fails with DecryptionError, anything else is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BinaryDecrypter decrypter(FUZZ_PASSWORD);
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        (void)decrypter.Decrypt(bytes);
    } catch (const DecryptionError&) {}
    try {
        std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
        decrypter.DecryptInPlace(file);
    } catch (const DecryptionError&) {}
    try {
        (void)decrypter.Decrypt(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const DecryptionError&) {}
    return 0;
}
