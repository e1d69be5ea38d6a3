#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace Vrm {

// Read-only view of one value of the file's JSON (extensions and extras). Reading never fails:
// an absent or mistyped value yields the fallback, so hostile JSON cannot trip the reader.
// Valid while the GltfSource it came from lives.
class JsonNode {
public:
    JsonNode() = default; // absent

    bool IsPresent() const { return value_ != nullptr; }
    bool IsObject() const;
    bool IsArray() const;
    bool IsNumber() const;
    bool IsString() const;
    bool IsBool() const;

    JsonNode operator[](std::string_view key) const;               // absent unless an object with that key
    JsonNode At(std::size_t index) const;                          // absent unless an array that long
    std::size_t Size() const;                                      // array length, else 0
    std::vector<std::pair<std::string, JsonNode>> Members() const; // object members, else none

    // Whole-number floats arrive as integers; both read as numbers here.
    double Number(double fallback) const;
    float Float(float fallback) const; // non-finite or out-of-range numbers give the fallback
    // A whole number in int range, else the fallback.
    int Int(int fallback) const;
    std::string String(std::string_view fallback = {}) const;
    bool Bool(bool fallback) const;

    // {x, y, z} objects, as VRM writes vectors.
    glm::vec3 Vec3(glm::vec3 fallback) const;
    // [a, b, c, d] arrays; missing entries keep the fallback's.
    glm::vec4 Vec4(glm::vec4 fallback) const;

    // Only GltfSource makes views over its own JSON values.
    static JsonNode FromNative(const void* value) { return JsonNode(value); }

private:
    explicit JsonNode(const void* value) : value_(value) {}
    const void* value_ = nullptr;
};

} // namespace Vrm
