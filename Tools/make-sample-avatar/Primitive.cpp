/*
 * Turns parametric grids into the vertex and index arrays of a single material. AddGrid samples a
 * patch, decides which way it faces, then appends vertices and triangles after those already
 * present. AddShell builds on it, adding the patch, an inset copy and optional rims as separate
 * grids. All vertex arrays, including one delta array per morph target, grow together and must
 * keep equal lengths.
 */
#include "Primitive.h"

#include <glm/geometric.hpp>

namespace SampleAvatar {

Primitive::Primitive(int material, int targetCount)
    : material_(material), morphs_(static_cast<std::size_t>(targetCount)) {}

void Primitive::AddGrid(const Grid& g) {
    // One more vertex than segments in each direction, so a closed patch repeats its first column
    // at u = 1 and can carry a different texture coordinate there.
    const int cols = g.segmentsU + 1;
    const int rows = g.segmentsV + 1;
    // Indices are offset by the vertices already stored, so several grids can share one primitive.
    const auto base = static_cast<uint32_t>(positions_.size());

    std::vector<glm::vec3> points;
    std::vector<glm::vec3> normals;
    float facing = 0.0f;
    for (int j = 0; j < rows; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(g.segmentsV);
        for (int i = 0; i < cols; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(g.segmentsU);
            const glm::vec3 p = g.surface(u, v);
            const glm::vec3 n = g.NormalAt(u, v);
            const glm::vec3 out = g.outward(u, v, p);
            const float len = glm::length(out);
            // Each sample votes on whether its normal agrees with the outward hint. Hints of no
            // length, as at the tip of a capsule, are skipped to avoid dividing by zero.
            if (len > 1e-9f) facing += glm::dot(n, out / len);
            points.push_back(p);
            normals.push_back(n);
        }
    }
    // The parametrisation fixes one orientation for the whole patch; turn it if it faces inwards.
    const bool flip = facing < 0.0f;

    for (int j = 0; j < rows; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(g.segmentsV);
        for (int i = 0; i < cols; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(g.segmentsU);
            const size_t k = static_cast<size_t>(j * cols + i);
            const glm::vec3 p = points[k];
            positions_.push_back(p);
            normals_.push_back(flip ? -normals[k] : normals[k]);
            uvs_.push_back(g.uv(u, v));
            const Influences inf = g.skin(p);
            joints_.push_back(inf.bones);
            weights_.push_back(inf.weights);
            for (size_t t = 0; t < morphs_.size(); ++t) {
                // Targets store offsets from the rest position. A grid without a morph still adds
                // zeros, which keeps the delta arrays aligned with the vertices.
                morphs_[t].push_back(g.morph ? g.morph(static_cast<int>(t), u, v) - p : glm::vec3(0.0f));
            }
        }
    }

    auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3 pa = positions_[a], pb = positions_[b], pc = positions_[c];
        if (glm::length(glm::cross(pb - pa, pc - pa)) < 1e-10f) return; // collapsed at a pole
        indices_.push_back(a);
        // Swapping two corners reverses the winding to match the negated normals.
        indices_.push_back(flip ? c : b);
        indices_.push_back(flip ? b : c);
    };
    for (int j = 0; j < g.segmentsV; ++j) {
        for (int i = 0; i < g.segmentsU; ++i) {
            const uint32_t a = base + static_cast<uint32_t>(j * cols + i);
            const uint32_t b = a + 1;
            // The cell's corners run a, b, c, d around its edge. With 3 columns and base 0, the
            // first cell is 0, 1, 4, 3 and splits into 0-1-4 and 0-4-3.
            const uint32_t c = b + static_cast<uint32_t>(cols);
            const uint32_t d = a + static_cast<uint32_t>(cols);
            emit(a, b, c);
            emit(a, c, d);
        }
    }
}

void Primitive::AddShell(const Grid& g, float thickness, bool closeV0, bool closeV1) {
    AddGrid(g);
    // Outward normal of the outer surface, independent of its parametrisation.
    auto outerNormal = [g](float u, float v) {
        const glm::vec3 p = g.surface(u, v);
        glm::vec3 n = g.NormalAt(u, v);
        return glm::dot(n, g.outward(u, v, p)) < 0.0f ? -n : n;
    };
    // The inset copy keeps the segments, texture coordinates and skinning function of the
    // original. The lambdas capture grids by value, so they do not depend on these locals staying
    // alive.
    Grid inner = g;
    inner.surface = [g, outerNormal, thickness](float u, float v) {
        return g.surface(u, v) - outerNormal(u, v) * thickness;
    };
    inner.outward = [outerNormal](float u, float v, const glm::vec3&) { return -outerNormal(u, v); };
    inner.morph = nullptr;
    AddGrid(inner);

    for (int edge = 0; edge < 2; ++edge) {
        if ((edge == 0 && !closeV0) || (edge == 1 && !closeV1)) continue;
        const float ve = static_cast<float>(edge);
        Grid rim = g;
        rim.segmentsV = 1;
        // A single strip blends from the outer edge at w = 0 to the inset edge at w = 1. Its
        // vertices are its own, so the rim keeps separate normals.
        rim.surface = [g, inner, ve](float u, float w) {
            return g.surface(u, ve) * (1.0f - w) + inner.surface(u, ve) * w;
        };
        rim.uv = [g, ve](float u, float) { return g.uv(u, ve); };
        rim.outward = [g, ve](float u, float, const glm::vec3&) {
            // Past the open edge, away from the patch.
            const float step = ve > 0.5f ? -0.01f : 0.01f;
            return g.surface(u, ve) - g.surface(u, ve + step);
        };
        rim.morph = nullptr;
        AddGrid(rim);
    }
}

} // namespace SampleAvatar
