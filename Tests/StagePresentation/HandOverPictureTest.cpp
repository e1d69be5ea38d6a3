/*
 * Looks at the finished picture from the host's side: the texture handed over with onUpdateFrame
 * has to hold the camera's pixels, the next frame has to draw correctly whatever GL state the host
 * leaves behind, and a mouth shape has to change pixels around the mouth alone. A host wrapped
 * around the rig's recorder reads the texture inside the call, then upsets the context or throws
 * on request. The fixture loads the sample avatar and lets it run for a while; after that the
 * tests take frames of zero length, so that whole pictures can be compared byte by byte.
 */
#include "StageRig.h"

#include "Engine/Animation/Animator.h"
#include "Engine/Core/Log.h"
#include "Engine/Rendering/Camera.h"
#include "Engine/Rendering/ReadPixels.h"
#include "Engine/Rendering/RenderTexture.h"
#include "Engine/Screen/Screen.h"
#include "Scripts/DorozarIvazAvatar/AvatarComponentProvider.h"
#include "Scripts/MainCameraScript.h"
#include "Vrm/IBlendShapeProxy.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int width = 360, height = 640;
using Picture = std::vector<std::uint8_t>;

// A host that composites the way a real one does: it reads the handed-over texture through a
// framebuffer of its own, and can leave the context's state in a mess afterwards.
class CompositingHost : public Engine::HostInterop {
public:
    // The recorder is only referenced and has to outlive this host.
    explicit CompositingHost(Engine::HostInterop& recorder) : recorder_(recorder) {}
    // The names are 0 until first used, so a host that was never called makes no GL call here.
    ~CompositingHost() override {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (texture_) glDeleteTextures(1, &texture_);
    }

    // The call is recorded before anything else, so the recorder has it even when this host throws
    // afterwards.
    void Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) override {
        recorder_.Invoke(className, method, args);
        if (method != "onUpdateFrame") return;
        const auto texture = static_cast<GLuint>(std::get<std::int32_t>(args[2]));
        if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // Cleared for each frame: a read that fails writes nothing, and the zeros then can't pass
        // for an earlier picture.
        seen.assign(static_cast<std::size_t>(width) * height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, seen.data());
        // Checked while the handed-over texture is still attached, since completeness depends on
        // it.
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Either way the handed-over texture leaves the host's framebuffer: Mess attaches another
        // in its place, the plain path detaches it. The framebuffer itself stays bound in both.
        if (mess) Mess();
        else glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        // Thrown after the mess, so the stage has to cope with the exception and the changed state
        // together.
        if (mess && fail) throw Engine::HostInteropError("the host's onUpdateFrame threw");
    }
    bool HasClass(std::string_view className) override { return recorder_.HasClass(className); }

    bool mess = false;
    bool fail = false; // after messing, throw out of the call
    bool complete = false;
    Picture seen; // bottom row first, as GL reads it

private:
    // Everything a compositor may change and not put back.
    void Mess() {
        // The host's framebuffer stays bound, drawing into a texture of the host's.
        if (!texture_) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // A real 4 by 4 image makes the framebuffer complete: a stage that forgot to bind its own
        // would draw in here without a GL error, and only the pixels would tell.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        for (GLenum unit = 0; unit < 8; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindSampler(unit, 0);
        }
        // Leaves an unusual unit active, so a texture bound without choosing its unit first goes
        // to the wrong place.
        glActiveTexture(GL_TEXTURE5);
        glViewport(0, 0, 7, 7);
        // The scissor limits clears as well as draws, here to 3 by 3 pixels.
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 1, 3, 3);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glDisable(GL_DEPTH_TEST);
        // With depth writes off, clearing the depth buffer has no effect either.
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_NEVER);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT_AND_BACK);
        glFrontFace(GL_CW);
        // Red and blue are no longer written, not even by a clear.
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_NEVER, 0, 0xff);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(50, 50);
        // Affects uploads whose rows are not a multiple of 8 bytes: a row of 270 bytes would be
        // read as 272.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glClearColor(1, 0, 1, 1);
        glDepthRangef(0.5f, 0.6f);
        glEnable(GL_SAMPLE_COVERAGE);
        glSampleCoverage(0.0f, GL_FALSE);
        // Drops every primitive before rasterization, and clears with them.
        glEnable(GL_RASTERIZER_DISCARD);
    }

    Engine::HostInterop& recorder_;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
};

// Pictures of the sample avatar as the host receives them. Frames of zero length hold the
// motion still, so two frames differ only by what the test changed between them.
class HandOverPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(StageRig::SampleAvatar()))
            GTEST_SKIP() << StageRig::SampleAvatar() << " is absent";
        rig = std::make_unique<StageRig>();
        if (!rig->stage.Graphics()) GTEST_SKIP() << "no headless graphics device";
        rig->Screen().SetDisplayResolution(width, height);
        rig->Queue("MainCamera", "InitScreenResolution", R"({"width":360,"height":640})");
        rig->Frames(1);
        ASSERT_EQ(rig->LoadFile(StageRig::SampleAvatar()), "onVrmLoadedFromPath");
        // The eyes stay open: blinking is on the frame clock, which stands still from here.
        rig->Queue("NativeMessageEventProvider", "ReceiveBlendShapeBlinkLNormalized", "0");
        rig->Queue("NativeMessageEventProvider", "ReceiveBlendShapeBlinkRNormalized", "0");
        // One second at the fixed step: the blink messages are delivered and the avatar moves on
        // from its loading pose before the pictures are taken.
        rig->Frames(30);
    }

    // Queued messages are still delivered in a frame of zero length, so a change queued just
    // before shows in the returned picture.
    Picture Still() {
        rig->Frames(1, 0.0f);
        return Engine::ReadPixels(*rig->CameraScript().RenderTarget());
    }
    // Where a world point shows in the picture (column, row from the top).
    std::array<float, 2> PixelOf(const Engine::Vector3& world) {
        auto& camera = *rig->Runtime().Find("MainCamera")->GetComponent<Engine::Camera>();
        Engine::Vector4 clip =
            camera.ProjectionMatrix(float(width) / height) * camera.ViewMatrix() * Engine::Vector4(world, 1);
        // Not clamped, so a point out of view gives a pixel outside the picture. A clip.x / clip.w
        // of 0.5 gives column 270 of 360.
        return {(clip.x / clip.w + 1) / 2 * width, (1 - (clip.y / clip.w + 1) / 2) * height};
    }

    std::unique_ptr<StageRig> rig;
};

TEST_F(HandOverPictureTest, TheHostReadsThePictureThroughTheHandleAndMayMessTheContext) {
    CompositingHost host(rig->bridge);
    rig->stage.SetHostInterop(&host);
    const Picture before = Still();
    ASSERT_TRUE(host.complete) << "the handle names a texture the host can attach";
    // The host saw the picture the camera made, bottom row first.
    std::size_t differing = 0;
    // GL's first row is the bottom one, so row 0 of the host is compared with row 639 of the
    // picture. The count is of bytes, not pixels.
    for (int row = 0; row < height; ++row)
        for (std::size_t i = 0; i < width * 4; ++i)
            differing +=
                host.seen[std::size_t(row) * width * 4 + i] != before[std::size_t(height - 1 - row) * width * 4 + i];
    EXPECT_EQ(differing, 0u);

    // What the next frame must look like: the same avatar over another background.
    auto& camera = *rig->Runtime().Find("MainCamera")->GetComponent<Engine::Camera>();
    const Engine::Vector4 background = camera.BackgroundColor();
    // Another background makes the expected picture differ from the one before it; a frame that
    // drew nothing and left the old pixels would not match.
    camera.SetBackgroundColor({0.9f, 0.6f, 0.1f, 1.0f});
    const Picture expected = Still();
    camera.SetBackgroundColor(background);
    // Shows that the same settings give the same bytes again, which the comparisons below rely on.
    ASSERT_EQ(Still(), before);

    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "the call threw" : "the call returned");
        Engine::LogCapture log;
        host.mess = true;
        host.fail = fail;
        // The host upsets the context at the end of this frame, so its picture is not judged; the
        // next one is. With mess off again, fail has no effect there.
        Still();
        host.mess = false;
        camera.SetBackgroundColor({0.9f, 0.6f, 0.1f, 1.0f});
        const Picture after = Still();
        differing = 0;
        // One step of rounding per channel is allowed.
        for (std::size_t i = 0; i < expected.size(); ++i) differing += std::abs(int(expected[i]) - int(after[i])) > 1;
        EXPECT_EQ(differing, 0u) << "the frame after the host's call draws as it would have";
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u) << "no GL call failed";
        // The host's exception is logged once and does not leave the frame.
        EXPECT_EQ(log.Count(Engine::LogLevel::Exception), fail ? 1u : 0u);
        camera.SetBackgroundColor(background);
        ASSERT_EQ(Still(), before);
    }
    // The local host ends with this scope while the rig lives on, so the stage goes back to the
    // recorder.
    rig->stage.SetHostInterop(&rig->bridge);
}

TEST_F(HandOverPictureTest, TheMouthOpensInThePictureWithA) {
    auto* proxy = rig->Registry().GetVRMBlendShapeProxy();
    ASSERT_NE(proxy, nullptr);
    auto* animator = rig->Registry().GetAvatarAnimator();
    const auto head = PixelOf(animator->GetBoneTransform(Engine::HumanBodyBones::Head)->Position());
    const auto neck = PixelOf(animator->GetBoneTransform(Engine::HumanBodyBones::Neck)->Position());
    // Rows grow downwards, so the neck's row is the larger one. The minimum of 8 keeps the limits
    // below usable when the avatar appears small.
    const float span = std::max(8.0f, neck[1] - head[1]); // neck to head, in pixels

    rig->Queue("NativeMessageEventProvider", "ReceiveBlendShapeANormalized", "0");
    const Picture closed = Still();
    rig->Queue("NativeMessageEventProvider", "ReceiveBlendShapeANormalized", "1");
    const Picture open = Still();
    // The closing message is queued after this check, so the proxy still holds the value of the
    // open picture.
    ASSERT_FLOAT_EQ(proxy->GetValue(Vrm::BlendShapePreset::A), 1.0f);
    rig->Queue("NativeMessageEventProvider", "ReceiveBlendShapeANormalized", "0");
    EXPECT_EQ(Still(), closed) << "closing again gives the same picture";

    int changed = 0, outside = 0;
    // The box starts inside out, so the first changed pixel sets all four sides.
    float top = height, bottom = 0, left = width, right = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (std::size_t(y) * width + std::size_t(x)) * 4;
            int difference = 0;
            for (std::size_t c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(int(open[i + c]) - int(closed[i + c])));
            // The largest colour difference decides: 24 still counts as unchanged, 25 does not.
            if (difference <= 24) continue;
            ++changed;
            top = std::min(top, float(y)), bottom = std::max(bottom, float(y));
            left = std::min(left, float(x)), right = std::max(right, float(x));
            // The face lies above the neck, within a few neck lengths of the head bone.
            if (std::abs(x - head[0]) > 3 * span || y > neck[1] || y < head[1] - 4 * span) ++outside;
        }
    EXPECT_GT(changed, 30) << "a visibly open mouth";
    EXPECT_EQ(outside, 0) << "changed pixels from (" << left << "," << top << ") to (" << right << "," << bottom
                          << "); head at (" << head[0] << "," << head[1] << "), neck at row " << neck[1];
    // Narrower than the face limit above, which allows 3 spans to either side: with the head at
    // row 200 and the neck at 220, the face reaches 60 pixels each way from row 120 to 220, but
    // the changed box has to be less than 60 wide in all.
    EXPECT_LT(right - left, 3 * span) << "only the mouth changed";
}

} // namespace
