/*
 * Decrypts one file in place on a pool thread and hands the outcome back through an atomic flag.
 * The constructor submits the job, Done reads the flag, and Take may follow only once Done has
 * returned true.
 */
#include "ApiClient/V1/Client/FileDecryption.h"

#include "ApiClient/V1/Client/BinaryDecrypter.h"
#include "Engine/Platform/WorkerPool.h"

#include <atomic>
#include <exception>
#include <utility>

namespace Tessaly::Varnelo::ApiClient::V1 {

// Shared by the routine's side and the worker; the worker writes `file` and `error` before it
// sets `done`, and neither side touches them concurrently.
struct FileDecryption::Job {
    Job(std::string password, std::vector<std::uint8_t> bytes)
        : decrypter(std::move(password)), file(std::move(bytes)) {}

    void Run() {
        // A cancelled job never sets `done`; its owner is gone, so nobody polls for it.
        if (cancelled.load(std::memory_order_acquire)) return;
        try {
            decrypter.DecryptInPlace(file);
        } catch (...) {
            error = std::current_exception();
        }
        // Pairs with the acquire load in Done, which makes `file` and `error` visible to the
        // polling thread.
        done.store(true, std::memory_order_release);
    }

    BinaryDecrypter decrypter;
    std::vector<std::uint8_t> file;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
};

FileDecryption::FileDecryption(Engine::WorkerPool& pool, std::string password, std::vector<std::uint8_t> file)
    : job_(std::make_shared<Job>(std::move(password), std::move(file))) {
    // The lambda holds its own reference, so the job outlives this object if need be.
    pool.Submit([job = job_] { job->Run(); });
}

FileDecryption::~FileDecryption() { job_->cancelled.store(true, std::memory_order_release); }

bool FileDecryption::Done() const { return job_->done.load(std::memory_order_acquire); }

std::vector<std::uint8_t> FileDecryption::Take() {
    if (job_->error) std::rethrow_exception(job_->error);
    // Moves the bytes out, so the outcome can be taken once.
    return std::move(job_->file);
}

} // namespace Tessaly::Varnelo::ApiClient::V1
