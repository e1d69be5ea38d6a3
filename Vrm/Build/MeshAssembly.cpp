/*
 * Turns a parsed mesh into an engine mesh with one sub mesh per primitive. The arrays are first
 * gathered in Parts, by one of two paths: JoinParts copies several vertex buffers into one and
 * shifts the indices to match, while TakeParts moves the arrays out of a source that may be
 * consumed and has a single buffer. Finish then hands Parts to the engine mesh, computes missing
 * normals and tangents, and builds the lookup tables. The triangle spans in Parts own nothing, so
 * the index storage behind them must live until Finish has run. Failures travel as exceptions up
 * to TryAssembleMesh, which turns them into text.
 */
#include "Vrm/Build/MeshAssembly.h"

#include "Vrm/Parse/VrmDocument.h"

#include "Engine/Platform/WorkerPool.h"
#include "Engine/Rendering/Mesh.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace Vrm::Build {

namespace {

// Smooth normals of one vertex buffer from the primitives that use it.
std::vector<glm::vec3> SmoothNormals(const VrmMesh& mesh, int vertexData) {
    const auto& positions = mesh.vertexData[static_cast<std::size_t>(vertexData)].positions;
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (const VrmPrimitive& p : mesh.primitives) {
        if (p.vertexData != vertexData) continue;
        // Indices left over after the last whole triangle are ignored: 7 indices give the
        // triangles at 0 and 3. Writing the test as i + 2 < size also avoids the wrap-around that
        // size - 2 would have on a short list.
        for (std::size_t i = 0; i + 2 < p.indices.size(); i += 3) {
            const std::uint32_t a = p.indices[i], b = p.indices[i + 1], c = p.indices[i + 2];
            // A triangle that points past the buffer adds nothing, instead of reading outside it.
            if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
            // Left-handed axes with counter-clockwise fronts: the outward normal is (c - a) x (b - a).
            const glm::vec3 n = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
            // The cross product is not normalized first: its length is twice the triangle's area,
            // so larger triangles pull the shared normal harder. With a = (0,0,0), b = (1,0,0) and
            // c = (0,1,0), n is (0,0,-1).
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (auto& n : normals) {
        const float length = glm::length(n);
        // The sum is zero for a vertex that no triangle uses, or whose triangles have no area or
        // cancel out; it gets the up direction instead of a division by zero.
        n = length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    return normals;
}

// Appends `part` (or `count` fallbacks when it is empty) to `all`, when any buffer has the array.
template <class T> void Append(std::vector<T>& all, const std::vector<T>& part, std::size_t count, const T& fallback) {
    // Only emptiness is tested. A part that is not empty has to hold `count` elements, or the
    // elements of later buffers would no longer line up with their positions.
    if (part.empty()) all.insert(all.end(), count, fallback);
    else all.insert(all.end(), part.begin(), part.end());
}

// One array of every vertex buffer joined, in a vector sized once: a fresh array's pages fault
// in as it fills, and a vector that grows fills (and faults) twice.
template <class T, class Get> std::vector<T> Join(const VrmMesh& mesh, std::size_t total, const T& fallback, Get part) {
    std::vector<T> all;
    all.reserve(total);
    // Each buffer contributes as many elements as it has positions, which keeps all joined arrays
    // parallel. With buffers of 3 and 2 vertices where only the second has colors, the result is 3
    // fallbacks followed by the 2 colors.
    for (std::size_t d = 0; d < mesh.vertexData.size(); ++d)
        Append(all, part(d), mesh.vertexData[d].positions.size(), fallback);
    return all;
}

template <class Get> bool AnyHas(const VrmMesh& mesh, Get get) {
    // One buffer with the array is enough for the joined mesh to need it; the buffers without it
    // are then filled in. If none has it, the array is left out altogether.
    for (const auto& v : mesh.vertexData)
        if (!get(v).empty()) return true;
    return false;
}

// Runs every task, on the pool's free workers beside this thread when there is a pool, and
// rethrows the first failure once all have ended.
void RunAll(const std::vector<std::function<void()>>& tasks, Engine::WorkerPool* pool) {
    // One entry per task, so tasks running at once record their failures without a lock. The
    // failure rethrown below is the first in task order, which need not be the first in time.
    std::vector<std::exception_ptr> failures(tasks.size());
    auto run = [&](int i) {
        try {
            tasks[static_cast<std::size_t>(i)]();
        } catch (...) {
            // Caught here so that one failing task neither stops the others nor escapes into a
            // worker. The tasks refer to the caller's locals, so none may still be running when
            // the caller unwinds.
            failures[static_cast<std::size_t>(i)] = std::current_exception();
        }
    };
    if (pool) pool->ForEach(static_cast<int>(tasks.size()), run);
    else
        for (std::size_t i = 0; i < tasks.size(); ++i) run(static_cast<int>(i));
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

Engine::BlendShape JoinMorphTarget(const VrmMesh& source, std::size_t total, std::size_t t) {
    Engine::BlendShape shape;
    bool anyPositions = false, anyNormals = false;
    for (const auto& v : source.vertexData) {
        // Buffers may have fewer targets than the mesh; one without target t adds only zero
        // deltas. The name comes from the first buffer that has one for this target.
        if (t >= v.morphTargets.size()) continue;
        if (shape.name.empty()) shape.name = v.morphTargets[t].name;
        anyPositions |= !v.morphTargets[t].positions.empty();
        anyNormals |= !v.morphTargets[t].normals.empty();
    }
    static const std::vector<glm::vec3> none;
    auto target = [&](std::size_t d) {
        const auto& targets = source.vertexData[d].morphTargets;
        return t < targets.size() ? &targets[t] : nullptr;
    };
    if (anyPositions)
        shape.deltaPositions = Join(
            source, total,
            glm::vec3(0.0f), [&](std::size_t d) -> const auto& { return target(d) ? target(d)->positions : none; });
    if (anyNormals)
        shape.deltaNormals = Join(
            source, total,
            glm::vec3(0.0f), [&](std::size_t d) -> const auto& { return target(d) ? target(d)->normals : none; });
    // Unnamed targets are named by their zero-based position, so the third becomes "morph2".
    if (shape.name.empty()) shape.name = "morph" + std::to_string(t);
    return shape;
}

// Whether a material that draws the mesh has a normal map, so it needs tangents.
bool NormalMapped(const VrmDocument& doc, const VrmMesh& mesh) {
    return std::any_of(mesh.primitives.begin(), mesh.primitives.end(), [&](const VrmPrimitive& p) {
        // A primitive may have no material, or an index beyond the list; neither counts as normal
        // mapped.
        return p.material >= 0 && static_cast<std::size_t>(p.material) < doc.materials.size() &&
               doc.materials[static_cast<std::size_t>(p.material)].mtoon.normalTexture >= 0;
    });
}

// The engine mesh's arrays before they go into it.
struct Parts {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec4> tangents, colors, weights;
    std::vector<glm::vec2> uv;
    std::vector<glm::u16vec4> joints;
    // These are views into the vector given to JoinParts, or into the source's own primitives
    // after TakeParts.
    std::vector<std::span<const std::uint32_t>> triangles; // by primitive
    std::vector<Engine::BlendShape> shapes;
    bool hasNormals = false, hasTangents = false, hasUv = false, hasColors = false, skinned = false;
};

void CheckPrimitives(const VrmMesh& source) {
    // Both paths run this before they use a primitive's buffer number as an index or drop it as
    // redundant. With a single buffer, the only number that passes is 0.
    for (const VrmPrimitive& p : source.primitives)
        if (p.vertexData < 0 || static_cast<std::size_t>(p.vertexData) >= source.vertexData.size())
            throw std::invalid_argument("a primitive of mesh " + source.name + " has no vertex buffer");
}

// The source's vertex buffers joined, each array, the indices and each morph target a task of its
// own: they read the source and write nothing they share. The triangles point into `indices`.
Parts JoinParts(const VrmMesh& source, const VrmSkin* skin, std::vector<std::uint32_t>& indices,
                Engine::WorkerPool* pool) {
    Parts parts;
    std::vector<std::size_t> firstVertex;
    std::size_t total = 0;
    for (const auto& v : source.vertexData) {
        // The running total is where each buffer starts in the joined arrays: buffers of 100 and
        // 50 vertices start at 0 and 100, with a total of 150.
        firstVertex.push_back(total);
        total += v.positions.size();
    }
    // The joined indices are 32-bit, so a larger total could make the shifted indices wrap around
    // to wrong vertices.
    if (total > std::size_t(0xFFFFFFFFu)) throw std::invalid_argument("mesh " + source.name + " has too many vertices");
    CheckPrimitives(source);
    std::size_t indexCount = 0;
    for (const VrmPrimitive& p : source.primitives) indexCount += p.indices.size();

    parts.hasNormals = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.normals; });
    parts.hasTangents = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.tangents; });
    parts.hasUv = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.uv0; });
    parts.hasColors = AnyHas(
        source, [](const VrmVertexData& v) -> const auto& { return v.colors; });
    // Weights without a skin are ignored, and a skin without any weights leaves the mesh rigid.
    parts.skinned = skin && AnyHas(
                                source, [](const VrmVertexData& v) -> const auto& { return v.weights; });

    std::vector<glm::vec3>& positions = parts.positions;
    std::vector<glm::vec3>& normals = parts.normals;
    std::vector<glm::vec4>& tangents = parts.tangents;
    std::vector<glm::vec2>& uv = parts.uv;
    std::vector<glm::vec4>& colors = parts.colors;
    std::vector<glm::u16vec4>& joints = parts.joints;
    std::vector<glm::vec4>& weights = parts.weights;
    std::vector<Engine::BlendShape>& shapes = parts.shapes;
    // Sized before the tasks exist, so that each one writes its own element and the vector never
    // reallocates under them.
    shapes.resize(source.morphTargetCount);
    std::vector<std::function<void()>> tasks;
    const auto& vertexData = source.vertexData;
    tasks.emplace_back([&] {
        positions = Join(
            source, total, glm::vec3(0.0f), [&](std::size_t d) -> const auto& { return vertexData[d].positions; });
    });
    // Not a plain Join, because a buffer without normals gets smooth ones from its own triangles
    // rather than a constant. This applies when at least one buffer has normals; when none has,
    // Finish computes them for the whole mesh.
    if (parts.hasNormals)
        tasks.emplace_back([&] {
            normals.reserve(total);
            for (std::size_t d = 0; d < vertexData.size(); ++d)
                Append(normals, vertexData[d].normals.empty() ? SmoothNormals(source, int(d)) : vertexData[d].normals,
                       vertexData[d].positions.size(), glm::vec3(0, 1, 0));
        });
    if (parts.hasTangents)
        tasks.emplace_back([&] {
            tangents = Join(
                source, total,
                glm::vec4(1, 0, 0, 1), [&](std::size_t d) -> const auto& { return vertexData[d].tangents; });
        });
    if (parts.hasUv)
        tasks.emplace_back([&] {
            uv = Join(
                source, total, glm::vec2(0.0f), [&](std::size_t d) -> const auto& { return vertexData[d].uv0; });
        });
    if (parts.hasColors)
        tasks.emplace_back([&] {
            colors = Join(
                source, total, glm::vec4(1.0f), [&](std::size_t d) -> const auto& { return vertexData[d].colors; });
        });
    if (parts.skinned) {
        // A buffer without weights follows the skin's first joint.
        static const std::vector<glm::u16vec4> noJoints;
        static const std::vector<glm::vec4> noWeights;
        tasks.emplace_back([&] {
            // Joints whose count differs from the positions are treated as absent, and the weights
            // below follow the same rule. The fallbacks are joint 0 for all four influences and
            // weights (1, 0, 0, 0), which together bind a vertex fully to joint 0.
            joints = Join(
                source, total, glm::u16vec4(0), [&](std::size_t d) -> const auto& {
                    const VrmVertexData& v = vertexData[d];
                    return v.joints.size() == v.positions.size() ? v.joints : noJoints;
                });
        });
        tasks.emplace_back([&] {
            weights = Join(
                source, total, glm::vec4(1, 0, 0, 0), [&](std::size_t d) -> const auto& {
                    const VrmVertexData& v = vertexData[d];
                    return v.weights.size() == v.positions.size() ? v.weights : noWeights;
                });
        });
    }
    tasks.emplace_back([&] {
        indices.reserve(indexCount);
        for (const VrmPrimitive& p : source.primitives) {
            // A primitive's indices count from the start of its own buffer. If that buffer starts
            // at vertex 100, index 7 becomes 107.
            const auto offset = static_cast<std::uint32_t>(firstVertex[static_cast<std::size_t>(p.vertexData)]);
            for (const std::uint32_t i : p.indices) indices.push_back(i + offset);
        }
    });
    // `t` is captured by value because the loop has moved on by the time the task runs; the other
    // captures are locals that live past RunAll.
    for (std::size_t t = 0; t < shapes.size(); ++t)
        tasks.emplace_back([&, t] { shapes[t] = JoinMorphTarget(source, total, t); });
    RunAll(tasks, pool);
    // The spans are cut only now, when the index task has filled the vector, and in the same
    // primitive order it used. Primitives of 6 and 9 indices get the ranges 0 to 5 and 6 to 14.
    std::size_t start = 0;
    for (const VrmPrimitive& p : source.primitives) {
        parts.triangles.push_back(std::span<const std::uint32_t>(indices).subspan(start, p.indices.size()));
        start += p.indices.size();
    }
    return parts;
}

// A source with one vertex buffer, as the parse makes them, gives its arrays away.
Parts TakeParts(VrmMesh& source, const VrmSkin* skin) {
    CheckPrimitives(source);
    Parts parts;
    // Needs exactly one buffer, which the calling overload ensures. The vertex count and the flags
    // are read before the moves below, since the source's vectors cannot be relied on afterwards.
    VrmVertexData& v = source.vertexData[0];
    const std::size_t n = v.positions.size();
    parts.hasNormals = !v.normals.empty();
    parts.hasTangents = !v.tangents.empty();
    parts.hasUv = !v.uv0.empty();
    parts.hasColors = !v.colors.empty();
    parts.skinned = skin && !v.weights.empty();
    parts.positions = std::move(v.positions);
    parts.normals = std::move(v.normals);
    parts.tangents = std::move(v.tangents);
    parts.uv = std::move(v.uv0);
    parts.colors = std::move(v.colors);
    if (parts.skinned) {
        // A buffer without weights follows the skin's first joint.
        parts.joints = v.joints.size() == n ? std::move(v.joints) : std::vector<glm::u16vec4>(n, glm::u16vec4(0));
        parts.weights = v.weights.size() == n ? std::move(v.weights) : std::vector<glm::vec4>(n, glm::vec4(1, 0, 0, 0));
    }
    // The indices stay in the source and are only viewed, with no offset to add for a single
    // buffer. The source must therefore outlive Finish.
    for (const VrmPrimitive& p : source.primitives) parts.triangles.emplace_back(p.indices);
    parts.shapes.resize(source.morphTargetCount);
    for (std::size_t t = 0; t < source.morphTargetCount; ++t) {
        Engine::BlendShape& shape = parts.shapes[t];
        // The mesh may announce more targets than the buffer holds; the extra ones become shapes
        // with a generated name and no deltas, so the shape numbering stays intact.
        if (t < v.morphTargets.size()) {
            shape.name = std::move(v.morphTargets[t].name);
            shape.deltaPositions = std::move(v.morphTargets[t].positions);
            shape.deltaNormals = std::move(v.morphTargets[t].normals);
        }
        if (shape.name.empty()) shape.name = "morph" + std::to_string(t);
    }
    return parts;
}

AssembledMesh Finish(Parts& parts, const VrmMesh& source, const VrmSkin* skin, bool normalMapped,
                     Engine::WorkerPool* pool) {
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetName(source.name);
    mesh->SetPositions(std::move(parts.positions));
    if (parts.hasNormals) mesh->SetNormals(std::move(parts.normals));
    if (parts.hasTangents) mesh->SetTangents(std::move(parts.tangents));
    if (parts.hasUv) mesh->SetUv(std::move(parts.uv));
    if (parts.hasColors) mesh->SetColors(std::move(parts.colors));
    if (parts.skinned) {
        mesh->SetBoneWeights(std::move(parts.joints), std::move(parts.weights));
        // The bind poses are made to match the joints in number: a skin with 5 joints and 3
        // matrices gets 2 identities, and surplus matrices are cut off.
        std::vector<glm::mat4> bindPoses = skin->inverseBindMatrices;
        bindPoses.resize(skin->joints.size(), glm::mat4(1.0f));
        mesh->SetBindPoses(std::move(bindPoses));
    }

    AssembledMesh result;
    for (std::size_t p = 0; p < source.primitives.size(); ++p) {
        // Sub meshes and materials are added in step, so entry p of subMeshMaterials belongs to
        // sub mesh p, even when the primitive has no material and the entry is negative.
        mesh->AddSubMesh(parts.triangles[p]);
        result.subMeshMaterials.push_back(source.primitives[p].material);
    }
    for (auto& shape : parts.shapes) mesh->AddBlendShape(std::move(shape));

    // Computed only where the source had none at all. Tangents are also skipped when no material
    // has a normal map, as nothing would need them.
    if (!parts.hasNormals) mesh->RecalculateNormals();
    if (normalMapped && !parts.hasTangents) mesh->RecalculateTangents();
    // Built now so the main thread does not pay for them at the first draw; each fills a table of
    // its own, so the two may run at once.
    std::vector<std::function<void()>> tables;
    if (parts.skinned) tables.emplace_back([&] { mesh->BoneBounds(); });
    if (mesh->BlendShapeCount() > 0) tables.emplace_back([&] { mesh->Morphs(pool); });
    RunAll(tables, pool);
    result.mesh = std::move(mesh);
    return result;
}

} // namespace

AssembledMesh AssembleMesh(const VrmMesh& source, const VrmSkin* skin, bool normalMapped, Engine::WorkerPool* pool) {
    // Owned here rather than in JoinParts, because the spans in `parts` point into it until Finish
    // has added the sub meshes.
    std::vector<std::uint32_t> indices;
    Parts parts = JoinParts(source, skin, indices, pool);
    return Finish(parts, source, skin, normalMapped, pool);
}

AssembledMesh AssembleMesh(VrmMesh&& source, const VrmSkin* skin, bool normalMapped, Engine::WorkerPool* pool) {
    // TakeParts handles only a single buffer, so a source with none or several is joined by
    // copying, and its arrays are left as they were.
    if (source.vertexData.size() != 1) return AssembleMesh(std::as_const(source), skin, normalMapped, pool);
    Parts parts = TakeParts(source, skin);
    // The source is still read after giving its arrays away: its name, its primitives' materials
    // and the indices behind the spans were not moved.
    return Finish(parts, source, skin, normalMapped, pool);
}

AssembledMesh AssembleMesh(const VrmDocument& document, int mesh, int skin, Engine::WorkerPool* pool, VrmMesh* taken) {
    // The mesh number is not checked here, nor is a skin number of 0 or more, so both must be
    // valid for the document. A negative skin means no skin.
    const VrmMesh& source = document.meshes[static_cast<std::size_t>(mesh)];
    const VrmSkin* skinData = skin >= 0 ? &document.skins[static_cast<std::size_t>(skin)] : nullptr;
    // Taken meshes keep their primitives' material numbers, so the answer is the same for either
    // source. It is worked out while `taken` is still whole.
    const bool normalMapped = NormalMapped(document, taken ? *taken : source);
    if (taken) return AssembleMesh(std::move(*taken), skinData, normalMapped, pool);
    return AssembleMesh(source, skinData, normalMapped, pool);
}

// Lets a worker assemble without an exception leaving its job. On failure `error` gets the text
// and the returned mesh is empty; on success `error` is not touched, so the caller should pass it
// in empty. Arrays already moved out of `taken` are not put back after a failure.
AssembledMesh TryAssembleMesh(const VrmDocument& document, int mesh, int skin, Engine::WorkerPool* pool,
                              std::string& error, VrmMesh* taken) {
    try {
        return AssembleMesh(document, mesh, skin, pool, taken);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown failure";
    }
    return {};
}

} // namespace Vrm::Build
