#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class WorkerPool;
}

namespace Tessaly::Varnelo::ApiClient::V1 {

// One downloaded file decrypted on the worker threads, so that no frame waits on the cipher: the
// routine that starts it polls Done() once per frame, then takes the outcome. Destroying it first
// is safe at any time: a job not yet begun is skipped, a running one ends and its bytes are freed.
class FileDecryption {
public:
    FileDecryption(Engine::WorkerPool& pool, std::string password, std::vector<std::uint8_t> file);
    ~FileDecryption();
    FileDecryption(const FileDecryption&) = delete;
    FileDecryption& operator=(const FileDecryption&) = delete;

    bool Done() const;
    // Once Done: the plain bytes, or the decrypter's DecryptionError thrown.
    std::vector<std::uint8_t> Take();

private:
    struct Job;
    std::shared_ptr<Job> job_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
