#include "Engine/Rendering/Detail/MeshGpu.h"

#include "Engine/Rendering/Detail/DeviceCore.h"
#include "Engine/Rendering/Detail/UploadQueue.h"
#include "Engine/Rendering/Mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace Engine::Detail {

namespace {
template <class T> void Put(std::uint8_t* out, const T& value) { std::memcpy(out, &value, sizeof(T)); }
const void* Offset(int bytes) { return reinterpret_cast<const void*>(static_cast<std::intptr_t>(bytes)); }
constexpr std::size_t PositionBytes = 6 * sizeof(float);
constexpr std::size_t FillBandBytes = std::size_t(256) << 10;
} // namespace

// What the main thread and the upload thread's jobs share of one background fill.
struct MeshGpu::Background {
    Layout layout;
    std::array<GLuint, BufferCount> names{};
    std::mutex mutex;
    bool cancelled = false;       // under the mutex: the main thread freed the buffers
    std::atomic<int> filled{0};   // buffers the upload thread wrote
    std::atomic<int> finished{0}; // jobs ended, run or dropped unrun
};

// One buffer's job. It ends, run or dropped by the queue, when its last copy goes.
struct MeshGpu::FillJob {
    std::shared_ptr<Background> background;
    std::shared_ptr<const MeshArrays> arrays;
    int buffer = Positions;

    FillJob(std::shared_ptr<Background> b, std::shared_ptr<const MeshArrays> a, int which)
        : background(std::move(b)), arrays(std::move(a)), buffer(which) {}
    FillJob(const FillJob&) = delete;
    FillJob& operator=(const FillJob&) = delete;
    ~FillJob() {
        arrays.reset();
        background->finished.fetch_add(1, std::memory_order_release);
    }

    void Run() {
        Background& b = *background;
        {
            std::lock_guard lock(b.mutex);
            if (b.cancelled) return;
            // Bound, the buffer outlives a deletion on the main thread until it is unbound.
            glBindBuffer(GL_COPY_WRITE_BUFFER, b.names[std::size_t(buffer)]);
        }
        b.layout.Fill(*arrays, buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        glFinish();
        b.filled.fetch_add(1, std::memory_order_release);
    }
};

MeshGpu::MeshGpu(DeviceCore& core, const MeshArrays& arrays, std::uint32_t generation) : generation_(generation) {
    layout_.vertices = arrays.positions.size();
    layout_.indexCount = arrays.indices.size();
    int stride = static_cast<int>(sizeof(Vector2));
    if (!arrays.tangents.empty()) {
        layout_.tangentOffset = stride;
        stride += static_cast<int>(sizeof(Vector4));
    }
    if (!arrays.colors.empty()) {
        layout_.colorOffset = stride;
        stride += static_cast<int>(sizeof(Vector4));
    }
    if (!arrays.boneWeights.empty()) {
        layout_.jointsOffset = stride;
        stride += static_cast<int>(sizeof(glm::u16vec4));
        layout_.weightsOffset = stride;
        stride += static_cast<int>(sizeof(Vector4));
    }
    layout_.stride = stride;
    positions_ = GlObject::Make(core, GlObjectKind::Buffer);
    attributes_ = GlObject::Make(core, GlObjectKind::Buffer);
    indices_ = GlObject::Make(core, GlObjectKind::Buffer);
}

MeshGpu::~MeshGpu() {
    if (!background_) return;
    std::lock_guard lock(background_->mutex);
    background_->cancelled = true;
}

void MeshGpu::StartInBackground(UploadQueue& uploads, std::shared_ptr<const MeshArrays> arrays) {
    background_ = std::make_shared<Background>();
    background_->layout = layout_;
    background_->names = {positions_.Name(), attributes_.Name(), indices_.Name()};
    for (int buffer = Positions; buffer < BufferCount; ++buffer) {
        auto job = std::make_shared<FillJob>(background_, arrays, buffer);
        uploads.Submit([job](bool contextCurrent) {
            if (contextCurrent) job->Run();
        });
    }
}

std::size_t MeshGpu::Layout::ElementBytes(int buffer) const {
    switch (buffer) {
    case Positions: return PositionBytes;
    case Attributes: return static_cast<std::size_t>(stride);
    default: return sizeof(std::uint32_t);
    }
}

std::size_t MeshGpu::Layout::ElementCount(int buffer) const { return buffer == Indices ? indexCount : vertices; }

std::size_t MeshGpu::NextStorage() const {
    return Complete() || background_ || allocated_ ? 0 : layout_.ElementBytes(buffer_) * layout_.ElementCount(buffer_);
}

void MeshGpu::Layout::Interleave(const MeshArrays& a, int buffer, std::size_t first, std::size_t count,
                                 std::uint8_t* out) const {
    const std::size_t size = ElementBytes(buffer);
    for (std::size_t v = first; v < first + count; ++v, out += size) {
        if (buffer == Positions) {
            Put(out, a.positions[v]);
            Put(out + sizeof(Vector3), a.normals[v]);
            continue;
        }
        Put(out, a.uv.empty() ? Vector2(0) : a.uv[v]);
        if (tangentOffset >= 0) Put(out + tangentOffset, a.tangents[v]);
        if (colorOffset >= 0) Put(out + colorOffset, a.colors[v]);
        if (jointsOffset >= 0) {
            Put(out + jointsOffset, a.boneIndices[v]);
            Put(out + weightsOffset, a.boneWeights[v]);
        }
    }
}

void MeshGpu::Layout::Fill(const MeshArrays& arrays, int buffer) const {
    const std::size_t size = ElementBytes(buffer), count = ElementCount(buffer);
    constexpr GLenum target = GL_COPY_WRITE_BUFFER;
    if (buffer == Indices) {
        GL_CALL(glBufferData(target, static_cast<GLsizeiptr>(size * count), arrays.indices.data(), GL_STATIC_DRAW));
        return;
    }
    // Interleaved a band at a time through a small copy that stays in the cache. Not mapped: a
    // deletion in the main context would unmap the buffer under the writes.
    GL_CALL(glBufferData(target, static_cast<GLsizeiptr>(size * count), nullptr, GL_STATIC_DRAW));
    const std::size_t band = std::max<std::size_t>(1, FillBandBytes / size);
    std::vector<std::uint8_t> scratch(std::min(band, count) * size);
    for (std::size_t first = 0; first < count; first += band) {
        const std::size_t n = std::min(band, count - first);
        Interleave(arrays, buffer, first, n, scratch.data());
        GL_CALL(glBufferSubData(target, static_cast<GLintptr>(first * size), static_cast<GLsizeiptr>(n * size),
                                scratch.data()));
    }
}

void MeshGpu::MakeVertexArray(DeviceCore& core) {
    GlState& state = core.state;
    state.EnsureBaseline();
    vao_ = GlObject::Make(core, GlObjectKind::VertexArray);
    state.BindVertexArray(vao_.Name());
    SetupVertexArray(state, positions_.Name());
}

bool MeshGpu::Advance(DeviceCore& core, const MeshArrays& arrays, std::size_t bytes) {
    if (Complete()) return true;
    if (background_) {
        if (background_->finished.load(std::memory_order_acquire) < BufferCount) return false;
        const bool filled = background_->filled.load(std::memory_order_acquire) == BufferCount;
        background_.reset();
        MakeVertexArray(core);
        if (filled) buffer_ = BufferCount;
        // Else the thread had no context, or stopped first: the pieces go on here.
        return Complete();
    }
    if (!vao_) MakeVertexArray(core);
    GlState& state = core.state;
    state.EnsureBaseline();
    // The element buffer binding belongs to the vertex array: upload with ours bound.
    const GLenum target = buffer_ == Indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (buffer_ == Indices) {
        state.BindVertexArray(vao_.Name());
        GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name()));
    } else {
        state.BindArrayBuffer(buffer_ == Positions ? positions_.Name() : attributes_.Name());
    }
    const std::size_t size = layout_.ElementBytes(buffer_), count = layout_.ElementCount(buffer_);
    if (!allocated_) {
        GL_CALL(glBufferData(target, static_cast<GLsizeiptr>(size * count), nullptr, GL_STATIC_DRAW));
        allocated_ = true;
    } else {
        const std::size_t n = std::min(count - written_, std::max<std::size_t>(1, bytes / size));
        const void* data = arrays.indices.data() + written_;
        if (buffer_ != Indices) {
            scratch_.resize(n * size);
            layout_.Interleave(arrays, buffer_, written_, n, scratch_.data());
            data = scratch_.data();
        }
        GL_CALL(
            glBufferSubData(target, static_cast<GLintptr>(written_ * size), static_cast<GLsizeiptr>(n * size), data));
        written_ += n;
    }
    if (written_ < count) return false;
    ++buffer_;
    allocated_ = false;
    written_ = 0;
    if (Complete()) scratch_ = {};
    return Complete();
}

void MeshGpu::Finish(DeviceCore& core, const MeshArrays& arrays) {
    while (!Advance(core, arrays, std::numeric_limits<std::size_t>::max()))
        if (background_) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void MeshGpu::SetupVertexArray(GlState& state, GLuint positions) const {
    const Layout& l = layout_;
    state.BindArrayBuffer(positions);
    GL_CALL(glEnableVertexAttribArray(0));
    GL_CALL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, Offset(0)));
    GL_CALL(glEnableVertexAttribArray(1));
    GL_CALL(glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, Offset(12)));
    state.BindArrayBuffer(attributes_.Name());
    GL_CALL(glEnableVertexAttribArray(3));
    GL_CALL(glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, l.stride, Offset(0)));
    if (l.tangentOffset >= 0) {
        GL_CALL(glEnableVertexAttribArray(2));
        GL_CALL(glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, l.stride, Offset(l.tangentOffset)));
    }
    if (l.colorOffset >= 0) {
        GL_CALL(glEnableVertexAttribArray(4));
        GL_CALL(glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, l.stride, Offset(l.colorOffset)));
    }
    if (l.jointsOffset >= 0) {
        GL_CALL(glEnableVertexAttribArray(5));
        GL_CALL(glVertexAttribIPointer(5, 4, GL_UNSIGNED_SHORT, l.stride, Offset(l.jointsOffset)));
        GL_CALL(glEnableVertexAttribArray(6));
        GL_CALL(glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, l.stride, Offset(l.weightsOffset)));
    }
    GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name()));
}

} // namespace Engine::Detail
