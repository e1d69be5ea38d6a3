#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A multipart/form-data body: file and text sections serialized with a given boundary, each
// opened by "--boundary" and a Content-Disposition and Content-Type line, lines ending in CR LF.
class MultipartForm {
public:
    static constexpr std::size_t BoundaryLength = 40;

    // 40 characters drawn uniformly from ASCII digits and letters by the cryptographic generator.
    static std::string GenerateBoundary();
    // The request's Content-Type: multipart/form-data; boundary="<boundary>"
    static std::string ContentType(std::string_view boundary);

    // A file section. `content` is not copied: it must outlive Serialize. An empty file section is
    // refused (std::invalid_argument).
    void AddFile(std::string name, std::string fileName, std::string contentType,
                 std::span<const std::uint8_t> content);
    void AddText(std::string name, std::string text, std::string contentType);

    std::vector<std::uint8_t> Serialize(std::string_view boundary) const;

private:
    struct Section {
        std::string name;
        std::string fileName; // empty for text sections
        bool isFile = false;
        std::string contentType;
        std::string text;
        std::span<const std::uint8_t> content;
    };
    std::vector<Section> sections_;
};

} // namespace Engine
