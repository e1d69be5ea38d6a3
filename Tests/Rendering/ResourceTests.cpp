#include "RenderFixture.h"

#include "Engine/Rendering/Texture2D.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace RenderTests {
namespace {

using ResourceTest = RenderTest;

TEST_F(ResourceTest, InconsistentMeshesAreRejectedWithTheReason) {
    struct Case {
        const char* error;
        std::function<void(Mesh&)> breakIt;
    };
    const std::vector<Case> cases = {
        {"index 7 at 8 is out of range (4 vertices)",
         [](Mesh& m) {
             const std::uint32_t bad[] = {0, 1, 7};
             m.AddSubMesh(bad);
         }},
        {"uv has 3 entries for 4 vertices", [](Mesh& m) { m.SetUv(std::vector<Vector2>(3)); }},
        {"bone index 2 of vertex 0 is out of range (1 bind poses)",
         [](Mesh& m) {
             m.SetBoneWeights(std::vector<glm::u16vec4>(4, glm::u16vec4(2, 0, 0, 0)),
                              std::vector<Vector4>(4, Vector4(1, 0, 0, 0)));
             m.SetBindPoses({Matrix4(1.0f)});
         }},
    };
    for (const auto& c : cases) {
        auto mesh = QuadMesh(1, 1);
        c.breakIt(*mesh);
        try {
            mesh->Upload();
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    EXPECT_THROW(QuadMesh(1, 1)->AddBlendShape({"short", std::vector<Vector3>(2), {}}), std::invalid_argument);
    EXPECT_THROW(PixelTexture(2, 2, {0, 0, 0, 0}), std::invalid_argument);
}

TEST_F(ResourceTest, TargetOfAnImpossibleSizeFailsOnceAndDrawsNothing) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1});
    camera.SetTargetTexture(std::make_shared<RenderTexture>(0, 720));
    AddRenderer(QuadMesh(1, 1), Unlit({1, 1, 1, 1}));
    RunFrames(3);
    EXPECT_FALSE(camera.TargetTexture()->IsCreated());
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log->Contains("RenderTexture 0x720: the size is out of range"));
}

TEST_F(ResourceTest, BrokenMeshDrawsNothingAndSaysSoOnce) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 16, 16, {0, 0, 0, 1});
    auto mesh = QuadMesh(1, 1);
    mesh->SetColors(std::vector<Vector4>(1));
    AddRenderer(mesh, Unlit({1, 1, 1, 1}));
    RunFrames(3);
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {0, 0, 0, 255}));
    EXPECT_EQ(log->Count(LogLevel::Error), 1u);
    mesh->SetColors({});
    RunFrames();
    EXPECT_TRUE(Near(Read(camera).AtFraction(0.5f, 0.5f), {255, 255, 255, 255}));
}

// A grid of n x n vertices over a w x w square, with a UV per vertex and two triangles a cell.
std::shared_ptr<Mesh> GridMesh(int n, float w) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> positions;
    std::vector<Vector2> uv;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = float(x) / float(n - 1), fy = float(y) / float(n - 1);
            positions.push_back({(fx - 0.5f) * w, (fy - 0.5f) * w, 0});
            uv.push_back({fx, 1 - fy});
        }
    mesh->SetPositions(positions);
    mesh->SetUv(uv);
    std::vector<std::uint32_t> indices;
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const auto at = [&](int dx, int dy) { return std::uint32_t((y + dy) * n + x + dx); };
            for (std::uint32_t i : {at(0, 0), at(1, 0), at(1, 1), at(0, 0), at(1, 1), at(0, 1)}) indices.push_back(i);
        }
    mesh->AddSubMesh(indices);
    mesh->RecalculateNormals();
    return mesh;
}

TEST_F(ResourceTest, AMeshUploadedInPartsDrawsAsOneUploadedWhole) {
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 32, 32, {0, 0, 0, 1});
    auto material = Unlit({1, 1, 1, 1});
    material->SetTexture("_MainTex",
                         PixelTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255}));
    auto whole = GridMesh(24, 1.5f);
    MeshRenderer& renderer = AddRenderer(whole, material);
    RunFrames();
    const Picture expected = Read(camera);

    // Parts of a few vertices, each buffer's storage a part of its own.
    auto parted = GridMesh(24, 1.5f);
    int parts = 0, storages = 0;
    for (bool done = false; !done; ++parts) {
        if (parted->NextUploadStorage() > 0) ++storages;
        done = parted->UploadPart(100);
        EXPECT_EQ(parted->IsUploaded(), done);
    }
    EXPECT_EQ(storages, 3);
    EXPECT_GT(parts, 100);
    renderer.SetMesh(parted);
    RunFrames();
    EXPECT_EQ(Read(camera).rgba, expected.rgba);

    // A draw completes a partial upload; a change in the middle of one starts it again.
    auto partial = GridMesh(24, 1.5f);
    for (int i = 0; i < 10; ++i) partial->UploadPart(100);
    partial->SetPositions(std::vector<Vector3>(partial->Positions()));
    partial->UploadPart(100);
    renderer.SetMesh(partial);
    RunFrames();
    EXPECT_TRUE(partial->IsUploaded());
    EXPECT_EQ(Read(camera).rgba, expected.rgba);
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

// A grid with every vertex attribute, so that each has its place in the interleaved buffers.
std::shared_ptr<Mesh> FullGridMesh(int n, float w) {
    auto mesh = GridMesh(n, w);
    const std::size_t count = mesh->VertexCount();
    mesh->RecalculateTangents();
    mesh->SetColors(std::vector<Vector4>(count, Vector4(1)));
    mesh->SetBoneWeights(std::vector<glm::u16vec4>(count, glm::u16vec4(0)),
                         std::vector<Vector4>(count, Vector4(1, 0, 0, 0)));
    mesh->SetBindPoses({Matrix4(1.0f)});
    return mesh;
}

// Goes on (bounded) with a background upload until it is complete, as a build does a frame at a
// time: this thread takes the buffers the upload thread has not begun soon.
bool AwaitUploaded(Mesh& mesh) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!mesh.UploadPart(std::size_t(1) << 20) && std::chrono::steady_clock::now() < until)
        if (mesh.UploadsInBackground()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return mesh.IsUploaded();
}

// Large textures written in the background: several rounds of work for every upload thread, so
// that none is free when a mesh's jobs are taken back soon after.
std::vector<std::shared_ptr<Texture2D>> BusyUploadThreads() {
    TextureOptions options;
    options.mipmaps = false;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(2048) * 2048 * 4, 128);
    const std::span<const std::uint8_t> levels[] = {*pixels};
    std::vector<std::shared_ptr<Texture2D>> busy;
    for (int i = 0; i < 12; ++i) busy.push_back(Texture2D::MakeInBackground(2048, 2048, options, levels, pixels));
    return busy;
}

TEST_F(ResourceTest, AMeshUploadedOnTheUploadThreadDrawsAsOneUploadedHere) {
    if (!Texture2D::UploadsInBackground()) GTEST_SKIP() << "this device has no upload thread";
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 32, 32, {0, 0, 0, 1});
    auto material = Unlit({1, 1, 1, 1});
    material->SetTexture("_MainTex",
                         PixelTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255}));
    auto here = FullGridMesh(24, 1.5f);
    here->Upload();
    MeshRenderer& renderer = AddRenderer(here, material);
    RunFrames();
    const Picture expected = Read(camera);

    auto background = FullGridMesh(24, 1.5f);
    ASSERT_TRUE(background->UploadInBackground());
    EXPECT_EQ(background->NextUploadStorage(), 0u);
    ASSERT_TRUE(AwaitUploaded(*background));
    EXPECT_FALSE(background->UploadsInBackground());
    renderer.SetMesh(background);
    RunFrames();
    EXPECT_EQ(Read(camera).rgba, expected.rgba);

    // A draw waits for a background upload.
    auto drawnAtOnce = FullGridMesh(24, 1.5f);
    ASSERT_TRUE(drawnAtOnce->UploadInBackground());
    renderer.SetMesh(drawnAtOnce);
    RunFrames();
    EXPECT_TRUE(drawnAtOnce->IsUploaded());
    EXPECT_EQ(Read(camera).rgba, expected.rgba);

    // While the upload thread is busy with other work, this thread takes back the buffers it has
    // not begun and writes them in parts.
    {
        const std::vector<std::shared_ptr<Texture2D>> busy = BusyUploadThreads();
        auto shared = FullGridMesh(24, 1.5f);
        ASSERT_TRUE(shared->UploadInBackground());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(shared->UploadsInBackground());
        EXPECT_FALSE(shared->UploadPart(std::size_t(1) << 20)); // takes one back
        EXPECT_GT(shared->NextUploadStorage(), 0u);
        ASSERT_TRUE(AwaitUploaded(*shared));
        renderer.SetMesh(shared);
        RunFrames();
        EXPECT_EQ(Read(camera).rgba, expected.rgba);
        for (auto& t : busy) t->Destroy();
    }

    // A change while the upload thread reads the arrays goes to a copy and uploads again.
    const std::vector<Vector2> corner(here->VertexCount(), Vector2(0.25f, 0.25f));
    here->SetUv(corner);
    renderer.SetMesh(here);
    RunFrames();
    const Picture changedExpected = Read(camera);
    ASSERT_NE(changedExpected.rgba, expected.rgba);
    auto changed = FullGridMesh(24, 1.5f);
    ASSERT_TRUE(changed->UploadInBackground());
    changed->SetUv(corner);
    EXPECT_FALSE(changed->UploadsInBackground());
    renderer.SetMesh(changed);
    RunFrames();
    EXPECT_EQ(Read(camera).rgba, changedExpected.rgba);

    // Arrays the checks refuse throw before anything goes to the thread.
    auto broken = FullGridMesh(4, 1);
    broken->SetUv(std::vector<Vector2>(3));
    EXPECT_THROW(broken->UploadInBackground(), std::invalid_argument);
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

TEST_F(ResourceTest, MeshesFreedWhileTheUploadThreadFillsThemAreFreedAtOnce) {
    if (!Texture2D::UploadsInBackground()) GTEST_SKIP() << "this device has no upload thread";
    const std::size_t before = device->LiveObjects();
    // Large enough that the thread is still at the first ones when the last are freed.
    std::vector<std::shared_ptr<Mesh>> meshes;
    for (int i = 0; i < 6; ++i) meshes.push_back(FullGridMesh(300, 1));
    for (auto& m : meshes) ASSERT_TRUE(m->UploadInBackground());
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Buffer), before + 3 * meshes.size());
    // Some freed whole at once, some left for a destructor elsewhere, as a superseded build does.
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (i % 2 == 0) meshes[i]->Destroy();
        else meshes[i]->DestroyGpu();
    }
    EXPECT_EQ(device->LiveObjects(), before);
    std::thread([dropped = std::move(meshes)]() mutable { dropped.clear(); }).join();

    // Held behind other work: jobs not begun, and a buffer this thread took back half written.
    {
        const std::vector<std::shared_ptr<Texture2D>> busy = BusyUploadThreads();
        auto held = FullGridMesh(300, 1);
        ASSERT_TRUE(held->UploadInBackground());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int part = 0; part < 3; ++part) EXPECT_FALSE(held->UploadPart(1000));
        held->Destroy();
        EXPECT_TRUE(held->Positions().empty());
        for (auto& t : busy) t->Destroy();
        EXPECT_EQ(device->LiveObjects(), before);
    }

    // The thread goes on with later work.
    auto later = FullGridMesh(300, 1);
    ASSERT_TRUE(later->UploadInBackground());
    EXPECT_TRUE(AwaitUploaded(*later));
    later->Destroy();

    // A device shut down with fills pending drops them.
    {
        auto second = GraphicsDevice::CreateHeadless();
        std::vector<std::shared_ptr<Mesh>> pending;
        for (int i = 0; i < 3; ++i) {
            pending.push_back(FullGridMesh(300, 1));
            ASSERT_TRUE(pending.back()->UploadInBackground());
        }
        for (auto& m : pending) m->DestroyGpu();
        EXPECT_EQ(second->LiveObjects(), 0u);
    }
    device->MakeCurrent();
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

// Waits (bounded) for a texture the upload thread writes.
bool AwaitReady(const Texture2D& texture) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!texture.IsReady() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return texture.IsReady();
}

TEST_F(ResourceTest, TexturesWrittenOnTheUploadThreadDrawAsOnesWrittenAtOnce) {
    if (!Texture2D::UploadsInBackground()) GTEST_SKIP() << "this device has no upload thread";
    Camera& camera = AddCamera({0, 0, -2}, {0, 0, 1}, 32, 32, {0, 0, 0, 1});
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    auto material = Unlit({1, 1, 1, 1});
    material->SetTexture("_MainTex", PixelTexture(2, 2, pixels));
    MeshRenderer& renderer = AddRenderer(QuadMesh(1.5f, 1.5f), material);
    RunFrames();
    const Picture expected = Read(camera);

    TextureOptions options;
    options.mipmaps = false;
    options.filter = FilterMode::Point;
    options.wrap = TextureWrapMode::Clamp;
    auto owner = std::make_shared<std::vector<std::uint8_t>>(pixels);
    const std::span<const std::uint8_t> levels[] = {*owner};
    auto background = Texture2D::MakeInBackground(2, 2, options, levels, owner);
    owner.reset(); // the texture keeps its pixels until written
    ASSERT_TRUE(AwaitReady(*background));
    EXPECT_NE(background->GlName(), 0u);
    auto drawn = Unlit({1, 1, 1, 1});
    drawn->SetTexture("_MainTex", background);
    renderer.SetMaterial(drawn);
    RunFrames();
    EXPECT_EQ(Read(camera).rgba, expected.rgba);

    // Every level is given: a chain too short is refused.
    options.mipmaps = true;
    EXPECT_THROW(Texture2D::MakeInBackground(2, 2, options, levels, nullptr), std::invalid_argument);

    // Made ahead: storage first, the pixels given later.
    auto ahead = Texture2D::MakeAhead(2, 2, options);
    EXPECT_FALSE(ahead->IsReady());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ahead->IsAllocated() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(ahead->IsAllocated());
    // Its storage binds before the pixels come (a build's first draws off screen use it).
    EXPECT_NE(ahead->GlName(), 0u);
    EXPECT_FALSE(ahead->IsReady());

    // Level 0 first, then the smaller ones, each part kept alive by its owner until written.
    owner = std::make_shared<std::vector<std::uint8_t>>(pixels);
    const std::vector<std::uint8_t> small(4, 128);
    const std::span<const std::uint8_t> top[] = {*owner};
    const std::span<const std::uint8_t> rest[] = {small};
    EXPECT_THROW(ahead->Fill(1, rest, nullptr), std::logic_error);
    const std::span<const std::uint8_t> tooFew[] = {std::span(*owner).first(8)};
    EXPECT_THROW(ahead->Fill(0, tooFew, nullptr), std::invalid_argument);
    ahead->Fill(0, top, owner);
    owner.reset();
    EXPECT_THROW(ahead->Fill(0, top, nullptr), std::logic_error);
    EXPECT_FALSE(ahead->IsReady());
    ahead->Fill(1, rest, nullptr);
    ASSERT_TRUE(AwaitReady(*ahead));
    drawn = Unlit({1, 1, 1, 1});
    drawn->SetTexture("_MainTex", ahead);
    renderer.SetMaterial(drawn);
    RunFrames();
    EXPECT_EQ(Read(camera).rgba, expected.rgba);

    // Only a texture made ahead is filled later; one freed before its pixels takes them quietly.
    EXPECT_THROW(PixelTexture(2, 2, pixels)->Fill(0, top, nullptr), std::logic_error);
    const std::size_t before = device->LiveObjects(GlObjectKind::Texture);
    auto freed = Texture2D::MakeAhead(1024, 1024, options);
    freed->Destroy();
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Texture), before);
    EXPECT_EQ(freed->GlName(), 0u);
    EXPECT_TRUE(freed->IsReady());
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

TEST_F(ResourceTest, TexturesFreedWhileTheUploadThreadWritesThemAreFreedAtOnce) {
    if (!Texture2D::UploadsInBackground()) GTEST_SKIP() << "this device has no upload thread";
    const std::size_t before = device->LiveObjects(GlObjectKind::Texture);
    TextureOptions options;
    options.mipmaps = false;
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(1024) * 1024 * 4, 128);
    const std::span<const std::uint8_t> levels[] = {*pixels};
    std::vector<std::shared_ptr<Texture2D>> textures;
    for (int i = 0; i < 6; ++i) textures.push_back(Texture2D::MakeInBackground(1024, 1024, options, levels, pixels));
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Texture), before + 6);
    // Some not begun, one perhaps being written, some perhaps done.
    for (auto& t : textures) t->Destroy();
    EXPECT_EQ(device->LiveObjects(GlObjectKind::Texture), before);
    for (auto& t : textures) EXPECT_EQ(t->GlName(), 0u);

    // The thread goes on with later work.
    auto later = Texture2D::MakeInBackground(1024, 1024, options, levels, pixels);
    EXPECT_TRUE(AwaitReady(*later));
    later->Destroy();

    // A device shut down with writes pending drops them.
    {
        auto second = GraphicsDevice::CreateHeadless();
        for (int i = 0; i < 3; ++i) Texture2D::MakeInBackground(1024, 1024, options, levels, pixels)->Destroy();
        EXPECT_EQ(second->LiveObjects(), 0u);
    }
    device->MakeCurrent();
    EXPECT_EQ(log->Count(LogLevel::Error), 0u);
}

TEST(MaterialTest, VrmPropertyNamesReachTheParameters) {
    Material m;
    EXPECT_TRUE(m.SetColor("_Color", {0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_TRUE(m.SetColor("_ShadeColor", {1, 0, 0, 1}));
    EXPECT_TRUE(m.SetColor("_EmissionColor", {0, 1, 0, 1}));
    EXPECT_TRUE(m.SetColor("_RimColor", {0, 0, 1, 1}));
    EXPECT_TRUE(m.SetFloat("_Cutoff", 0.25f));
    EXPECT_FALSE(m.SetColor("_NoSuchColor", {1, 1, 1, 1}));
    EXPECT_FALSE(m.SetFloat("_BlendMode", 9));
    EXPECT_EQ(m.Get(MaterialProperty::Color), Vector4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(m.GetFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(m.GetColor("_RimColor"), Vector4(0, 0, 1, 1));
    EXPECT_EQ(m.GetColor("_NoSuchColor"), Vector4(0));

    EXPECT_EQ(m.RenderQueue(), 2000);
    EXPECT_TRUE(m.SetFloat("_BlendMode", 2));
    EXPECT_EQ(m.GetBlendMode(), BlendMode::Transparent);
    EXPECT_EQ(m.RenderQueue(), 3000);
    m.SetRenderQueue(2960);
    EXPECT_EQ(m.RenderQueue(), 2960);
    EXPECT_TRUE(m.SetFloat("_CullMode", 0));
    EXPECT_EQ(m.GetCullMode(), CullMode::Off);

    // The horizontal and vertical halves of the texture transform move separately.
    m.SetVector("_MainTex_ST", {1, 1, 0, 0});
    m.SetVector("_MainTex_ST_S", {2, 9, 0.5f, 9});
    EXPECT_EQ(m.GetVector("_MainTex_ST"), Vector4(2, 1, 0.5f, 0));
    m.SetVector("_MainTex_ST_T", {9, 3, 9, 0.25f});
    EXPECT_EQ(m.GetVector("_MainTex_ST"), Vector4(2, 3, 0.5f, 0.25f));
}

} // namespace
} // namespace RenderTests
