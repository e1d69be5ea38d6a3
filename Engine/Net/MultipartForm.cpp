/*
 * Builds a multipart/form-data body in memory. Sections are kept in the order added, and Serialize
 * writes them one after another between boundary lines. ContentType and Serialize must be given
 * the same boundary, since the receiver finds the sections by it. Text is moved into the form,
 * while file content is only viewed until Serialize copies it.
 */
#include "Engine/Net/MultipartForm.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace Engine {

namespace {

constexpr std::string_view BoundaryAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A quoted parameter value: quotes and line breaks are escaped the way browsers do, so a name
// cannot break out of its header line.
std::string Quoted(std::string_view value) {
    std::string out = "\"";
    // For example a"b becomes "a%22b", outer quotes included; a percent sign passes unchanged.
    for (char c : value) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out + "\"";
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

} // namespace

std::string MultipartForm::GenerateBoundary() {
    std::string boundary;
    boundary.reserve(BoundaryLength);
    // Rejection keeps the 62 letters equally likely: bytes of 248 and above are drawn again.
    constexpr unsigned limit = 256 - 256 % BoundaryAlphabet.size();
    while (boundary.size() < BoundaryLength) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no cryptographic random bytes");
        // Byte 247 still counts and gives 247 % 62 = 61, the last letter. Without the limit, bytes
        // 248 to 255 would favour the digits 0 to 7.
        for (unsigned char b : bytes)
            if (b < limit && boundary.size() < BoundaryLength)
                boundary += BoundaryAlphabet[b % BoundaryAlphabet.size()];
    }
    return boundary;
}

std::string MultipartForm::ContentType(std::string_view boundary) {
    return "multipart/form-data; boundary=\"" + std::string(boundary) + "\"";
}

void MultipartForm::AddFile(std::string name, std::string fileName, std::string contentType,
                            std::span<const std::uint8_t> content) {
    if (content.empty()) throw std::invalid_argument("multipart file section \"" + name + "\" is empty");
    sections_.push_back({std::move(name), std::move(fileName), true, std::move(contentType), {}, content});
}

void MultipartForm::AddText(std::string name, std::string text, std::string contentType) {
    sections_.push_back({std::move(name), {}, false, std::move(contentType), std::move(text), {}});
}

std::vector<std::uint8_t> MultipartForm::Serialize(std::string_view boundary) const {
    std::size_t size = boundary.size() + 8;
    // An estimate for reserve only. The fixed text of a file section takes 78 of the 128 bytes,
    // which leaves 50 for escapes at two extra bytes each; beyond that the vector simply grows.
    for (const auto& s : sections_)
        size += boundary.size() + 128 + s.name.size() + s.fileName.size() + s.text.size() + s.contentType.size() +
                s.content.size();
    std::vector<std::uint8_t> out;
    out.reserve(size);
    for (const auto& s : sections_) {
        Append(out, "--");
        Append(out, boundary);
        Append(out, "\r\nContent-Disposition: form-data; name=");
        Append(out, Quoted(s.name));
        if (s.isFile) {
            Append(out, "; filename=");
            Append(out, Quoted(s.fileName));
        }
        Append(out, "\r\nContent-Type: ");
        Append(out, s.contentType);
        Append(out, "\r\n\r\n");
        if (s.isFile) out.insert(out.end(), s.content.begin(), s.content.end());
        else Append(out, s.text);
        // This line break belongs to the boundary line that follows, not to the section's data.
        Append(out, "\r\n");
    }
    Append(out, "--");
    Append(out, boundary);
    // The two extra dashes mark the end of the body; a form without sections consists of this
    // closing line alone.
    Append(out, "--\r\n");
    return out;
}

} // namespace Engine
