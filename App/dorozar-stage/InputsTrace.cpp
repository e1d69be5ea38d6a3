/*
 * Collects what the input provider's streams deliver and prints it as one JSON line a frame.
 * Attach subscribes handlers that write into the shared State, and FrameLine turns that State into
 * text and clears the parts that belong to a single frame. Held values stay from frame to frame,
 * while events and the head rotation start afresh. Without a provider no handler is set, and the
 * lines show null inputs, a null head and an empty event list.
 */
#include "InputsTrace.h"

#include "Engine/Core/Runtime.h"
#include "Host/Stage.h"
#include "JsonNumbers.h"
#include "Scripts/Inputs/AvatarNativeMessageEventProvider.h"

#include <nlohmann/json.hpp>

namespace {

// The held values in the order of the line; each with the property that notifies it.
struct HeldValue {
    // key names the value in "inputs", property names it in "events".
    const char* key;
    const char* property;
    // A pointer to the provider's getter, so that one loop in Attach can subscribe to all twelve
    // streams.
    Engine::Observable<float> (Inputs::AvatarNativeMessageEventProvider::*stream)();
};

using P = Inputs::AvatarNativeMessageEventProvider;
// An entry's index here is also its index in State::values, so both arrays must keep the same
// length.
const std::array<HeldValue, 12> heldValues{{
    {"volume", "OnReceiveNormalizedVolume", &P::OnReceiveNormalizedVolume},
    {"A", "OnReceiveBlendShapeANormalized", &P::OnReceiveBlendShapeANormalized},
    {"I", "OnReceiveBlendShapeINormalized", &P::OnReceiveBlendShapeINormalized},
    {"U", "OnReceiveBlendShapeUNormalized", &P::OnReceiveBlendShapeUNormalized},
    {"E", "OnReceiveBlendShapeENormalized", &P::OnReceiveBlendShapeENormalized},
    {"O", "OnReceiveBlendShapeONormalized", &P::OnReceiveBlendShapeONormalized},
    {"BlinkL", "OnReceiveBlendShapeBlinkLNormalized", &P::OnReceiveBlendShapeBlinkLNormalized},
    {"BlinkR", "OnReceiveBlendShapeBlinkRNormalized", &P::OnReceiveBlendShapeBlinkRNormalized},
    {"Joy", "OnReceiveBlendShapeJoyNormalized", &P::OnReceiveBlendShapeJoyNormalized},
    {"Fun", "OnReceiveBlendShapeFunNormalized", &P::OnReceiveBlendShapeFunNormalized},
    {"Sorrow", "OnReceiveBlendShapeSorrowNormalized", &P::OnReceiveBlendShapeSorrowNormalized},
    {"Angry", "OnReceiveBlendShapeAngryNormalized", &P::OnReceiveBlendShapeAngryNormalized},
}};

} // namespace

struct InputsTrace::State {
    bool attached = false;    // a provider was found
    bool subscribing = false; // inside Attach: the subscribe-time calls are not events
    std::array<float, 12> values{};
    std::optional<Engine::Quaternion> head;
    nlohmann::ordered_json events = nlohmann::ordered_json::array();

    void Event(const char* property, nlohmann::ordered_json value) {
        // An entry looks like ["OnReceiveNormalizedVolume",0.5].
        if (!subscribing) events.push_back(nlohmann::ordered_json::array({property, std::move(value)}));
    }
};

InputsTrace::InputsTrace() : state_(std::make_shared<State>()) {}
InputsTrace::~InputsTrace() = default;

void InputsTrace::Attach(Host::Stage& stage) {
    auto* provider = stage.GetRuntime().FindComponent<Inputs::AvatarNativeMessageEventProvider>();
    if (!provider) return;
    // The handlers hold the state weakly: the provider may outlive this trace.
    std::weak_ptr<State> weak = state_;
    state_->attached = true;
    state_->subscribing = true;
    for (std::size_t i = 0; i < heldValues.size(); ++i) {
        const HeldValue& held = heldValues[i];
        (provider->*held.stream)().Subscribe([weak, i, property = held.property](float v) {
            if (auto s = weak.lock()) {
                // Stored even while subscribing, so a value delivered by the Subscribe call itself
                // fills its slot without becoming an event.
                s->values[i] = v;
                s->Event(property, FloatJson(v));
            }
        });
    }
    provider->OnReceiveInitEmote().Subscribe([weak] {
        if (auto s = weak.lock()) s->Event("OnReceiveInitEmote", nullptr);
    });
    provider->OnPlayMotion().Subscribe([weak](DorozarIvazAvatar::Motions m) {
        if (auto s = weak.lock()) s->Event("OnPlayMotion", std::string(ToString(m)));
    });
    provider->OnSetWaitMotion().Subscribe([weak](DorozarIvazAvatar::WaitMotions m) {
        if (auto s = weak.lock()) s->Event("OnSetWaitMotion", std::string(ToString(m)));
    });
    provider->OnReceivePhysicalHeadRotation().Subscribe([weak](const Engine::Quaternion& q) {
        // When several rotations arrive in one frame, the last one wins.
        if (auto s = weak.lock()) s->head = q;
    });
    state_->subscribing = false;
}

std::string InputsTrace::FrameLine(std::int64_t frame) {
    State& s = *state_;
    nlohmann::ordered_json line;
    line["frame"] = frame;
    if (s.attached) {
        nlohmann::ordered_json inputs = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < heldValues.size(); ++i) inputs[heldValues[i].key] = FloatJson(s.values[i]);
        line["inputs"] = std::move(inputs);
    } else {
        line["inputs"] = nullptr;
    }
    line["head"] = s.head ? QuaternionJson(*s.head) : nlohmann::ordered_json(nullptr);
    line["events"] = std::move(s.events);
    // The move leaves events as null, so the array is set again; otherwise a frame without events
    // would print null instead of [].
    s.events = nlohmann::ordered_json::array();
    // Cleared so that a frame without a push shows null rather than an old rotation.
    s.head.reset();
    return line.dump();
}
