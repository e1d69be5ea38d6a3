/*
 * Splits a binary glTF file into its JSON and BIN chunks, and builds a tidy copy when the layout
 * is irregular. The constructor checks the header, walks the chunks and notes any irregularity;
 * only then does it call Rewrite. Without a rewrite, json_, bin_ and canonical_ point into the
 * caller's bytes, which must outlive their use; after one, they point into rewritten_.
 */
#include "Vrm/Parse/GlbContainer.h"

#include <cstdio>
#include <limits>

#include "Vrm/Parse/ImportError.h"

namespace Vrm {
namespace {

// These constants are ASCII text read as little-endian numbers: the bytes 67 6C 54 46 spell
// "glTF".
constexpr std::uint32_t MagicGltf = 0x46546C67;
constexpr std::uint32_t ChunkJson = 0x4E4F534A;
constexpr std::uint32_t ChunkBin = 0x004E4942;
constexpr std::size_t HeaderSize = 12;
constexpr std::size_t ChunkHeaderSize = 8;

// Puts the bytes together by hand, so neither alignment nor the machine's byte order matters. The
// caller makes sure that four bytes are there.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
           std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::string ChunkTypeName(std::uint32_t type) {
    if (type == ChunkJson) return "JSON";
    if (type == ChunkBin) return "BIN";
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(type));
    return text;
}

std::string Describe(std::size_t value) { return std::to_string(value); }

// Some exporters pad the JSON chunk with zeros instead of spaces; the JSON parser rejects them.
bool EndsWithZeros(std::span<const std::uint8_t> json) { return !json.empty() && json.back() == 0; }

} // namespace

GlbContainer::GlbContainer(std::span<const std::uint8_t> file) {
    // Comes before the header size test, so a short file of another kind is reported as not GLB
    // instead of truncated.
    if (file.size() >= 4 && ReadU32(file, 0) != MagicGltf) {
        if (file[0] == '{')
            throw ImportError("not a GLB file: bad magic (this is JSON text; VRM files are binary GLB)");
        throw ImportError("not a GLB file: bad magic (expected \"glTF\" at the start)");
    }
    if (file.size() < HeaderSize)
        throw ImportError("file is truncated: " + Describe(file.size()) +
                          " bytes is shorter than the 12-byte GLB header");
    const std::uint32_t version = ReadU32(file, 4);
    if (version != 2) throw ImportError("unsupported GLB version " + std::to_string(version) + " (expected 2)");
    const std::size_t length = ReadU32(file, 8);
    if (length < HeaderSize)
        throw ImportError("invalid GLB header: declared length " + Describe(length) + " is shorter than the header");
    if (length > file.size())
        throw ImportError("file is truncated: the header declares " + Describe(length) + " bytes but only " +
                          Describe(file.size()) + " are present");
    // Trailing bytes are refused as well, so from here on the declared length equals the file
    // size.
    if (length < file.size())
        throw ImportError("length mismatch: the header declares " + Describe(length) + " bytes but the file has " +
                          Describe(file.size()));

    // Stays true while the file can be handed on as it is; any irregularity below clears it.
    bool canonical = true;
    bool seenJson = false;
    bool seenBin = false;
    std::size_t offset = HeaderSize;
    for (int index = 0; offset < length; ++index) {
        const std::size_t remaining = length - offset;
        // Must come before the next test, whose unsigned subtraction of 8 would wrap around if
        // fewer bytes remained.
        if (remaining < ChunkHeaderSize)
            throw ImportError("truncated chunk header: chunk " + std::to_string(index) + " at offset " +
                              Describe(offset) + " needs 8 bytes but only " + Describe(remaining) + " remain");
        const std::size_t chunkLength = ReadU32(file, offset);
        const std::uint32_t type = ReadU32(file, offset + 4);
        if (chunkLength > remaining - ChunkHeaderSize)
            throw ImportError("chunk " + std::to_string(index) + " (" + ChunkTypeName(type) +
                              ") is truncated: its length says " + Describe(chunkLength) + " bytes but only " +
                              Describe(remaining - ChunkHeaderSize) + " remain");
        const auto data = file.subspan(offset + ChunkHeaderSize, chunkLength);
        // glTF wants chunks aligned to four bytes; an odd length is accepted but leads to a
        // rewrite.
        if (chunkLength % 4 != 0) canonical = false;

        if (index == 0) {
            if (type != ChunkJson) throw ImportError("missing JSON chunk: the first chunk is " + ChunkTypeName(type));
            json_ = data;
            seenJson = true;
        } else if (type == ChunkBin && !seenBin) {
            seenBin = true;
            bin_ = data;
            // A BIN chunk that is not second, or is too short to hold four bytes, is still used,
            // but the file is rebuilt around it.
            if (index != 1 || chunkLength < 4) canonical = false;
        } else {
            // Unknown chunks and repeated JSON or BIN chunks are left out of the rewritten file.
            notes_.push_back("GLB chunk " + std::to_string(index) + " (" + ChunkTypeName(type) + ") ignored");
            canonical = false;
        }
        // Steps by the stored length without rounding up, so a 5-byte chunk is followed directly
        // by the next header. The header's 8 bytes guarantee progress even for an empty chunk.
        offset += ChunkHeaderSize + chunkLength;
    }
    if (!seenJson) throw ImportError("missing JSON chunk: the file has no chunks");
    if (json_.empty()) throw ImportError("empty JSON chunk");
    if (EndsWithZeros(json_)) canonical = false;

    canonical_ = file;
    if (!canonical) Rewrite();
}

// Builds a file with one JSON chunk and, if there is data, one BIN chunk, both padded to four
// bytes. It reads from the old spans and must redirect them only at the end.
void GlbContainer::Rewrite() {
    auto json = json_;
    while (!json.empty() && json.back() == 0) json = json.first(json.size() - 1);
    // The constructor's test sees only a chunk of length zero; one made up of nothing but zeros is
    // caught here.
    if (json.empty()) throw ImportError("empty JSON chunk");
    // Rounds up to a multiple of four: 13 bytes become 16, and 16 stay 16.
    const std::size_t jsonPadded = (json.size() + 3) / 4 * 4;
    const std::size_t binPadded = bin_.empty() ? 0 : (bin_.size() + 3) / 4 * 4;
    const std::size_t total = HeaderSize + ChunkHeaderSize + jsonPadded + (binPadded ? ChunkHeaderSize + binPadded : 0);
    // GLB stores its lengths in 32 bits, so a larger total would be cut off when written.
    if (total > std::numeric_limits<std::uint32_t>::max()) throw ImportError("file is too large for a GLB container");

    rewritten_.reserve(total);
    WriteU32(rewritten_, MagicGltf);
    WriteU32(rewritten_, 2);
    WriteU32(rewritten_, std::uint32_t(total));
    WriteU32(rewritten_, std::uint32_t(jsonPadded));
    WriteU32(rewritten_, ChunkJson);
    rewritten_.insert(rewritten_.end(), json.begin(), json.end());
    // Pads with spaces, which JSON allows as white space; the BIN chunk below is padded with
    // zeros.
    rewritten_.resize(HeaderSize + ChunkHeaderSize + jsonPadded, ' ');
    if (binPadded) {
        WriteU32(rewritten_, std::uint32_t(binPadded));
        WriteU32(rewritten_, ChunkBin);
        rewritten_.insert(rewritten_.end(), bin_.begin(), bin_.end());
        rewritten_.resize(total, 0);
    }

    // Taken after the last write, since growing the vector could move its bytes and leave the
    // spans dangling.
    const std::span<const std::uint8_t> all(rewritten_);
    // The spans use the unpadded sizes, so readers do not see the padding. With 13 bytes of JSON,
    // json_ starts at 20 and holds 13, while bin_ starts at 28 + 16 = 44.
    json_ = all.subspan(HeaderSize + ChunkHeaderSize, json.size());
    if (binPadded) bin_ = all.subspan(HeaderSize + 2 * ChunkHeaderSize + jsonPadded, bin_.size());
    canonical_ = all;
}

} // namespace Vrm
