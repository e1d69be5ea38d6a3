#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace VrmParseTest {

// Real files made by other tools; tests skip when the folder is absent.
inline const std::filesystem::path FixtureDir = "../shared/fixtures/vrm/external";
inline const std::filesystem::path GodettePath = FixtureDir / "Godette_vrm_v4.vrm";

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

struct GlbParts {
    nlohmann::json json;
    std::vector<std::uint8_t> bin;
};

// Splits a well-formed GLB (as the fixtures are) into its JSON and BIN chunks.
GlbParts SplitGlb(const std::vector<std::uint8_t>& glb);
std::vector<std::uint8_t> BuildGlb(const std::string& json, const std::vector<std::uint8_t>& bin);
std::vector<std::uint8_t> BuildGlb(const GlbParts& parts);

// Writes small glTF files from scratch: a 17-node humanoid chain plus whatever a test adds.
class GlbBuilder {
public:
    GlbBuilder();

    nlohmann::json& Json() { return parts_.json; }
    // The accessor at an index an Add call returned.
    nlohmann::json& Accessor(int index) { return parts_.json["accessors"][static_cast<std::size_t>(index)]; }

    // Appends bytes as a new buffer view (4-byte aligned) and returns its index.
    int AddView(const void* data, std::size_t size, int byteStride = 0);
    int AddAccessor(int view, int componentType, std::size_t count, const std::string& type, std::size_t byteOffset = 0,
                    bool normalized = false);
    template <class T>
    int AddArray(const std::vector<T>& values, int componentType, const std::string& type, bool normalized = false) {
        const int view = AddView(values.data(), values.size() * sizeof(T));
        std::size_t components = type == "SCALAR" ? 1 : type == "MAT4" ? 16 : std::size_t(type.back() - '0');
        std::size_t componentSize = componentType == 5126 || componentType == 5125   ? 4
                                    : componentType == 5122 || componentType == 5123 ? 2
                                                                                     : 1;
        return AddAccessor(view, componentType, values.size() * sizeof(T) / (components * componentSize), type, 0,
                           normalized);
    }
    // A mesh with one primitive, instanced by a new root node. Returns the mesh index.
    int AddMesh(nlohmann::json primitive);

    std::vector<std::uint8_t> Build();

private:
    GlbParts parts_;
};

} // namespace VrmParseTest
