// Decrypting a 50 MB item file against OpenSSL's raw AES-256-CBC over the same ciphertext.

#include "BenchFile.h"

#include "ApiClient/V1/Client/BinaryDecrypter.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace {

using namespace ApiClientBench;
using Tessaly::Varnelo::ApiClient::V1::BinaryDecrypter;

// The cipher alone: key and IV given, output buffer ready, no key derivation.
void RawAesCbcDecrypt(benchmark::State& state) {
    const auto& file = EncryptedFile(FilePassword());
    unsigned char key[32];
    std::memset(key, 7, sizeof key);
    std::vector<std::uint8_t> out(file.size());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        int written = 0;
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, file.data() + 32);
        EVP_CIPHER_CTX_set_padding(context.get(), 0); // the key is not the file's: no padding check
        EVP_DecryptUpdate(context.get(), out.data(), &written, file.data() + 48, static_cast<int>(file.size() - 48));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size() - 48));
}
BENCHMARK(RawAesCbcDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cipher alone into a fresh output buffer each time (what any decryption that returns new
// bytes pays on top).
void RawAesCbcDecryptFreshOutput(benchmark::State& state) {
    const auto& file = EncryptedFile(FilePassword());
    unsigned char key[32];
    std::memset(key, 7, sizeof key);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        std::vector<std::uint8_t> out(file.size());
        int written = 0;
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, file.data() + 32);
        EVP_CIPHER_CTX_set_padding(context.get(), 0);
        EVP_DecryptUpdate(context.get(), out.data(), &written, file.data() + 48, static_cast<int>(file.size() - 48));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size() - 48));
}
BENCHMARK(RawAesCbcDecryptFreshOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library's Decrypt: key derivation, checks and a fresh output buffer each time.
void BinaryDecrypterDecrypt(benchmark::State& state) {
    const auto& file = EncryptedFile(FilePassword());
    BinaryDecrypter decrypter(FilePassword());
    for (auto _ : state) {
        auto plain = decrypter.Decrypt(std::span<const std::uint8_t>(file));
        benchmark::DoNotOptimize(plain->data());
        if (plain->size() != FileSize) state.SkipWithError("wrong plain size");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size() - 48));
}
BENCHMARK(BinaryDecrypterDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime();

// In place, as the download uses it (the copy of the file is outside the timing).
void BinaryDecrypterDecryptInPlace(benchmark::State& state) {
    const auto& file = EncryptedFile(FilePassword());
    BinaryDecrypter decrypter(FilePassword());
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        state.PauseTiming();
        buffer = file;
        state.ResumeTiming();
        decrypter.DecryptInPlace(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size() - 48));
}
BENCHMARK(BinaryDecrypterDecryptInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
