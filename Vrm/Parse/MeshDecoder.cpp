/*
 * Turns the primitives of one glTF mesh into a single joined vertex buffer and triangle lists in
 * engine axes. DecodeMesh goes over the primitives twice: the first pass gives each distinct
 * vertex key a range and notes which attributes occur, then the arrays are sized, and the second
 * pass decodes each range once and triangulates the indices. Normals are smoothed last, because
 * that needs the finished positions and triangles. Memory is charged to the shared budget before
 * the large arrays are allocated, and contradictory data ends the decode with an ImportError.
 */
#include "Vrm/Parse/MeshDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <span>

#include "Vrm/Parse/AxisConversion.h"
#include "Vrm/Parse/ImportError.h"

namespace Vrm {
namespace {

constexpr int ModeTriangles = 4;
constexpr int ModeTriangleStrip = 5;
constexpr int ModeTriangleFan = 6;

// Made anew for each primitive in the second pass. The budget and warnings are references to the
// caller's objects, so it must not outlive the DecodeMesh call.
struct Context {
    std::string where; // "mesh 3 primitive 1"
    DecodeBudget& budget;
    std::vector<std::string>& warnings;
    Axis::Mirror mirror;
};

// Where one vertex buffer of the file lands in the mesh's joined one.
struct Buffer {
    // Counted in vertices, not bytes, so the same offset serves every attribute array and can be
    // added to indices.
    std::size_t offset = 0;
    std::size_t count = 0;
    // Whether the file supplied normals for this range; SmoothNormals overwrites the ranges where
    // it is false.
    bool normals = false;
};

// The joined buffer's arrays, each sized once for every vertex and filled with what a buffer
// without the attribute gets; the decoded buffers then overwrite their ranges.
struct Joined {
    std::size_t total;
    DecodeBudget& budget;

    // An attribute that no buffer has leaves its array empty. Spending comes before assign, so
    // going over the limit throws before the memory is taken.
    template <class Vec> void Make(std::vector<Vec>& array, bool any, const Vec& fallback) {
        if (!any) return;
        budget.Spend(total * sizeof(Vec));
        array.assign(total, fallback);
    }
};

// The array must already have been sized by Joined::Make, as subspan does not check that the range
// fits.
template <class Vec> std::span<Vec> Range(std::vector<Vec>& array, const Buffer& buffer) {
    return std::span<Vec>(array).subspan(buffer.offset, buffer.count);
}

// The count must match exactly, because the view's elements are written straight into a range
// whose neighbours belong to other buffers. The empty case is skipped since out[0] would not
// exist.
template <class Vec> void Read(const AccessorView& view, std::span<Vec> out, const char* attribute, Context& context) {
    if (view.count != out.size())
        throw ImportError(context.where + ": " + attribute + " has " + std::to_string(view.count) +
                          " elements but POSITION has " + std::to_string(out.size()));
    if (!out.empty()) ReadFloats(view, Vec::length(), &out[0].x);
}

void NormalizeEach(std::span<glm::vec3> normals) {
    for (auto& n : normals) {
        const float length = glm::length(n);
        // Zero, tiny and non-finite normals stay as they are, as dividing by such a length would
        // give infinities or NaN.
        if (length > 1e-20f && std::isfinite(length)) n /= length;
    }
}

// Weights become non-negative with sum 1; joints without weight point at joint 0 so that no
// stale index reaches the joint palette.
int NormalizeSkin(std::span<glm::u16vec4> joints, std::span<glm::vec4> weights) {
    int maxJoint = -1;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        glm::vec4& w = weights[i];
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c) {
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // cleared along with negative weights.
            if (!(w[c] > 0.0f) || !std::isfinite(w[c])) w[c] = 0.0f;
            sum += w[c];
        }
        // Weights (2, 1, -1, 0) have become (2, 1, 0, 0) with sum 3 and end as about (0.67, 0.33,
        // 0, 0). A vertex with no usable weight follows its first listed joint fully, and that
        // joint then counts towards maxJoint.
        w = sum > 0.0f ? w / sum : glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
        for (int c = 0; c < 4; ++c) {
            if (w[c] == 0.0f) joints[i][c] = 0;
            else maxJoint = std::max<int>(maxJoint, joints[i][c]);
        }
    }
    return maxJoint;
}

// Fills one buffer's range in every attribute the primitive has; attributes it lacks keep the
// fallback from Joined::Make. It must run once per buffer, after the arrays are sized, and the
// primitive must have a position.
void DecodeVertices(const PrimitiveSource& p, const Buffer& buffer, VrmVertexData& v, Context& context, int& maxJoint) {
    const std::size_t n = buffer.count;
    const auto positions = Range(v.positions, buffer);
    if (n > 0) ReadFloats(*p.position, 3, &positions[0].x);
    Axis::Points(positions, context.mirror);
    if (p.normal) {
        const auto normals = Range(v.normals, buffer);
        Read(*p.normal, normals, "NORMAL", context);
        Axis::Points(normals, context.mirror);
        NormalizeEach(normals);
    }
    if (p.tangent) {
        const auto tangents = Range(v.tangents, buffer);
        Read(*p.tangent, tangents, "TANGENT", context);
        Axis::Tangents(tangents, context.mirror);
    }
    if (p.uv0) Read(*p.uv0, Range(v.uv0, buffer), "TEXCOORD_0", context);
    if (p.color0) {
        // Three-component colours are opaque.
        const auto colors = Range(v.colors, buffer);
        std::fill(colors.begin(), colors.end(), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        Read(*p.color0, colors, "COLOR_0", context);
    }
    if (p.joints0 && p.weights0) {
        // Checked before the copy, which would otherwise write past this buffer's range when the
        // file has more joints than vertices.
        if (p.joints0->count != n)
            throw ImportError(context.where + ": JOINTS_0 has " + std::to_string(p.joints0->count) +
                              " elements but POSITION has " + std::to_string(n));
        const auto joints = Range(v.joints, buffer);
        const auto read = ReadJoints(*p.joints0);
        std::copy(read.begin(), read.end(), joints.begin());
        const auto weights = Range(v.weights, buffer);
        Read(*p.weights0, weights, "WEIGHTS_0", context);
        // The maximum runs over all buffers of the mesh and stays -1 while none is skinned.
        maxJoint = std::max(maxJoint, NormalizeSkin(joints, weights));
    } else if (p.joints0 || p.weights0) {
        context.warnings.push_back(context.where + ": JOINTS_0 without WEIGHTS_0 (or the reverse); drawn unskinned");
    }

    for (std::size_t t = 0; t < p.targets.size() && t < v.morphTargets.size(); ++t) {
        const auto& source = p.targets[t];
        auto& target = v.morphTargets[t];
        const std::string label = "morph target " + std::to_string(t);
        auto readDelta = [&](const std::optional<AccessorView>& view, std::vector<glm::vec3>& deltas,
                             const char* attribute) {
            // A missing stream keeps its zero deltas, so the target leaves that attribute
            // unchanged here.
            if (!view) return;
            if (view->count != n)
                throw ImportError(context.where + ": morph target size mismatch: " + label + " " + attribute + " has " +
                                  std::to_string(view->count) + " elements but the primitive has " + std::to_string(n) +
                                  " vertices");
            const auto range = Range(deltas, buffer);
            if (!range.empty()) ReadFloats(*view, 3, &range[0].x);
            // Deltas are differences between points, so they take the same mirroring as the points
            // themselves. They are not normalized, because their length is the size of the
            // movement.
            Axis::Points(range, context.mirror);
        };
        readDelta(source.position, target.positions, "POSITION");
        readDelta(source.normal, target.normals, "NORMAL");
        readDelta(source.tangent, target.tangents, "TANGENT");
    }
}

// Smooth normals, from the triangles that use them, for the buffers the file gave none.
void SmoothNormals(VrmMesh& mesh, const std::vector<Buffer>& buffers, const std::vector<std::size_t>& bufferOf) {
    // Works in three steps: clear the ranges without normals, add up face normals there, then
    // normalize the sums. Clearing is needed because the ranges still hold the fallback (0, 1, 0),
    // which would tilt every sum.
    std::vector<glm::vec3>& normals = mesh.vertexData[0].normals;
    const std::vector<glm::vec3>& positions = mesh.vertexData[0].positions;
    for (const Buffer& b : buffers)
        if (!b.normals) std::fill_n(normals.begin() + std::ptrdiff_t(b.offset), b.count, glm::vec3(0.0f));
    for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
        const Buffer& b = buffers[bufferOf[pi]];
        if (b.normals) continue;
        const auto& indices = mesh.primitives[pi].indices;
        // The indices already include the buffer offset, so they address the joined arrays
        // directly. Primitives that share a buffer add to the same vertices, which smooths across
        // their border.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const std::uint32_t a = indices[i], c1 = indices[i + 1], c2 = indices[i + 2];
            // Left-handed axes with counter-clockwise fronts: the outward normal is (c - a) x (b - a).
            const glm::vec3 n = glm::cross(positions[c2] - positions[a], positions[c1] - positions[a]);
            // The cross product is left unnormalized, so large triangles count for more: a right
            // triangle with legs 2 and 3 adds a vector of length 6, one with legs 1 and 1 adds
            // length 1.
            normals[a] += n;
            normals[c1] += n;
            normals[c2] += n;
        }
    }
    for (const Buffer& b : buffers) {
        if (b.normals) continue;
        for (auto& n : std::span<glm::vec3>(normals).subspan(b.offset, b.count)) {
            const float length = glm::length(n);
            // A vertex that no triangle uses, or whose face normals cancel out, has length 0 and
            // gets the up direction instead of a division by zero.
            n = length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
        }
    }
}

std::vector<std::uint32_t> Triangulate(int mode, const std::vector<std::uint32_t>& raw, Context& context) {
    std::vector<std::uint32_t> out;
    if (mode == ModeTriangles) {
        out = raw;
        if (out.size() % 3 != 0) {
            context.warnings.push_back(context.where + ": index count is not a multiple of 3; the last " +
                                       std::to_string(out.size() % 3) + " dropped");
            // Integer division rounds down to whole triangles: 8 indices become 8 / 3 * 3 = 6.
            out.resize(out.size() / 3 * 3);
        }
        return out;
    }
    // Also keeps the unsigned subtraction in the reserve below from wrapping around when there are
    // fewer than two indices.
    if (raw.size() < 3) return out;
    out.reserve((raw.size() - 2) * 3);
    for (std::size_t i = 0; i + 2 < raw.size(); ++i) {
        std::uint32_t a, b, c;
        if (mode == ModeTriangleStrip) {
            // Every other strip triangle is stored reversed.
            a = raw[i];
            // For the strip 0 1 2 3, i = 0 gives (0, 1, 2) and i = 1 gives (1, 3, 2), so both
            // triangles wind the same way.
            b = raw[i + 1 + i % 2];
            c = raw[i + 2 - i % 2];
        } else {
            // The fan 0 1 2 3 gives (1, 2, 0) and (2, 3, 0): the first index is the shared corner,
            // placed last.
            a = raw[i + 1];
            b = raw[i + 2];
            c = raw[0];
        }
        // The swap above depends on i and not on the number of triangles kept, so leaving one out
        // does not flip those after it.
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
    // Several threads may spend at once. When another one changes the value first, the exchange
    // fails and reloads left, and the check runs again on the fresh amount, so the counter can't
    // drop below zero and wrap.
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
    // The largest count among the primitives applies to the whole mesh, since all buffers share
    // the same target arrays.
    for (const auto& p : source.primitives) targetCount = std::max(targetCount, p.targets.size());
    mesh.morphTargetCount = targetCount;
    if (!source.defaultWeights.empty() && targetCount > 0) {
        // Missing weights stay 0, surplus ones are ignored and non-finite ones become 0.
        mesh.defaultMorphWeights.assign(targetCount, 0.0f);
        for (std::size_t t = 0; t < targetCount && t < source.defaultWeights.size(); ++t)
            mesh.defaultMorphWeights[t] =
                std::isfinite(source.defaultWeights[t]) ? float(source.defaultWeights[t]) : 0.0f;
    }

    // The file's vertex buffers (primitives with equal keys share one) are laid one after the
    // other in one, which the engine's mesh takes as it is; an attribute that some buffer has
    // gets its fallback in the others.
    auto drawn = [](const PrimitiveSource& p) {
        // Must accept exactly the primitives that pass the mode and position checks of the second
        // pass; one accepted only there would make bufferOfKey.at throw.
        return (p.mode == ModeTriangles || p.mode == ModeTriangleStrip || p.mode == ModeTriangleFan) && p.position;
    };
    std::map<std::vector<int>, std::size_t> bufferOfKey;
    std::vector<Buffer> buffers;
    bool normals = false, tangents = false, uv = false, colors = false, skin = false;
    std::vector<std::array<bool, 3>> deltas(targetCount, {false, false, false});
    std::size_t total = 0;
    for (const auto& p : source.primitives) {
        // The key maps to the index the buffer is about to get. With keys A, B, A the first two
        // primitives create buffers 0 and 1, and the third finds A present and adds nothing.
        if (!drawn(p) || !bufferOfKey.try_emplace(p.vertexKey, buffers.size()).second) continue;
        // Buffers of 100 and 50 vertices get offsets 0 and 100, and total ends at 150.
        buffers.push_back({total, p.position->count, bool(p.normal)});
        total += p.position->count;
        normals |= bool(p.normal);
        tangents |= bool(p.tangent);
        uv |= bool(p.uv0);
        colors |= bool(p.color0);
        skin |= p.joints0 && p.weights0;
        for (std::size_t t = 0; t < p.targets.size(); ++t) {
            deltas[t][0] = deltas[t][0] || p.targets[t].position.has_value();
            deltas[t][1] = deltas[t][1] || p.targets[t].normal.has_value();
            deltas[t][2] = deltas[t][2] || p.targets[t].tangent.has_value();
        }
    }
    if (!buffers.empty()) {
        VrmVertexData& v = mesh.vertexData.emplace_back();
        Joined joined{total, budget};
        joined.Make(v.positions, true, glm::vec3(0.0f));
        joined.Make(v.normals, normals, glm::vec3(0.0f, 1.0f, 0.0f));
        joined.Make(v.tangents, tangents, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
        joined.Make(v.uv0, uv, glm::vec2(0.0f));
        joined.Make(v.colors, colors, glm::vec4(1.0f));
        // A buffer without weights follows the skin's first joint.
        joined.Make(v.joints, skin, glm::u16vec4(0));
        joined.Make(v.weights, skin, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
        // Each target gets an entry even if no drawn primitive has deltas for it; its arrays then
        // stay empty.
        v.morphTargets.resize(targetCount);
        for (std::size_t t = 0; t < targetCount; ++t) {
            joined.Make(v.morphTargets[t].positions, deltas[t][0], glm::vec3(0.0f));
            joined.Make(v.morphTargets[t].normals, deltas[t][1], glm::vec3(0.0f));
            joined.Make(v.morphTargets[t].tangents, deltas[t][2], glm::vec3(0.0f));
        }
    }

    std::vector<bool> decoded(buffers.size(), false);
    std::vector<std::size_t> bufferOf; // by kept primitive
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

        const std::size_t b = bufferOfKey.at(p.vertexKey);
        const Buffer& buffer = buffers[b];
        if (!decoded[b]) {
            // Later primitives with the same key reuse the range, which saves work and keeps the
            // data from being decoded twice.
            decoded[b] = true;
            DecodeVertices(p, buffer, mesh.vertexData[0], context, result.maxJoint);
        }
        const std::size_t vertexCount = buffer.count;

        std::vector<std::uint32_t> raw;
        if (p.indices) {
            // Charged before the read, so an excessive count throws before the index list is
            // allocated.
            budget.Spend(p.indices->count * sizeof(std::uint32_t) * 2);
            raw = ReadIndices(*p.indices);
        } else {
            budget.Spend(vertexCount * sizeof(std::uint32_t) * 2);
            raw.resize(vertexCount);
            // Without indices the vertices are drawn in stored order, as if the file had listed 0,
            // 1, 2 and so on.
            std::iota(raw.begin(), raw.end(), 0u);
        }
        // Compared with this buffer's own count while the indices are still local. After the
        // offset is added, a bad index could land unnoticed in the next buffer's vertices.
        for (const std::uint32_t index : raw)
            if (index >= vertexCount)
                throw ImportError(context.where + ": vertex index " + std::to_string(index) +
                                  " out of range (the primitive has " + std::to_string(vertexCount) + " vertices)");

        VrmPrimitive primitive;
        primitive.vertexData = 0;
        primitive.material = p.material;
        primitive.indices = Triangulate(p.mode, raw, context);
        if (primitive.indices.empty()) {
            warnings.push_back(context.where + ": no triangles; skipped");
            continue;
        }
        // Moves local indices to the joined buffer: index 5 of a buffer at offset 100 becomes 105.
        for (auto& index : primitive.indices) index += static_cast<std::uint32_t>(buffer.offset);
        mesh.primitives.push_back(std::move(primitive));
        // Pushed together with the primitive, after every skip, so that both lists stay parallel;
        // SmoothNormals looks up buffers by primitive position.
        bufferOf.push_back(b);
    }
    // Only a mix of buffers with and without normals is smoothed here. If none has them, the
    // normals array was never sized and stays empty.
    if (normals && std::any_of(buffers.begin(), buffers.end(), [](const Buffer& b) { return !b.normals; }))
        SmoothNormals(mesh, buffers, bufferOf);

    // With nothing drawable there is no vertex data and the loop does nothing. An unnamed third
    // target is called "target_2".
    for (auto& data : mesh.vertexData)
        for (std::size_t t = 0; t < targetCount; ++t)
            data.morphTargets[t].name = t < source.targetNames.size() && !source.targetNames[t].empty()
                                            ? source.targetNames[t]
                                            : "target_" + std::to_string(t);
    return result;
}

} // namespace Vrm
