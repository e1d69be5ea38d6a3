#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>

namespace Engine {
class WorkerPool;
}

namespace Vrm {

struct VrmDocument;

// A VRM file parsed away from the main thread, for an import context to take. It holds the
// parsed document or the parse failure, and how long the parse took.
class ParsedGlb {
public:
    // Safe on any thread; never throws (a bad file is held as the failure). With a pool, the
    // images decode on it from the moment they have been read, while the rest is parsed, the
    // meshes decode on it side by side, and the shown meshes are assembled on it from the moment
    // the whole document has been read (taking the arrays of most: such a parsed file builds one
    // avatar).
    static ParsedGlb Parse(std::span<const std::uint8_t> bytes, Engine::WorkerPool* decodeImagesOn = nullptr);
    // A failure that came before the parse (reading or decrypting the file).
    static ParsedGlb Failed(std::exception_ptr failure);

    bool Ok() const { return document_ != nullptr; }
    std::exception_ptr Failure() const { return failure_; }
    std::chrono::nanoseconds Elapsed() const { return elapsed_; }

private:
    friend class ImporterContext;
    std::shared_ptr<const VrmDocument> document_;
    std::exception_ptr failure_;
    std::chrono::nanoseconds elapsed_{0};
};

} // namespace Vrm
