#include "Engine/Rendering/Detail/MorphSet.h"

#include "Engine/Rendering/Mesh.h"

#include <algorithm>

namespace Engine::Detail {

MorphSet::MorphSet(const Mesh& mesh) {
    std::vector<bool> moved(mesh.VertexCount(), false);
    shapes.resize(static_cast<std::size_t>(mesh.BlendShapeCount()));
    for (int s = 0; s < mesh.BlendShapeCount(); ++s) {
        const BlendShape& shape = mesh.GetBlendShape(s);
        auto& out = shapes[static_cast<std::size_t>(s)];
        for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
            Vector3 dp = shape.deltaPositions.empty() ? Vector3(0) : shape.deltaPositions[v];
            Vector3 dn = shape.deltaNormals.empty() ? Vector3(0) : shape.deltaNormals[v];
            if (dp == Vector3(0) && dn == Vector3(0)) continue;
            out.push_back({static_cast<std::uint32_t>(v), dp, dn});
            moved[v] = true;
        }
    }
    for (std::size_t v = 0; v < moved.size(); ++v)
        if (moved[v]) affected.push_back(static_cast<std::uint32_t>(v));
    if (!affected.empty()) {
        first = affected.front();
        end = affected.back() + 1;
    }
}

} // namespace Engine::Detail
