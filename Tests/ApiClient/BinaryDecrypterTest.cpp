#include "ApiClient/V1/Client/BinaryDecrypter.h"
#include "Tools/varnelo-devserver/ItemFileCipher.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <numeric>

using namespace Tessaly::Varnelo::ApiClient::V1;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Since 31 is odd, 256 bytes in a row all differ, so a lost or swapped block shows up in the
// comparison.
Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return b;
}

std::string Base64(const Bytes& bytes) {
    // Base64 turns every started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // terminating zero, hence the extra byte. 64 bytes need 4 * 22 + 1 = 89; the returned length,
    // 88, leaves the zero out and the resize cuts it off.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

TEST(BinaryDecrypter, RoundTripsFilesOfEveryPaddingLength) {
    BinaryDecrypter decrypter("pässwörd"); // UTF-8 bytes go into the key derivation
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 1000u, 65536u, 131072u, 300001u}) {
        Bytes plain = Pattern(n);
        Bytes file = VarneloDevServer::EncryptItemFile(plain, "pässwörd");
        // Padding adds 1 to 16 bytes, never none: 15 bytes of content give 48 + 16 = 64, and 16
        // bytes give 48 + 32 = 80.
        EXPECT_EQ(file.size(), 48 + (n / 16 + 1) * 16);
        auto once = decrypter.Decrypt(std::span<const std::uint8_t>(file));
        ASSERT_TRUE(once.has_value());
        EXPECT_EQ(*once, plain) << n;
        EXPECT_EQ(decrypter.Decrypt(std::span<const std::uint8_t>(file)), once) << "same file, same bytes";
        Bytes inPlace = file;
        decrypter.DecryptInPlace(inPlace);
        EXPECT_EQ(inPlace, plain) << n;
    }
}

TEST(BinaryDecrypter, NullGivesNull) {
    BinaryDecrypter decrypter("x");
    // The empty optional is spelled out with its type to pick the overload, bytes here and text
    // below.
    EXPECT_FALSE(decrypter.Decrypt(std::optional<std::span<const std::uint8_t>>{}).has_value());
    EXPECT_FALSE(decrypter.Decrypt(std::optional<std::string_view>{}).has_value());
}

TEST(BinaryDecrypter, TextFormDecodesBase64AndUtf8) {
    std::string message = "こんにちは, avatar";
    Bytes file = VarneloDevServer::EncryptItemFile(Bytes(message.begin(), message.end()), "pw");
    EXPECT_EQ(BinaryDecrypter("pw").Decrypt(std::string_view(Base64(file))), message);
    EXPECT_THROW(BinaryDecrypter("pw").Decrypt(std::string_view("not*base64!")), DecryptionError);
}

TEST(BinaryDecrypter, BrokenFilesFailWithoutOutput) {
    Bytes good = VarneloDevServer::EncryptItemFile(Pattern(100), "right");
    // The whole file has 48 + 112 = 160 bytes. Cutting 5 leaves 107 after the header, no multiple
    // of 16. A bare header fails too, because even empty content has one padding block.
    Bytes truncatedBlock(good.begin(), good.end() - 5);
    Bytes headerOnly(good.begin(), good.begin() + 48);
    Bytes shortHeader(good.begin(), good.begin() + 40);
    Bytes flippedLast = good;
    flippedLast.back() ^= 0x5a; // the padding block no longer decodes
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"shortHeader", shortHeader},
        {"headerOnly", headerOnly},
        {"notBlockMultiple", truncatedBlock},
        {"damagedPadding", flippedLast},
    };
    for (const auto& [name, file] : cases) {
        EXPECT_THROW(BinaryDecrypter("right").Decrypt(std::span<const std::uint8_t>(file)), DecryptionError) << name;
        Bytes buffer = file;
        EXPECT_THROW(BinaryDecrypter("right").DecryptInPlace(buffer), DecryptionError) << name;
        // A failed call must not leave partly decrypted bytes behind for the caller to use.
        EXPECT_TRUE(buffer.empty()) << name;
    }
    // A wrong password fails the padding check nearly always; count over many salts.
    int failures = 0;
    for (int i = 0; i < 20; ++i) {
        Bytes file = VarneloDevServer::EncryptItemFile(Pattern(64), "right");
        try {
            BinaryDecrypter("wrong").Decrypt(std::span<const std::uint8_t>(file));
        } catch (const DecryptionError&) {
            ++failures;
        }
    }
    // A wrong key now and then yields valid padding by chance, so the bound leaves room for a few
    // such passes.
    EXPECT_GE(failures, 15);
}
