// Counts heap allocations to show the spring step allocates nothing per frame. The counting
// operator new serves the whole test program; it only counts while `counting` is set.

#include "SpringRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SPRING_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPRING_SANITIZED 1
#endif
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

#if !defined(SPRING_SANITIZED)
void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

using namespace SpringTests;

TEST(SpringAllocation, AStepAllocatesNothing) {
#if defined(SPRING_SANITIZED)
    GTEST_SKIP() << "the sanitizer owns operator new";
#else
    SpringRig rig({.bones = 6});
    auto& body = rig.runtime.CreateObject("Body", rig.avatar);
    auto& group = body.AddComponent<Vrm::VRMSpringBoneColliderGroup>();
    group.colliders.push_back({{0.0f, 1.3f, -0.1f}, 0.1f});
    group.colliders.push_back({{0.0f, 1.2f, -0.2f}, 0.1f});
    rig.spring->colliderGroups.emplace_back(&group);
    rig.Run(0.5f, 30);

    // The frame loop itself allocates; compare frames with the spring running and stopped.
    auto framesCost = [&] {
        allocations = 0;
        counting = true;
        for (int i = 0; i < 10; ++i) rig.runtime.RunFrame(1.0f / 30);
        counting = false;
        return allocations.load();
    };
    long running = framesCost();
    rig.spring->SetEnabled(false);
    long stopped = framesCost();
    EXPECT_EQ(running, stopped);
#endif
}
