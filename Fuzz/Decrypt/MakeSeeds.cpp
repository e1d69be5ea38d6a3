// Writes the decrypter's seeds into the given folder: item files of a few sizes encrypted with the
// fuzz target's password, and one as Base64 text.

#include "Tools/varnelo-devserver/ItemFileCipher.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_decrypt_seed_maker FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The sizes are those of the plain data before encryption, starting with no data at all.
    const struct {
        const char* name;
        std::size_t size;
    } files[] = {{"empty.bin", 0}, {"one-byte.bin", 1}, {"one-block.bin", 16}, {"glb-header.bin", 100}};
    for (const auto& file : files) {
        std::vector<std::uint8_t> plain(file.size);
        // Repeats the four letters, so the longer files begin with "glTF"; the remainder keeps the
        // index off the literal's terminating zero.
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>("glTF"[i % 4]);
        Write(folder + "/" + file.name, VarneloDevServer::EncryptItemFile(plain, FUZZ_PASSWORD));
    }
    const std::string json = "{\"a\":1}";
    const std::vector<std::uint8_t> text(json.begin(), json.end());
    std::vector<std::uint8_t> encrypted = VarneloDevServer::EncryptItemFile(text, FUZZ_PASSWORD);
    // Base64 gives four characters for every three bytes begun, and EVP_EncodeBlock adds a
    // terminating zero: 32 bytes would need 4 * 11 + 1 = 45.
    std::vector<std::uint8_t> base64(4 * ((encrypted.size() + 2) / 3) + 1);
    int length = EVP_EncodeBlock(base64.data(), encrypted.data(), static_cast<int>(encrypted.size()));
    // The returned length leaves out that zero, so the resize cuts it off and the file holds only
    // Base64 text.
    base64.resize(static_cast<std::size_t>(length));
    Write(folder + "/text.b64", base64);
    return 0;
}
