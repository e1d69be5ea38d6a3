/*
 * Fills a mesh's three GL buffers (positions with normals, the other attributes interleaved,
 * indices) and joins them in a vertex array. The main thread can do it in pieces through Advance,
 * or StartInBackground queues one job per buffer and Advance fills only those that no job has
 * taken in time. Each buffer has one writer, claimed under a mutex, and its completion is
 * published by an atomic flag. Once all are filled, the main thread makes the vertex array, since
 * vertex arrays are not shared between contexts. Finish repeats Advance until that is done.
 */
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
// Copied bytewise, as a position in a byte buffer need not be aligned for T.
template <class T> void Put(std::uint8_t* out, const T& value) { std::memcpy(out, &value, sizeof(T)); }
// With a buffer bound, GL reads the pointer argument as a byte offset into it.
const void* Offset(int bytes) { return reinterpret_cast<const void*>(static_cast<std::intptr_t>(bytes)); }
// A position and a normal of three floats each, 24 bytes; SetupVertexArray repeats this as its
// stride of 24 and normal offset of 12.
constexpr std::size_t PositionBytes = 6 * sizeof(float);
constexpr std::size_t FillBandBytes = std::size_t(256) << 10;
// A free upload thread begins a large mesh's last buffer within about this; one that has not is
// busy with other work, and this thread takes the buffer back.
constexpr std::chrono::milliseconds TakeBackAfter(2);
using Clock = std::chrono::steady_clock;
} // namespace

// What the main thread and the upload thread's jobs share of one background fill.
struct MeshGpu::Background {
    enum class Writer : std::uint8_t { None, Thread, Here };
    // The layout and names are copies, so a job never reaches into the MeshGpu, which may be
    // destroyed while it runs.
    Layout layout;
    std::array<GLuint, BufferCount> names{};
    Clock::time_point submitted;
    std::mutex mutex;
    bool cancelled = false;                              // under the mutex: the main thread freed the buffers
    std::array<Writer, BufferCount> writer{};            // under the mutex: who took each buffer
    std::array<std::atomic<bool>, BufferCount> filled{}; // by the upload thread
    std::atomic<int> finished{0};                        // jobs ended, run or dropped unrun
};

// One buffer's job. It ends, run or dropped by the queue, when its last copy goes.
struct MeshGpu::FillJob {
    std::shared_ptr<Background> background;
    std::shared_ptr<const MeshArrays> arrays;
    int buffer = Positions;

    FillJob(std::shared_ptr<Background> b, std::shared_ptr<const MeshArrays> a, int which)
        : background(std::move(b)), arrays(std::move(a)), buffer(which) {}
    // A copy would run the destructor once more and raise the finished count too early.
    FillJob(const FillJob&) = delete;
    FillJob& operator=(const FillJob&) = delete;
    ~FillJob() {
        // Let go before the count, so that whoever sees all jobs finished knows they no longer
        // hold the mesh's arrays.
        arrays.reset();
        background->finished.fetch_add(1, std::memory_order_release);
    }

    void Run() {
        Background& b = *background;
        const auto which = static_cast<std::size_t>(buffer);
        {
            // The lock covers only the claim and the bind, so the main thread never waits for a
            // fill. The bind must be inside: after cancellation the name may be deleted and given
            // to another object.
            std::lock_guard lock(b.mutex);
            if (b.cancelled || b.writer[which] != Background::Writer::None) return;
            b.writer[which] = Background::Writer::Thread;
            // Bound, the buffer outlives a deletion on the main thread until it is unbound.
            glBindBuffer(GL_COPY_WRITE_BUFFER, b.names[which]);
        }
        b.layout.Fill(*arrays, buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        // The flag may be raised only when GL has completed the writes, because the main context
        // then uses the buffer without any other synchronisation.
        glFinish();
        b.filled[which].store(true, std::memory_order_release);
    }
};

// Works out the layout and makes the buffer names, still without storage. The texture coordinate
// always comes first. With every stream present the offsets are tangent 8, colour 24, joints 40
// and weights 48, with a stride of 64; with bone weights alone they are joints 8 and weights 16,
// with a stride of 32.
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
    // The members delete the buffers after this body. Taking the lock first means a job has either
    // bound its buffer already or will see the cancellation and leave it alone.
    std::lock_guard lock(background_->mutex);
    background_->cancelled = true;
}

void MeshGpu::StartInBackground(UploadQueue& uploads, std::shared_ptr<const MeshArrays> arrays) {
    background_ = std::make_shared<Background>();
    background_->layout = layout_;
    background_->names = {positions_.Name(), attributes_.Name(), indices_.Name()};
    // Set before the first job is queued; NextBuffer measures the wait for the upload thread from
    // here.
    background_->submitted = Clock::now();
    for (int buffer = Positions; buffer < BufferCount; ++buffer) {
        // Shared because the queued callable may be copied while the job may not. If the queue
        // drops it unrun, the last reference still ends the job and counts it.
        auto job = std::make_shared<FillJob>(background_, arrays, buffer);
        uploads.Submit([job](bool contextCurrent) {
            // Without a context the job ends with its buffer unfilled, and the main thread does
            // that one.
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

// Tells the size of the glBufferData that the next Advance will make, or 0 if it will make none.
// For 1000 vertices the positions give 24000.
std::size_t MeshGpu::NextStorage() const {
    if (Complete() || allocated_ || buffer_ == BufferCount) return 0;
    return layout_.ElementBytes(buffer_) * layout_.ElementCount(buffer_);
}

// Finds a buffer for this thread to fill, or BufferCount if there is none now. With `take` false
// it only looks and leaves the claims as they are.
int MeshGpu::NextBuffer(bool take) const {
    if (!background_) {
        for (int b = Positions; b < BufferCount; ++b)
            if (!filledHere_[std::size_t(b)]) return b;
        return BufferCount;
    }
    Background& shared = *background_;
    // Jobs that ended without filling theirs (no context, the queue stopped, or they failed)
    // leave them here.
    const bool ended = shared.finished.load(std::memory_order_acquire) == BufferCount;
    // The upload thread gets a head start; until it is over this thread claims nothing.
    if (!ended && Clock::now() - shared.submitted < TakeBackAfter) return BufferCount;
    std::lock_guard lock(shared.mutex);
    // From the last, as the thread begins with the first.
    for (int b = BufferCount - 1; b >= 0; --b) {
        const auto which = std::size_t(b);
        if (filledHere_[which] || shared.filled[which].load(std::memory_order_acquire)) continue;
        // A buffer claimed by a job still running is left to it. Once all jobs have ended, a claim
        // without its filled flag means the fill did not complete, so the buffer can be taken
        // over.
        if (!ended && shared.writer[which] != Background::Writer::None) continue;
        if (take) shared.writer[which] = Background::Writer::Here;
        return b;
    }
    return BufferCount;
}

// True only if a buffer was in hand before the call. On false, buffer_ holds the one just taken,
// or still BufferCount.
bool MeshGpu::TakeBuffer() {
    if (buffer_ != BufferCount) return true;
    // Taking is a piece of its own, so that NextStorage tells the caller of the storage to come.
    buffer_ = NextBuffer(true);
    return false;
}

// True when this thread can only wait: it holds no buffer, could claim none, and some are not
// filled yet. Finish sleeps only then.
bool MeshGpu::InBackground() const {
    return background_ && !Complete() && buffer_ == BufferCount && NextBuffer(false) == BufferCount && !AllFilled();
}

bool MeshGpu::AllFilled() const {
    for (int b = Positions; b < BufferCount; ++b) {
        const auto which = std::size_t(b);
        // The acquire pairs with the job's release store, so a flag seen as true means that
        // buffer's fill is over.
        if (!filledHere_[which] && !(background_ && background_->filled[which].load(std::memory_order_acquire)))
            return false;
    }
    return true;
}

// Writes elements first to first + count - 1 at the start of `out`, which must have room for count
// * ElementBytes. Only for the two vertex buffers; indices are uploaded as they are.
void MeshGpu::Layout::Interleave(const MeshArrays& a, int buffer, std::size_t first, std::size_t count,
                                 std::uint8_t* out) const {
    const std::size_t size = ElementBytes(buffer);
    for (std::size_t v = first; v < first + count; ++v, out += size) {
        if (buffer == Positions) {
            Put(out, a.positions[v]);
            Put(out + sizeof(Vector3), a.normals[v]);
            continue;
        }
        // A mesh without texture coordinates gets zeros, so the attribute always exists at offset
        // 0.
        Put(out, a.uv.empty() ? Vector2(0) : a.uv[v]);
        if (tangentOffset >= 0) Put(out + tangentOffset, a.tangents[v]);
        if (colorOffset >= 0) Put(out + colorOffset, a.colors[v]);
        if (jointsOffset >= 0) {
            Put(out + jointsOffset, a.boneIndices[v]);
            Put(out + weightsOffset, a.boneWeights[v]);
        }
    }
}

// Runs on the upload thread and writes to whatever is bound to the copy-write target, so Run must
// bind the buffer first.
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
    // At least one element, so the loop advances even if an element were larger than the band.
    // Positions fit 10922 to a band: 25000 vertices go up as 10922, 10922 and 3156.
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
    // Bound before the setup, because the attribute pointers and the element buffer are recorded
    // in the vertex array bound at the time.
    state.BindVertexArray(vao_.Name());
    SetupVertexArray(state, positions_.Name());
}

// Does one piece per call: claims a buffer, gives it storage, or uploads about `bytes` of it.
// Returns true once the mesh can be drawn, and from then on at no cost. `arrays` must be the same
// data in every call.
bool MeshGpu::Advance(DeviceCore& core, const MeshArrays& arrays, std::size_t bytes) {
    if (Complete()) return true;
    if (TakeBuffer()) {
        GlState& state = core.state;
        state.EnsureBaseline();
        // Every buffer through the array binding, the host's state saves it; the element one
        // belongs to the vertex array, which is made only at the end.
        state.BindArrayBuffer(buffer_ == Positions    ? positions_.Name()
                              : buffer_ == Attributes ? attributes_.Name()
                                                      : indices_.Name());
        const std::size_t size = layout_.ElementBytes(buffer_), count = layout_.ElementCount(buffer_);
        if (!allocated_) {
            // Storage is a piece of its own, without data, so that its cost does not add to that
            // of an upload.
            GL_CALL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size * count), nullptr, GL_STATIC_DRAW));
            allocated_ = true;
        } else {
            // A budget below one element still uploads one, so every call makes progress. With a
            // stride of 64, a budget of 1 MiB covers 16384 vertices.
            const std::size_t n = std::min(count - written_, std::max<std::size_t>(1, bytes / size));
            const void* data = arrays.indices.data() + written_;
            if (buffer_ != Indices) {
                scratch_.resize(n * size);
                layout_.Interleave(arrays, buffer_, written_, n, scratch_.data());
                data = scratch_.data();
            }
            GL_CALL(glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(written_ * size),
                                    static_cast<GLsizeiptr>(n * size), data));
            written_ += n;
        }
        // An empty buffer is done right after its allocation, as 0 < 0 is false.
        if (written_ < count) return false;
        filledHere_[std::size_t(buffer_)] = true;
        // Back to nothing in hand; the next call claims the next buffer. After the last one the
        // code below completes the mesh in this same call.
        buffer_ = BufferCount;
        allocated_ = false;
        written_ = 0;
    }
    if (!AllFilled()) return false;
    // Jobs still winding down keep the shared block alive through their own references.
    background_.reset();
    scratch_ = {};
    MakeVertexArray(core);
    complete_ = true;
    return true;
}

void MeshGpu::Finish(DeviceCore& core, const MeshArrays& arrays) {
    // The unlimited budget uploads each buffer whole. Without background jobs a mesh with data
    // takes nine calls: claim, allocate and upload for each of the three buffers.
    while (!Advance(core, arrays, std::numeric_limits<std::size_t>::max()))
        if (InBackground()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Records the attribute layout in the vertex array bound by the caller. The position buffer is a
// parameter, so another one of the same 24-byte format can be joined with this mesh's attributes
// and indices.
void MeshGpu::SetupVertexArray(GlState& state, GLuint positions) const {
    const Layout& l = layout_;
    // Each pointer call captures the array buffer bound at that moment, so the two binds here must
    // precede their own attributes.
    state.BindArrayBuffer(positions);
    GL_CALL(glEnableVertexAttribArray(0));
    GL_CALL(glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, Offset(0)));
    GL_CALL(glEnableVertexAttribArray(1));
    GL_CALL(glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, Offset(12)));
    state.BindArrayBuffer(attributes_.Name());
    GL_CALL(glEnableVertexAttribArray(3));
    GL_CALL(glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, l.stride, Offset(0)));
    // A stream the mesh lacks stays disabled, and its shader input then reads a constant value.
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
        // The integer form hands the joint numbers to the shader as integers; the plain call would
        // convert them to floats.
        GL_CALL(glVertexAttribIPointer(5, 4, GL_UNSIGNED_SHORT, l.stride, Offset(l.jointsOffset)));
        GL_CALL(glEnableVertexAttribArray(6));
        GL_CALL(glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, l.stride, Offset(l.weightsOffset)));
    }
    // Called directly, as GlState keeps no value for this target, and last so that the vertex
    // array holds the indices too.
    GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.Name()));
}

} // namespace Engine::Detail
