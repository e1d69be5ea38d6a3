/*
 * Decodes accessor elements of varying component type, stride and sparseness into plain arrays of
 * floats, indices or joints. Each reader works in two passes: dense data, or zeros when there is
 * none, and then the sparse values written over it. ReadIndices and ReadJoints do not test the
 * component type themselves and count on the view having passed CheckUsage for an unsigned integer
 * use.
 */
#include "Vrm/Parse/AccessorView.h"

#include <algorithm>
#include <cstring>

#include "Vrm/Parse/ImportError.h"

namespace Vrm {
namespace {

// Copies the bytes because p may not be aligned for T, which makes reading through a cast pointer
// undefined.
template <class T> T Load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Signed types have one more negative value than positive ones: Int8 -128 / 127 is about -1.008,
// so the result is clamped to -1.
float LoadComponent(const std::uint8_t* p, ComponentType type, bool normalized) {
    switch (type) {
    case ComponentType::Int8: {
        const float v = Load<std::int8_t>(p);
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case ComponentType::UInt8: {
        const float v = Load<std::uint8_t>(p);
        return normalized ? v / 255.0f : v;
    }
    case ComponentType::Int16: {
        const float v = Load<std::int16_t>(p);
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case ComponentType::UInt16: {
        const float v = Load<std::uint16_t>(p);
        return normalized ? v / 65535.0f : v;
    }
    case ComponentType::UInt32: {
        // A float holds integers exactly only up to 2^24, so larger values are rounded here.
        const float v = float(Load<std::uint32_t>(p));
        return normalized ? v / 4294967295.0f : v;
    }
    case ComponentType::Float: return Load<float>(p);
    }
    return 0.0f;
}

// Signed and float types give 0 instead of an error, so the caller must have ruled them out.
std::uint32_t LoadUnsigned(const std::uint8_t* p, ComponentType type) {
    switch (type) {
    case ComponentType::UInt8: return Load<std::uint8_t>(p);
    case ComponentType::UInt16: return Load<std::uint16_t>(p);
    case ComponentType::UInt32: return Load<std::uint32_t>(p);
    default: return 0;
    }
}

// Converts `count` elements, writing element i to slot targets[i], or to slot i when targets is
// null. Components beyond the smaller of the two counts are skipped on input and left untouched on
// output.
void ReadElements(const std::uint8_t* base, std::size_t count, std::size_t stride, const AccessorView& view,
                  int outComponents, float* out, const std::uint32_t* targets) {
    const int n = std::min(view.components, outComponents);
    const std::size_t componentSize = ComponentSize(view.componentType);
    // A block copy is right only if source and output have the same layout: three floats at stride
    // 12 into a Vec3 qualify, while the same floats interleaved at stride 16 take the loop. Sparse
    // targets scatter the elements, so they rule it out too.
    const bool packedFloats = view.componentType == ComponentType::Float && n == outComponents &&
                              stride == componentSize * std::size_t(n) && targets == nullptr;
    if (packedFloats) {
        std::memcpy(out, base, count * stride);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* element = base + i * stride;
        float* dst = out + std::size_t(targets ? targets[i] : i) * std::size_t(outComponents);
        for (int c = 0; c < n; ++c)
            dst[c] = LoadComponent(element + std::size_t(c) * componentSize, view.componentType, view.normalized);
    }
}

std::vector<std::uint32_t> SparseTargets(const AccessorView& view) {
    std::vector<std::uint32_t> targets(view.sparse.count);
    const std::size_t size = ComponentSize(view.sparse.indexType);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        targets[i] = LoadUnsigned(view.sparse.indices + i * size, view.sparse.indexType);
        // The view's bounds cover where the indices are stored, not their values, so each value is
        // checked before a reader uses it as an output position.
        if (targets[i] >= view.count)
            throw ImportError("accessor " + std::to_string(view.index) + ": sparse index " +
                              std::to_string(targets[i]) + " out of range (count " + std::to_string(view.count) + ")");
    }
    return targets;
}

} // namespace

std::size_t ComponentSize(ComponentType type) {
    switch (type) {
    case ComponentType::Int8:
    case ComponentType::UInt8: return 1;
    case ComponentType::Int16:
    case ComponentType::UInt16: return 2;
    case ComponentType::UInt32:
    case ComponentType::Float: return 4;
    }
    return 4;
}

bool IsUnsignedComponent(ComponentType type) {
    return type == ComponentType::UInt8 || type == ComponentType::UInt16 || type == ComponentType::UInt32;
}

void CheckUsage(const AccessorView& view, const AccessorUsage& usage, const std::string& label) {
    if (view.components < usage.minComponents || view.components > usage.maxComponents)
        throw ImportError(label + " has " + std::to_string(view.components) + " components per element");
    bool typeOk = true;
    switch (usage.kind) {
    case AccessorUsage::Kind::Any: break;
    case AccessorUsage::Kind::UnsignedInteger:
        // Normalized integers stand for fractions, which cannot serve as indices or joints.
        typeOk = IsUnsignedComponent(view.componentType) && !view.normalized;
        break;
    case AccessorUsage::Kind::Float: typeOk = view.componentType == ComponentType::Float; break;
    }
    if (!typeOk) throw ImportError(label + " has the wrong component type for its use");
}

void ReadFloats(const AccessorView& view, int outComponents, float* out) {
    if (view.count == 0) return;
    if (view.data) {
        ReadElements(view.data, view.count, view.stride, view, outComponents, out, nullptr);
    } else {
        // Zeroes only the components the accessor has. A three-component colour read into a Vec4
        // filled with 1 therefore keeps its alpha of 1.
        for (std::size_t i = 0; i < view.count; ++i)
            std::fill_n(out + i * std::size_t(outComponents), std::min(view.components, outComponents), 0.0f);
    }
    if (view.sparse.count > 0) {
        const auto targets = SparseTargets(view);
        // Sparse values are packed, so their step is the element size and not view.stride, which
        // may include interleaved data.
        const std::size_t elementSize = ComponentSize(view.componentType) * std::size_t(view.components);
        ReadElements(view.sparse.values, targets.size(), elementSize, view, outComponents, out, targets.data());
    }
}

std::vector<std::uint32_t> ReadIndices(const AccessorView& view) {
    std::vector<std::uint32_t> out(view.count, 0);
    if (view.data) {
        switch (view.componentType) {
        case ComponentType::UInt8:
            for (std::size_t i = 0; i < view.count; ++i) out[i] = view.data[i * view.stride];
            break;
        case ComponentType::UInt16:
            for (std::size_t i = 0; i < view.count; ++i) out[i] = Load<std::uint16_t>(view.data + i * view.stride);
            break;
        // Reads four bytes per element, which fits because UInt32 is the one unsigned type left at
        // this point.
        default:
            for (std::size_t i = 0; i < view.count; ++i) out[i] = Load<std::uint32_t>(view.data + i * view.stride);
            break;
        }
    }
    // Runs after the dense pass so that sparse values replace it; if an index occurs twice, the
    // later value stays.
    if (view.sparse.count > 0) {
        const auto targets = SparseTargets(view);
        const std::size_t size = ComponentSize(view.componentType);
        for (std::size_t i = 0; i < targets.size(); ++i)
            out[targets[i]] = LoadUnsigned(view.sparse.values + i * size, view.componentType);
    }
    return out;
}

// Missing components stay 0, and components past the fourth are ignored.
std::vector<glm::u16vec4> ReadJoints(const AccessorView& view) {
    std::vector<glm::u16vec4> out(view.count, glm::u16vec4(0));
    const std::size_t size = ComponentSize(view.componentType);
    const int n = std::min(view.components, 4);
    auto readOne = [&](const std::uint8_t* element, glm::u16vec4& dst) {
        // Large joint numbers are capped before narrowing: 70000 becomes 65535, where a bare cast
        // would wrap it to 4464, a different and plausible joint.
        for (int c = 0; c < n; ++c)
            dst[c] = std::uint16_t(
                std::min<std::uint32_t>(LoadUnsigned(element + std::size_t(c) * size, view.componentType), 0xFFFF));
    };
    if (view.data)
        for (std::size_t i = 0; i < view.count; ++i) readOne(view.data + i * view.stride, out[i]);
    if (view.sparse.count > 0) {
        const auto targets = SparseTargets(view);
        // The step counts all of the accessor's components, even those readOne skips, or later
        // elements would be read from the wrong place.
        for (std::size_t i = 0; i < targets.size(); ++i)
            readOne(view.sparse.values + i * size * std::size_t(view.components), out[targets[i]]);
    }
    return out;
}

} // namespace Vrm
