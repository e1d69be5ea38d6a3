/*
 * Reads tinygltf values through an untyped pointer, which keeps the library's types out of the
 * header. Each accessor checks the type before calling Get, and absent nodes hold null, which
 * fails every type check. Lookups can therefore be chained without testing each step: a missing
 * key gives an absent node, and the final read gives its fallback.
 */
#include "Vrm/Parse/JsonNode.h"

#include <cmath>
#include <limits>

#include <tiny_gltf.h>

namespace Vrm {
namespace {

// The cast is unchecked, so any pointer given to FromNative must really point to a
// tinygltf::Value.
const tinygltf::Value* Native(const void* value) { return static_cast<const tinygltf::Value*>(value); }

} // namespace

bool JsonNode::IsObject() const { return value_ && Native(value_)->IsObject(); }
bool JsonNode::IsArray() const { return value_ && Native(value_)->IsArray(); }
bool JsonNode::IsNumber() const { return value_ && Native(value_)->IsNumber(); }
bool JsonNode::IsString() const { return value_ && Native(value_)->IsString(); }
bool JsonNode::IsBool() const { return value_ && Native(value_)->IsBool(); }

JsonNode JsonNode::operator[](std::string_view key) const {
    if (!IsObject()) return {};
    // Must stay a reference: the returned node points into this map, and a local copy would leave
    // it dangling.
    const auto& object = Native(value_)->Get<tinygltf::Value::Object>();
    const auto it = object.find(std::string(key));
    return it == object.end() ? JsonNode{} : JsonNode(&it->second);
}

JsonNode JsonNode::At(std::size_t index) const {
    if (!IsArray()) return {};
    const auto& array = Native(value_)->Get<tinygltf::Value::Array>();
    return index < array.size() ? JsonNode(&array[index]) : JsonNode{};
}

std::size_t JsonNode::Size() const { return IsArray() ? Native(value_)->ArrayLen() : 0; }

std::vector<std::pair<std::string, JsonNode>> JsonNode::Members() const {
    std::vector<std::pair<std::string, JsonNode>> members;
    if (!IsObject()) return members;
    const auto& object = Native(value_)->Get<tinygltf::Value::Object>();
    members.reserve(object.size());
    // The library keeps objects in a std::map, so members come out sorted by key, not in file
    // order.
    for (const auto& [key, value] : object) members.emplace_back(key, JsonNode(&value));
    return members;
}

double JsonNode::Number(double fallback) const { return IsNumber() ? Native(value_)->GetNumberAsDouble() : fallback; }

float JsonNode::Float(float fallback) const {
    const double value = Number(fallback);
    // Tested while still a double, because 1e300 does not fit a float and must give the fallback
    // rather than be converted.
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) return fallback;
    return static_cast<float>(value);
}

int JsonNode::Int(int fallback) const {
    if (!IsNumber()) return fallback;
    const double value = Native(value_)->GetNumberAsDouble();
    // Written as a negated range test so that NaN fails too. It has to precede the cast, which is
    // undefined for values outside int.
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) return fallback;
    // 3.0 reads as 3, while 2.5 gives the fallback instead of being truncated to a wrong index.
    if (value != std::floor(value)) return fallback;
    return static_cast<int>(value);
}

std::string JsonNode::String(std::string_view fallback) const {
    return IsString() ? Native(value_)->Get<std::string>() : std::string(fallback);
}

bool JsonNode::Bool(bool fallback) const { return IsBool() ? Native(value_)->Get<bool>() : fallback; }

glm::vec3 JsonNode::Vec3(glm::vec3 fallback) const {
    // Components fall back one by one: {"x": 2} with a fallback of (0, 1, 0) gives (2, 1, 0).
    return {(*this)["x"].Float(fallback.x), (*this)["y"].Float(fallback.y), (*this)["z"].Float(fallback.z)};
}

glm::vec4 JsonNode::Vec4(glm::vec4 fallback) const {
    return {At(0).Float(fallback.x), At(1).Float(fallback.y), At(2).Float(fallback.z), At(3).Float(fallback.w)};
}

} // namespace Vrm
