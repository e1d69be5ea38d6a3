/*
 * Reads a JSON clip into tracks of time-sorted keys and samples those tracks into a HumanoidPose.
 * Load and Parse hand the document to ParseDocument, which creates the clip, has ParseKey add keys
 * through the Add methods, and calls ApplyBase last, when it is known which tracks are still
 * empty. Errors gain context on their way out: the key index first, then the file or label. Sample
 * brings the time into range and then runs the bone, grounding and hips tracks through the same
 * Locate and Shape steps.
 */
#include "Engine/Animation/HumanoidClip.h"

#include "Engine/Animation/AnimationAssetError.h"
#include "Engine/Animation/AssetFile.h"
#include "Engine/Json/JsonValue.h"
#include "Engine/Math/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// `from` and `to` are key indices and `u` is the share before easing. Equal indices mean that
// key's value is held.
struct Segment {
    std::size_t from, to;
    float u;
};

// The pair of keys around t and the share of the way between them. Looping tracks wrap from
// their last key to their first across the clip's end.
template <class Key> Segment Locate(const std::vector<Key>& keys, float t, float duration, bool loop) {
    // Callers must pass a track with at least one key: on an empty one size() - 1 would wrap round
    // to a huge index.
    const std::size_t last = keys.size() - 1;
    if (last == 0) return {0, 0, 0};
    // The gap across the clip's end runs from the last key to the first key of the next round.
    // With duration 2 and keys at 0.5 and 1.5 it is 1 long: t = 1.75 gives u = 0.25, and t = 0.25
    // gives 0.75. Keys at both 0 and the duration leave no gap, so the last key is held rather
    // than dividing by zero.
    auto wrapped = [&](float sinceLast) {
        float span = keys[0].time + duration - keys[last].time;
        return Segment{last, 0, span > 0 ? sinceLast / span : 0.0f};
    };
    if (t < keys[0].time) return loop ? wrapped(t + duration - keys[last].time) : Segment{0, 0, 0};
    if (t >= keys[last].time) return loop ? wrapped(t - keys[last].time) : Segment{last, last, 0};
    // The two checks above ensure that some key is later than t and that it is not the first, so
    // `to - 1` is a valid index. A t exactly on a key starts the segment there with u = 0.
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    std::size_t to = static_cast<std::size_t>(next - keys.begin());
    std::size_t from = to - 1;
    float span = keys[to].time - keys[from].time;
    return {from, to, span > 0 ? (t - keys[from].time) / span : 0.0f};
}

float Shape(float u, HumanoidClip::Interpolation interpolation) {
    u = Math::Clamp01(u);
    // The eased curve has zero slope at both ends, so motion comes to rest at every key: 0.25
    // becomes 0.15625, while 0.5 stays 0.5.
    return interpolation == HumanoidClip::Interpolation::Ease ? u * u * (3 - 2 * u) : u;
}

// A key whose time is already taken goes after the ones present. Two keys at one time therefore
// make a step: Locate leads up to the first added and continues from the last.
template <class Key> void InsertSorted(std::vector<Key>& keys, Key key) {
    auto at = std::upper_bound(keys.begin(), keys.end(), key.time, [](float v, const Key& k) { return v < k.time; });
    keys.insert(at, key);
}

std::vector<float> Numbers(const JsonValue& array, std::string_view what) {
    if (!array.IsArray()) throw AnimationAssetError(std::string(what) + " must be an array of numbers");
    std::vector<float> out;
    for (std::size_t i = 0; i < array.Size(); ++i) {
        JsonValue v = array.At(i);
        if (!v.IsNumber()) throw AnimationAssetError(std::string(what) + " must be an array of numbers");
        float f = v.AsFloat();
        // An infinity or NaN let into a track would spread through every interpolation that
        // touches its key.
        if (!std::isfinite(f)) throw AnimationAssetError(std::string(what) + " has a number out of range");
        out.push_back(f);
    }
    return out;
}

Quaternion BoneValue(const JsonValue& value, std::string_view bone) {
    std::string what = "bone \"" + std::string(bone) + "\"";
    std::vector<float> n = Numbers(value, what);
    if (n.size() == 3) return Math::FromEuler({n[0], n[1], n[2]});
    if (n.size() == 4) {
        Quaternion q = Quat(n[0], n[1], n[2], n[3]);
        // The negated comparison refuses NaN too. Any other length is accepted and normalized, so
        // [0, 0, 0, 2] becomes the identity.
        if (!(Math::Dot(q, q) > 1e-12f)) throw AnimationAssetError(what + " is the zero quaternion");
        return Math::Normalize(q);
    }
    throw AnimationAssetError(what + " needs 3 Euler angles or 4 quaternion components");
}

void ParseKey(HumanoidClip& clip, const JsonValue& key, std::size_t index) {
    std::string where = "key " + std::to_string(index);
    if (!key.IsObject()) throw AnimationAssetError(where + " is not an object");
    auto time = key.Get("time");
    if (!time || !time->IsNumber()) throw AnimationAssetError(where + " has no \"time\"");
    float t = time->AsFloat();
    // Both ends are allowed, and the negated form also refuses NaN. Later code relies on this
    // range when it computes the wrap-around gap.
    if (!(t >= 0 && t <= clip.Duration())) throw AnimationAssetError(where + ": time is outside 0..duration");
    // The checks inside do not know which key they work on, so the index is put in front here, as
    // in: key 3: unknown bone "tail".
    try {
        if (auto bones = key.Get("bones")) {
            if (!bones->IsObject()) throw AnimationAssetError("\"bones\" must be an object");
            for (const std::string& name : bones->Keys()) {
                auto bone = HumanBodyBonesFromName(name);
                if (!bone) throw AnimationAssetError("unknown bone \"" + name + "\"");
                clip.AddRotationKey(*bone, t, BoneValue(*bones->Get(name), name));
            }
        }
        if (auto grounding = key.Get("grounding")) {
            if (!grounding->IsNumber() || !(grounding->AsFloat() >= 0 && grounding->AsFloat() <= 1))
                throw AnimationAssetError("\"grounding\" must be a number in 0..1");
            clip.AddGroundingKey(t, grounding->AsFloat());
        }
        if (auto hips = key.Get("hips")) {
            std::vector<float> n = Numbers(*hips, "\"hips\"");
            if (n.size() != 3) throw AnimationAssetError("\"hips\" needs 3 numbers");
            clip.AddHipsKey(t, {n[0], n[1], n[2]});
        }
    } catch (const AnimationAssetError& e) {
        throw AnimationAssetError(where + ": " + e.what());
    }
}

// Declared ahead because ApplyBase and ParseDocument call each other.
std::shared_ptr<HumanoidClip> ParseDocument(const JsonValue& doc, std::string name, const std::filesystem::path& dir);

// Bones the clip does not key take the whole track of its base clip (shared hand shapes).
void ApplyBase(HumanoidClip& clip, const JsonValue& doc, const std::filesystem::path& dir) {
    auto base = doc.Get("base");
    if (!base) return;
    if (!base->IsString()) throw AnimationAssetError("\"base\" must name a clip file");
    std::filesystem::path file = dir / base->AsString();
    JsonValue baseDoc;
    try {
        baseDoc = JsonValue::Parse(ReadAssetFile(file));
    } catch (const JsonError& e) {
        throw AnimationAssetError(file.string() + ": " + e.what());
    }
    // Limits the recursion to one level: the ParseDocument call below reaches ApplyBase again,
    // which finds no "base" and returns. A clip that names itself is refused here as well.
    if (baseDoc.Get("base")) throw AnimationAssetError(file.string() + ": a base clip cannot have a base itself");
    std::shared_ptr<HumanoidClip> from;
    try {
        from = ParseDocument(baseDoc, file.string(), dir);
    } catch (const AnimationAssetError& e) {
        throw AnimationAssetError(file.string() + ": " + e.what());
    }
    // Just bone rotations are taken over. The base's hips and grounding keys, loop flag and
    // interpolation mode have no effect on this clip.
    for (std::size_t i = 0; i < HumanBoneCount; ++i) {
        auto bone = static_cast<HumanBodyBones>(i);
        // A single key of its own keeps the base out of that bone's track.
        if (!clip.Track(bone).empty()) continue;
        // Keys beyond this clip's end move onto it, which keeps times within 0..duration: for a
        // clip of 1 second, base keys at 0.5 and 2 land at 0.5 and 1.
        for (const auto& key : from->Track(bone))
            clip.AddRotationKey(bone, std::min(key.time, clip.Duration()), key.value);
    }
}

std::shared_ptr<HumanoidClip> ParseDocument(const JsonValue& doc, std::string name, const std::filesystem::path& dir) {
    if (!doc.IsObject()) throw AnimationAssetError("the clip is not a JSON object");
    auto duration = doc.Get("duration");
    if (!duration || !duration->IsNumber() || !(duration->AsFloat() > 0))
        throw AnimationAssetError("\"duration\" must be a positive number of seconds");
    // A missing or null entry gives the fallback; any other value that is not a boolean is an
    // error.
    auto flag = [&](std::string_view key, bool fallback) {
        auto v = doc.Get(key);
        if (!v || v->IsNull()) return fallback;
        if (!v->IsBool()) throw AnimationAssetError("\"" + std::string(key) + "\" must be true or false");
        return v->AsBool();
    };
    // The clip must exist with its duration before the keys are read, since ParseKey checks their
    // times against it.
    auto clip = std::make_shared<HumanoidClip>(std::move(name), duration->AsFloat(), flag("loop", false));
    clip->SetGrounded(flag("grounded", true));
    if (auto interpolation = doc.Get("interpolation")) {
        std::string mode = interpolation->IsString() ? interpolation->AsString() : "";
        if (mode == "linear") clip->SetInterpolation(HumanoidClip::Interpolation::Linear);
        else if (mode == "ease") clip->SetInterpolation(HumanoidClip::Interpolation::Ease);
        else throw AnimationAssetError("\"interpolation\" must be \"linear\" or \"ease\"");
    }
    auto keys = doc.Get("keys");
    if (!keys || !keys->IsArray() || keys->Size() == 0) throw AnimationAssetError("\"keys\" must be a non-empty array");
    for (std::size_t i = 0; i < keys->Size(); ++i) ParseKey(*clip, keys->At(i), i);
    ApplyBase(*clip, doc, dir);
    return clip;
}

} // namespace

HumanoidClip::HumanoidClip(std::string name, float duration, bool loop)
    : name_(std::move(name)), duration_(duration > 0 ? duration : 0.0f), loop_(loop) {}

std::shared_ptr<const HumanoidClip> HumanoidClip::Load(const std::filesystem::path& file) {
    std::string text = ReadAssetFile(file);
    try {
        // Taking the stem twice strips two extensions, so "walk.clip.json" is named "walk". The
        // parent folder is where a "base" is looked up.
        return ParseDocument(JsonValue::Parse(text), file.stem().stem().string(), file.parent_path());
    } catch (const JsonError& e) {
        throw AnimationAssetError(file.string() + ": " + e.what());
    } catch (const AnimationAssetError& e) {
        throw AnimationAssetError(file.string() + ": " + e.what());
    }
}

std::shared_ptr<const HumanoidClip> HumanoidClip::Parse(std::string_view json, std::string name) {
    // Copied first because `name` is moved away below and the handlers still need it.
    std::string label = name;
    try {
        return ParseDocument(JsonValue::Parse(json), std::move(name), std::filesystem::current_path());
    } catch (const JsonError& e) {
        throw AnimationAssetError(label + ": " + e.what());
    } catch (const AnimationAssetError& e) {
        throw AnimationAssetError(label + ": " + e.what());
    }
}

void HumanoidClip::AddRotationKey(HumanBodyBones bone, float time, const Quaternion& rotation) {
    auto index = static_cast<std::size_t>(bone);
    // LastBone and values beyond it are ignored.
    if (index >= HumanBoneCount) return;
    auto& keys = tracks_[index];
    InsertSorted(keys, RotationKey{time, Math::Normalize(rotation)});
    auto& arcs = arcs_[index];
    // An insertion shifts the later keys and changes its neighbours' arcs, so the whole track's
    // arcs are rebuilt. The modulo closes the ring: keys A, B, C give arcs A-B, B-C and C-A.
    arcs.resize(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
        arcs[k] = Math::MakeSlerpArc(keys[k].value, keys[(k + 1) % keys.size()].value);
}

void HumanoidClip::AddHipsKey(float time, const Vector3& offset) { InsertSorted(hips_, PositionKey{time, offset}); }

void HumanoidClip::AddGroundingKey(float time, float grounding) {
    InsertSorted(grounding_, ScalarKey{time, Math::Clamp01(grounding)});
}

HumanoidPose HumanoidClip::Sample(float time, bool loop) const {
    // fmod of an infinity is NaN, and clamp would let a NaN through.
    if (!std::isfinite(time)) time = 0;
    if (loop && duration_ > 0) {
        // fmod keeps the sign of the time: with duration 1, -0.25 stays -0.25 and the next line
        // makes it 0.75. A zero duration takes the other branch, as fmod by zero gives NaN.
        time = std::fmod(time, duration_);
        if (time < 0) time += duration_;
    } else {
        time = std::clamp(time, 0.0f, duration_);
    }
    HumanoidPose pose;
    pose.grounding = grounded_ ? 1.0f : 0.0f;
    for (std::size_t i = 0; i < HumanBoneCount; ++i) {
        const auto& keys = tracks_[i];
        // A bone without keys keeps the identity and is not marked animated, so an overlay leaves
        // it alone.
        if (keys.empty()) continue;
        Segment s = Locate(keys, time, duration_, loop);
        // Arc `from` fits the pair Locate returns, since `to` is the following key, or the first
        // one after the last.
        pose.rotations[i] =
            s.from == s.to ? keys[s.from].value : Math::Slerp(arcs_[i][s.from], Shape(s.u, interpolation_));
        pose.animated.set(i);
    }
    if (!grounding_.empty()) {
        Segment s = Locate(grounding_, time, duration_, loop);
        float u = Shape(s.u, interpolation_);
        pose.grounding = grounding_[s.from].value + (grounding_[s.to].value - grounding_[s.from].value) * u;
    }
    if (!hips_.empty()) {
        Segment s = Locate(hips_, time, duration_, loop);
        float u = Shape(s.u, interpolation_);
        pose.hipsOffset = hips_[s.from].value + (hips_[s.to].value - hips_[s.from].value) * u;
        // Marks the hips even if they have no rotation keys, because HumanoidPose::Overlay passes
        // on the offset and grounding only with this bit set.
        pose.animated.set(static_cast<std::size_t>(HumanBodyBones::Hips));
    }
    return pose;
}

} // namespace Engine
