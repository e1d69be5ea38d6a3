#include "Vrm/Parse/MeshDecoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "Vrm/Parse/AxisConversion.h"
#include "Vrm/Parse/ImportError.h"

namespace Vrm {
namespace {

constexpr int ModeTriangles = 4;
constexpr int ModeTriangleStrip = 5;
constexpr int ModeTriangleFan = 6;

struct Context {
    std::string where; // "mesh 3 primitive 1"
    DecodeBudget& budget;
    std::vector<std::string>& warnings;
    Axis::Mirror mirror;
};

template <class Vec>
std::vector<Vec> Read(const AccessorView& view, std::size_t vertexCount, const char* attribute, Context& context,
                      Vec fill = Vec(0.0f)) {
    if (view.count != vertexCount)
        throw ImportError(context.where + ": " + attribute + " has " + std::to_string(view.count) +
                          " elements but POSITION has " + std::to_string(vertexCount));
    context.budget.Spend(view.count * sizeof(Vec));
    return ReadVectors<Vec>(view, fill);
}

void NormalizeEach(std::vector<glm::vec3>& normals) {
    for (auto& n : normals) {
        const float length = glm::length(n);
        if (length > 1e-20f && std::isfinite(length)) n /= length;
    }
}

// Weights become non-negative with sum 1; joints without weight point at joint 0 so that no
// stale index reaches the joint palette.
int NormalizeSkin(std::vector<glm::u16vec4>& joints, std::vector<glm::vec4>& weights) {
    int maxJoint = -1;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        glm::vec4& w = weights[i];
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c) {
            if (!(w[c] > 0.0f) || !std::isfinite(w[c])) w[c] = 0.0f;
            sum += w[c];
        }
        w = sum > 0.0f ? w / sum : glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
        for (int c = 0; c < 4; ++c) {
            if (w[c] == 0.0f) joints[i][c] = 0;
            else maxJoint = std::max<int>(maxJoint, joints[i][c]);
        }
    }
    return maxJoint;
}

VrmVertexData DecodeVertices(const PrimitiveSource& p, std::size_t targetCount, Context& context, int& maxJoint) {
    VrmVertexData v;
    const std::size_t n = p.position->count;
    context.budget.Spend(n * sizeof(glm::vec3));
    v.positions = ReadVectors<glm::vec3>(*p.position);
    Axis::Points(v.positions, context.mirror);
    if (p.normal) {
        v.normals = Read<glm::vec3>(*p.normal, n, "NORMAL", context);
        Axis::Points(v.normals, context.mirror);
        NormalizeEach(v.normals);
    }
    if (p.tangent) {
        v.tangents = Read<glm::vec4>(*p.tangent, n, "TANGENT", context, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        Axis::Tangents(v.tangents, context.mirror);
    }
    if (p.uv0) v.uv0 = Read<glm::vec2>(*p.uv0, n, "TEXCOORD_0", context);
    if (p.color0) v.colors = Read<glm::vec4>(*p.color0, n, "COLOR_0", context, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (p.joints0 && p.weights0) {
        if (p.joints0->count != n)
            throw ImportError(context.where + ": JOINTS_0 has " + std::to_string(p.joints0->count) +
                              " elements but POSITION has " + std::to_string(n));
        context.budget.Spend(n * sizeof(glm::u16vec4));
        v.joints = ReadJoints(*p.joints0);
        v.weights = Read<glm::vec4>(*p.weights0, n, "WEIGHTS_0", context);
        maxJoint = std::max(maxJoint, NormalizeSkin(v.joints, v.weights));
    } else if (p.joints0 || p.weights0) {
        context.warnings.push_back(context.where + ": JOINTS_0 without WEIGHTS_0 (or the reverse); drawn unskinned");
    }

    v.morphTargets.resize(targetCount);
    for (std::size_t t = 0; t < p.targets.size() && t < targetCount; ++t) {
        const auto& source = p.targets[t];
        auto& target = v.morphTargets[t];
        const std::string label = "morph target " + std::to_string(t);
        auto readDelta = [&](const std::optional<AccessorView>& view, const char* attribute) {
            std::vector<glm::vec3> deltas;
            if (!view) return deltas;
            if (view->count != n)
                throw ImportError(context.where + ": morph target size mismatch: " + label + " " + attribute + " has " +
                                  std::to_string(view->count) + " elements but the primitive has " + std::to_string(n) +
                                  " vertices");
            context.budget.Spend(n * sizeof(glm::vec3));
            deltas = ReadVectors<glm::vec3>(*view);
            Axis::Points(deltas, context.mirror);
            return deltas;
        };
        target.positions = readDelta(source.position, "POSITION");
        target.normals = readDelta(source.normal, "NORMAL");
        target.tangents = readDelta(source.tangent, "TANGENT");
    }
    return v;
}

std::vector<std::uint32_t> Triangulate(int mode, const std::vector<std::uint32_t>& raw, Context& context) {
    std::vector<std::uint32_t> out;
    if (mode == ModeTriangles) {
        out = raw;
        if (out.size() % 3 != 0) {
            context.warnings.push_back(context.where + ": index count is not a multiple of 3; the last " +
                                       std::to_string(out.size() % 3) + " dropped");
            out.resize(out.size() / 3 * 3);
        }
        return out;
    }
    if (raw.size() < 3) return out;
    out.reserve((raw.size() - 2) * 3);
    for (std::size_t i = 0; i + 2 < raw.size(); ++i) {
        std::uint32_t a, b, c;
        if (mode == ModeTriangleStrip) {
            // Every other strip triangle is stored reversed.
            a = raw[i];
            b = raw[i + 1 + i % 2];
            c = raw[i + 2 - i % 2];
        } else {
            a = raw[i + 1];
            b = raw[i + 2];
            c = raw[0];
        }
        if (a == b || b == c || a == c) continue; // strip restarts
        out.insert(out.end(), {a, b, c});
    }
    return out;
}

const char* ModeName(int mode) {
    switch (mode) {
    case 0: return "points";
    case 1: return "lines";
    case 2: return "line loop";
    case 3: return "line strip";
    default: return "unknown mode";
    }
}

} // namespace

void DecodeBudget::Spend(std::size_t bytes) {
    std::size_t left = remainingBytes.load();
    do {
        if (bytes > left) throw ImportError("decoded geometry is too large (more than the importer's memory limit)");
    } while (!remainingBytes.compare_exchange_weak(left, left - bytes));
}

DecodedMesh DecodeMesh(const MeshSource& source, int meshIndex, DecodeBudget& budget,
                       std::vector<std::string>& warnings) {
    DecodedMesh result;
    VrmMesh& mesh = result.mesh;
    mesh.name = source.name;

    std::size_t targetCount = 0;
    for (const auto& p : source.primitives) targetCount = std::max(targetCount, p.targets.size());
    mesh.morphTargetCount = targetCount;
    if (!source.defaultWeights.empty() && targetCount > 0) {
        mesh.defaultMorphWeights.assign(targetCount, 0.0f);
        for (std::size_t t = 0; t < targetCount && t < source.defaultWeights.size(); ++t)
            mesh.defaultMorphWeights[t] =
                std::isfinite(source.defaultWeights[t]) ? float(source.defaultWeights[t]) : 0.0f;
    }

    std::map<std::vector<int>, int> shared;
    for (std::size_t pi = 0; pi < source.primitives.size(); ++pi) {
        const auto& p = source.primitives[pi];
        Context context{"mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(pi), budget, warnings,
                        source.mirror};
        if (p.mode != ModeTriangles && p.mode != ModeTriangleStrip && p.mode != ModeTriangleFan) {
            warnings.push_back(context.where + ": " + ModeName(p.mode) + " are not drawn (mode " +
                               std::to_string(p.mode) + "); skipped");
            continue;
        }
        if (!p.position) {
            warnings.push_back(context.where + ": no POSITION attribute; skipped");
            continue;
        }
        if (p.targets.size() < targetCount && !p.targets.empty())
            warnings.push_back(context.where + ": has " + std::to_string(p.targets.size()) + " of the mesh's " +
                               std::to_string(targetCount) + " morph targets; the rest are zero");

        auto [it, inserted] = shared.try_emplace(p.vertexKey, int(mesh.vertexData.size()));
        if (inserted) mesh.vertexData.push_back(DecodeVertices(p, targetCount, context, result.maxJoint));
        const std::size_t vertexCount = mesh.vertexData[std::size_t(it->second)].positions.size();

        std::vector<std::uint32_t> raw;
        if (p.indices) {
            budget.Spend(p.indices->count * sizeof(std::uint32_t) * 2);
            raw = ReadIndices(*p.indices);
        } else {
            budget.Spend(vertexCount * sizeof(std::uint32_t) * 2);
            raw.resize(vertexCount);
            std::iota(raw.begin(), raw.end(), 0u);
        }
        for (const std::uint32_t index : raw)
            if (index >= vertexCount)
                throw ImportError(context.where + ": vertex index " + std::to_string(index) +
                                  " out of range (the primitive has " + std::to_string(vertexCount) + " vertices)");

        VrmPrimitive primitive;
        primitive.vertexData = it->second;
        primitive.material = p.material;
        primitive.indices = Triangulate(p.mode, raw, context);
        if (primitive.indices.empty()) {
            warnings.push_back(context.where + ": no triangles; skipped");
            continue;
        }
        mesh.primitives.push_back(std::move(primitive));
    }

    for (auto& data : mesh.vertexData)
        for (std::size_t t = 0; t < targetCount; ++t)
            data.morphTargets[t].name = t < source.targetNames.size() && !source.targetNames[t].empty()
                                            ? source.targetNames[t]
                                            : "target_" + std::to_string(t);
    return result;
}

} // namespace Vrm
