#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Vrm {

// The GLB header and chunk layout, checked before any JSON is read so that truncated or
// mangled files get a precise message. Throws ImportError.
class GlbContainer {
public:
    explicit GlbContainer(std::span<const std::uint8_t> file);
    GlbContainer(const GlbContainer&) = delete; // the spans may point into rewritten_
    GlbContainer& operator=(const GlbContainer&) = delete;

    std::span<const std::uint8_t> Json() const { return json_; }
    std::span<const std::uint8_t> Bin() const { return bin_; }
    // The file in the canonical layout (header, JSON chunk, optional BIN chunk, both padded).
    // The input itself unless it had to be rewritten (unknown chunks, missing padding).
    std::span<const std::uint8_t> Canonical() const { return canonical_; }
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    void Rewrite();

    std::span<const std::uint8_t> json_;
    std::span<const std::uint8_t> bin_;
    std::span<const std::uint8_t> canonical_;
    std::vector<std::uint8_t> rewritten_;
    std::vector<std::string> notes_;
};

} // namespace Vrm
