/*
 * Runs the lip processors against a recording proxy and compares the exact sequence of blend shape
 * writes, not just the final values. One processor maps a volume to cross-fading mouth shapes; two
 * others set a single vowel, and the exclusive one first zeroes the five vowels. The binary also
 * replaces the global allocation operators, so that one test can check that lip updates leave the
 * heap alone, with or without a proxy.
 */
#include "RecordingProxy.h"
#include "Scripts/DorozarIvazAvatar/LipBlendShapeInitializer.h"
#include "Scripts/DorozarIvazAvatar/LipBlendShapeProcessorAsIt.h"
#include "Scripts/DorozarIvazAvatar/LipBlendShapeProcessorExclusive.h"
#include "Scripts/DorozarIvazAvatar/LipSyncProcessorWithVolumeInTheWayOfOrlet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

using DorozarIvazAvatar::ILipBlendShapeProcessor;
using P = Vrm::BlendShapePreset;

// Counts heap allocations of this test binary while a test asks for it.
namespace {
std::atomic<bool> countAllocations{false};
std::atomic<int> allocations{0};
} // namespace

// malloc(0) may return null, which would be mistaken for a full heap, so a size of 0 asks for 1
// byte. The standard library's array and nothrow forms forward here by default, so they are
// counted too.
void* operator new(std::size_t size) {
    if (countAllocations) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc and must go back through free; the sized
// form below is replaced for the same reason.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string Describe(const std::vector<RecordingProxy::Write>& writes) {
    std::string text;
    for (const auto& [preset, value] : writes)
        text += std::string(ToString(preset)) + "=" + std::to_string(value) + " ";
    return text;
}

// The size check comes first and leaves this helper at once, so the loop never indexes past the
// shorter list. The calling test goes on after such a failure.
void ExpectWrites(const std::vector<RecordingProxy::Write>& actual, const std::vector<RecordingProxy::Write>& expected,
                  float tolerance, const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what << ": " << Describe(actual);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << what << ": write " << i << " " << Describe(actual);
        EXPECT_NEAR(actual[i].second, expected[i].second, tolerance) << what << ": write " << i;
    }
}

} // namespace

TEST(VolumeLipSync, CrossFadesOverThreeBandsWithoutClamping) {
    // Below 0.33, O is three times the volume. From there the next shape takes three times the
    // distance from the band's edge and the previous one the rest: 0.5 gives E (0.5 - 0.33) * 3 =
    // 0.51 and O 1 - 0.51 = 0.49. Nothing is limited to 0..1, so 2.0 gives A 4.02 and E -3.02.
    const struct {
        float volume;
        std::vector<RecordingProxy::Write> writes;
    } cases[] = {
        {0.0f, {{P::O, 0.0f}}},
        {0.1f, {{P::O, 0.3f}}},
        {0.2f, {{P::O, 0.6f}}},
        {0.5f, {{P::O, 0.49f}, {P::E, 0.51f}}},
        {0.8f, {{P::E, 0.58f}, {P::A, 0.42f}}},
        {1.0f, {{P::E, -0.02f}, {P::A, 1.02f}}},
        {2.0f, {{P::E, -3.02f}, {P::A, 4.02f}}},
        {-0.5f, {{P::O, -1.5f}}},
        {std::nextafter(0.33f, 0.0f), {{P::O, 0.99f}}},
        {std::nextafter(0.66f, 0.0f), {{P::O, 0.01f}, {P::E, 0.99f}}},
    };
    DorozarIvazAvatar::LipSyncProcessorWithVolumeInTheWayOfOrlet processor;
    for (const auto& c : cases) {
        RecordingProxy proxy;
        processor.SetVRMLipSyncShapeWithNormalizedVolume(&proxy, c.volume);
        ExpectWrites(proxy.writes, c.writes, 1e-5f, "volume " + std::to_string(c.volume));
    }
}

TEST(VolumeLipSync, BandEdgesAreTheSinglePrecisionConstants) {
    // At the float edges the fade factor is exactly 0, which only holds when the edges are
    // the same floats the input is.
    DorozarIvazAvatar::LipSyncProcessorWithVolumeInTheWayOfOrlet processor;
    // The edge itself belongs to the upper band: 0.33 writes O and E, where the float just below
    // it writes O alone at about 0.99.
    RecordingProxy atLow;
    processor.SetVRMLipSyncShapeWithNormalizedVolume(&atLow, 0.33f);
    ExpectWrites(atLow.writes, {{P::O, 1.0f}, {P::E, 0.0f}}, 0.0f, "volume 0.33");
    RecordingProxy atHigh;
    processor.SetVRMLipSyncShapeWithNormalizedVolume(&atHigh, 0.66f);
    ExpectWrites(atHigh.writes, {{P::E, 1.0f}, {P::A, 0.0f}}, 0.0f, "volume 0.66");
}

TEST(VowelLipSync, AsItClampsAndWritesOnlyItsVowel) {
    using Setter = void (ILipBlendShapeProcessor::*)(Vrm::IBlendShapeProxy*, float);
    const std::pair<Setter, P> vowels[] = {
        {&ILipBlendShapeProcessor::SetLipANormalized, P::A}, {&ILipBlendShapeProcessor::SetLipINormalized, P::I},
        {&ILipBlendShapeProcessor::SetLipUNormalized, P::U}, {&ILipBlendShapeProcessor::SetLipENormalized, P::E},
        {&ILipBlendShapeProcessor::SetLipONormalized, P::O},
    };
    // Input and expected output: 1.7 is limited to 1 and -0.3 to 0.
    const std::pair<float, float> values[] = {{0.5f, 0.5f}, {1.7f, 1.0f}, {-0.3f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    DorozarIvazAvatar::LipBlendShapeProcessorAsIt asIt;
    DorozarIvazAvatar::LipBlendShapeProcessorExclusive exclusive;
    for (const auto& [setter, preset] : vowels) {
        for (const auto& [in, out] : values) {
            const std::string what = std::string(ToString(preset)) + " " + std::to_string(in);
            RecordingProxy plain;
            (asIt.*setter)(&plain, in);
            ExpectWrites(plain.writes, {{preset, out}}, 0.0f, "as-it " + what);
            RecordingProxy only;
            (exclusive.*setter)(&only, in);
            // The chosen vowel is written twice, first 0 with the others and then its value, which
            // must come last or the zeroing would wipe it.
            ExpectWrites(only.writes, {{P::A, 0}, {P::I, 0}, {P::U, 0}, {P::E, 0}, {P::O, 0}, {preset, out}}, 0.0f,
                         "exclusive " + what);
        }
    }
}

TEST(VowelLipSync, ExclusiveShowsOnlyTheLastVowel) {
    RecordingProxy asItProxy, exclusiveProxy;
    DorozarIvazAvatar::LipBlendShapeProcessorAsIt asIt;
    DorozarIvazAvatar::LipBlendShapeProcessorExclusive exclusive;
    asIt.SetLipANormalized(&asItProxy, 0.4f);
    asIt.SetLipINormalized(&asItProxy, 0.6f);
    exclusive.SetLipANormalized(&exclusiveProxy, 0.4f);
    exclusive.SetLipINormalized(&exclusiveProxy, 0.6f);
    EXPECT_EQ(asItProxy.GetValue(P::A), 0.4f);
    EXPECT_EQ(asItProxy.GetValue(P::I), 0.6f);
    EXPECT_EQ(exclusiveProxy.GetValue(P::A), 0.0f);
    EXPECT_EQ(exclusiveProxy.GetValue(P::I), 0.6f);
}

TEST(MouthInitializers, ZeroTheFiveVowelsInOrder) {
    const std::vector<RecordingProxy::Write> zeros{{P::A, 0}, {P::I, 0}, {P::U, 0}, {P::E, 0}, {P::O, 0}};
    RecordingProxy a, b;
    DorozarIvazAvatar::LipBlendShapeInitializer::InitializeLipBlendShape(&a);
    DorozarIvazAvatar::LipSyncProcessorWithVolumeInTheWayOfOrlet().InitializeMouthBlendShape(&b);
    ExpectWrites(a.writes, zeros, 0.0f, "initializer");
    ExpectWrites(b.writes, zeros, 0.0f, "volume processor");
}

TEST(LipProcessors, AbsentProxyIsNoFaultAndNothingAllocates) {
    DorozarIvazAvatar::LipBlendShapeProcessorAsIt asIt;
    DorozarIvazAvatar::LipBlendShapeProcessorExclusive exclusive;
    DorozarIvazAvatar::LipSyncProcessorWithVolumeInTheWayOfOrlet volume;
    RecordingProxy proxy;
    // Room for the 55 writes expected below, so that the vector doesn't grow while allocations are
    // counted.
    proxy.writes.reserve(64);
    for (int k = 0; k < 8; ++k) proxy.ImmediatelySetValue(static_cast<P>(k), 0); // map nodes exist up front

    allocations = 0;
    countAllocations = true;
    for (Vrm::IBlendShapeProxy* target :
         {static_cast<Vrm::IBlendShapeProxy*>(nullptr), static_cast<Vrm::IBlendShapeProxy*>(&proxy)}) {
        for (ILipBlendShapeProcessor* p :
             {static_cast<ILipBlendShapeProcessor*>(&asIt), static_cast<ILipBlendShapeProcessor*>(&exclusive)}) {
            p->SetLipANormalized(target, 0.5f);
            p->SetLipINormalized(target, 0.5f);
            p->SetLipUNormalized(target, 0.5f);
            p->SetLipENormalized(target, 0.5f);
            p->SetLipONormalized(target, 0.5f);
        }
        DorozarIvazAvatar::LipBlendShapeInitializer::InitializeLipBlendShape(target);
        volume.InitializeMouthBlendShape(target);
        volume.SetVRMLipSyncShapeWithNormalizedVolume(target, 0.5f);
    }
    // Off before the assertions, which may allocate for their own messages.
    countAllocations = false;
    EXPECT_EQ(allocations.load(), 0);
    // The 8 writes made up front, 5 from as-it, 5 times 6 from exclusive, 5 from each initializer
    // and 2 from the cross-fade at 0.5 make 55, with none from the null round.
    EXPECT_EQ(proxy.writes.size(), 8u + 5u + 5u * 6u + 5u + 5u + 2u);
}
