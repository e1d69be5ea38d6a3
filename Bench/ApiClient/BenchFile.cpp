/*
 * Supplies the benchmarks with a plain file, its encrypted form and the client id and password
 * from the project's settings. Each is made on first use and kept in a function-local static, so
 * the first call carries the cost of building it.
 */
#include "BenchFile.h"

#include "Tools/varnelo-devserver/DevServer.h"
#include "Tools/varnelo-devserver/ItemFileCipher.h"
#include "Tools/varnelo-devserver/SettingsFile.h"

#include <random>

namespace ApiClientBench {

namespace {

const VarneloDevServer::DevServer::Options& Settings() {
    static const VarneloDevServer::DevServer::Options options = [] {
        VarneloDevServer::DevServer::Options o;
        VarneloDevServer::ReadSettingsFile(STAGE_SOURCE_DIR "/Assets/Settings/VarneloSettings.json", o);
        return o;
    }();
    return options;
}

} // namespace

const std::vector<std::uint8_t>& PlainFile() {
    static const std::vector<std::uint8_t> plain = [] {
        std::vector<std::uint8_t> bytes(FileSize);
        // The fixed seed gives the same bytes on every run, which keeps results comparable.
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t v = random();
            // Shifting writes the lowest byte first whatever the machine's byte order: 0x0102
            // becomes 02 01 00 and so on.
            for (std::size_t k = 0; k < 8; ++k) bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
        }
        return bytes;
    }();
    return plain;
}

const std::vector<std::uint8_t>& EncryptedFile(const std::string& password) {
    static const std::vector<std::uint8_t> file = VarneloDevServer::EncryptItemFile(PlainFile(), password);
    return file;
}

const std::string& ClientId() { return Settings().clientId; }
const std::string& FilePassword() { return Settings().fileDecryptPassword; }

} // namespace ApiClientBench
