// Reads controller assets into AnimatorController (the file form is described in its header).
#include "Engine/Animation/AnimationAssetError.h"
#include "Engine/Animation/AnimatorController.h"
#include "Engine/Animation/AssetFile.h"
#include "Engine/Animation/StateMachineBehaviourRegistry.h"
#include "Engine/Core/Log.h"
#include "Engine/Json/JsonValue.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Engine {

namespace {

using Controller = AnimatorController;

// Builds one controller from one parsed document, resolving names to indices on the way. The order
// matters: parameters come before layers because conditions look them up by name, and within a
// layer states come before transitions for the same reason. Errors are thrown as
// AnimationAssetError, and each enclosing level adds its own name in front of the message.
class Reader {
public:
    Reader(std::filesystem::path clipsDir, const StateMachineBehaviourRegistry& registry)
        : clipsDir_(std::move(clipsDir)), registry_(registry) {}

    std::shared_ptr<const Controller> Read(const JsonValue& doc) {
        if (!doc.IsObject()) throw AnimationAssetError("the controller is not a JSON object");
        std::vector<Controller::Parameter> parameters;
        // A missing list is allowed and leaves a controller without parameters; a condition would
        // then fail to resolve its parameter name.
        if (auto list = doc.Get("parameters")) {
            for (std::size_t i = 0; i < Array(*list, "\"parameters\"").Size(); ++i)
                parameters.push_back(ReadParameter(list->At(i)));
        }
        // Lends the local vector to ReadCondition, so this has to be set before the first
        // ReadLayer call and is of use only while Read runs.
        parameters_ = &parameters;
        std::vector<Controller::Layer> layers;
        auto list = doc.Get("layers");
        if (!list) throw AnimationAssetError("\"layers\" is missing");
        for (std::size_t i = 0; i < Array(*list, "\"layers\"").Size(); ++i) layers.push_back(ReadLayer(list->At(i)));
        // The vector behind parameters_ is moved away here, so no condition may be read after this
        // point. The constructor then rejects what was not checked on the way, such as an empty
        // layer list or duplicate names.
        return std::make_shared<const Controller>(std::move(parameters), std::move(layers));
    }

private:
    // Returns its argument so that the check can sit inside a loop condition: a value of the wrong
    // type throws before the first element is touched.
    static const JsonValue& Array(const JsonValue& v, std::string_view what) {
        if (!v.IsArray()) throw AnimationAssetError(std::string(what) + " must be an array");
        return v;
    }
    // A missing key and an explicit null count as the same. An optional string then comes back
    // empty, so callers cannot tell an absent value from "".
    static std::string String(const JsonValue& object, std::string_view key, bool required) {
        auto v = object.Get(key);
        if (!v || v->IsNull()) {
            if (required) throw AnimationAssetError("\"" + std::string(key) + "\" is missing");
            return {};
        }
        if (!v->IsString()) throw AnimationAssetError("\"" + std::string(key) + "\" must be a string");
        return v->AsString();
    }
    // Infinity and NaN are refused, which keeps speeds, exit times and offsets read from a file
    // finite for the playback clocks.
    static float Number(const JsonValue& object, std::string_view key, float fallback) {
        auto v = object.Get(key);
        if (!v || v->IsNull()) return fallback;
        if (!v->IsNumber() || !std::isfinite(v->AsFloat()))
            throw AnimationAssetError("\"" + std::string(key) + "\" must be a number");
        return v->AsFloat();
    }
    // A number of any other kind is an error and is not rounded, because parameters and condition
    // values are compared exactly as integers.
    static int Integer(const JsonValue& object, std::string_view key, int fallback) {
        auto v = object.Get(key);
        if (!v || v->IsNull()) return fallback;
        if (!v->IsInteger()) throw AnimationAssetError("\"" + std::string(key) + "\" must be an integer");
        return v->AsInt32();
    }
    static bool Flag(const JsonValue& object, std::string_view key, bool fallback) {
        auto v = object.Get(key);
        if (!v || v->IsNull()) return fallback;
        if (!v->IsBool()) throw AnimationAssetError("\"" + std::string(key) + "\" must be true or false");
        return v->AsBool();
    }

    Controller::Parameter ReadParameter(const JsonValue& v) {
        if (!v.IsObject()) throw AnimationAssetError("a parameter is not an object");
        Controller::Parameter p;
        p.name = String(v, "name", true);
        std::string type = String(v, "type", false);
        if (!type.empty() && type != "Int")
            throw AnimationAssetError("parameter \"" + p.name + "\": only \"Int\" parameters are supported");
        // The helper knows only the key at fault, so the parameter's name is added here. The name
        // is read before the try block because the message needs it.
        try {
            p.defaultValue = Integer(v, "default", 0);
        } catch (const AnimationAssetError& e) {
            throw AnimationAssetError("parameter \"" + p.name + "\": " + e.what());
        }
        return p;
    }

    // Keeps the listed order. An unknown type name costs a warning and is skipped, so the asset
    // still loads, while an entry that is not a string fails the whole load.
    std::vector<std::shared_ptr<StateMachineBehaviour>> ReadBehaviours(const JsonValue& object) {
        std::vector<std::shared_ptr<StateMachineBehaviour>> out;
        auto list = object.Get("behaviours");
        if (!list) return out;
        for (std::size_t i = 0; i < Array(*list, "\"behaviours\"").Size(); ++i) {
            JsonValue name = list->At(i);
            if (!name.IsString()) throw AnimationAssetError("\"behaviours\" must list type names");
            if (auto behaviour = registry_.Create(name.AsString())) out.push_back(std::move(behaviour));
            else Log::Warning("Animator controller: unknown state machine behaviour \"" + name.AsString() + "\"");
        }
        return out;
    }

    Controller::Layer ReadLayer(const JsonValue& v) {
        if (!v.IsObject()) throw AnimationAssetError("a layer is not an object");
        Controller::Layer layer;
        layer.name = String(v, "name", true);
        // Prefixes stack up from the inside out: a bad target in the first transition reads: layer
        // "Base Layer": transition 0: state "X" does not exist.
        try {
            layer.weight = Number(v, "weight", 1);
            layer.behaviours = ReadBehaviours(v);
            auto states = v.Get("states");
            if (!states) throw AnimationAssetError("\"states\" is missing");
            // FindState searches layer.states, so all states must be in place before the default
            // state and the transitions are resolved below.
            for (std::size_t i = 0; i < Array(*states, "\"states\"").Size(); ++i)
                layer.states.push_back(ReadState(states->At(i)));
            std::string defaultState = String(v, "defaultState", false);
            // Without a name the first state is the default. Index 0 is also chosen when the list
            // of states is empty, a case the controller's constructor rejects.
            layer.defaultState = defaultState.empty() ? 0 : layer.FindState(defaultState);
            if (layer.defaultState < 0)
                throw AnimationAssetError("default state \"" + defaultState + "\" does not exist");
            // Transitions have no name, so their position in the list, counted from 0, identifies
            // them in error messages.
            if (auto transitions = v.Get("transitions"))
                for (std::size_t i = 0; i < Array(*transitions, "\"transitions\"").Size(); ++i)
                    ReadTransition(layer, transitions->At(i), i);
        } catch (const AnimationAssetError& e) {
            throw AnimationAssetError("layer \"" + layer.name + "\": " + e.what());
        }
        return layer;
    }

    Controller::State ReadState(const JsonValue& v) {
        if (!v.IsObject()) throw AnimationAssetError("a state is not an object");
        Controller::State state;
        state.name = String(v, "name", true);
        try {
            std::string clip = String(v, "clip", false);
            // Without a clip the pointer stays null, which plays as the rest pose with length 0.
            if (!clip.empty()) state.clip = LoadClip(clip);
            state.speed = Number(v, "speed", 1);
            // Has to follow the clip load, because the clip's own flag is the fallback. An
            // explicit value overrides it, and a state without a clip does not loop by default.
            state.loop = Flag(v, "loop", state.clip && state.clip->Loop());
            state.behaviours = ReadBehaviours(v);
        } catch (const AnimationAssetError& e) {
            throw AnimationAssetError("state \"" + state.name + "\": " + e.what());
        }
        return state;
    }

    // States that name the same path share one clip. The key is the path as written, so two
    // spellings of one file are loaded separately. A load that throws leaves no entry behind.
    std::shared_ptr<const HumanoidClip> LoadClip(const std::string& path) {
        auto it = clips_.find(path);
        if (it != clips_.end()) return it->second;
        auto clip = HumanoidClip::Load(clipsDir_ / path);
        clips_[path] = clip;
        return clip;
    }

    // Builds the transition once and then stores a copy under each source, so one entry in the
    // file can become several transitions. The layer is changed in place, and its states must
    // already be complete.
    void ReadTransition(Controller::Layer& layer, const JsonValue& v, std::size_t index) {
        try {
            if (!v.IsObject()) throw AnimationAssetError("not an object");
            Controller::Transition t;
            std::string to = String(v, "to", true);
            t.destination = layer.FindState(to);
            if (t.destination < 0) throw AnimationAssetError("state \"" + to + "\" does not exist");
            t.hasExitTime = Flag(v, "hasExitTime", false);
            t.exitTime = Number(v, "exitTime", 1);
            // A negative duration such as -0.5 becomes 0, an immediate cut. AnimatorPlayback
            // clamps the elapsed time to the range from 0 to the duration, which needs a duration
            // that is not negative.
            t.duration = std::max(0.0f, Number(v, "duration", 0));
            t.offset = Number(v, "offset", 0);
            t.canTransitionToSelf = Flag(v, "canTransitionToSelf", false);
            if (auto conditions = v.Get("conditions"))
                for (std::size_t i = 0; i < Array(*conditions, "\"conditions\"").Size(); ++i)
                    t.conditions.push_back(ReadCondition(conditions->At(i)));

            auto from = v.Get("from");
            if (!from) throw AnimationAssetError("\"from\" is missing");
            std::vector<std::string> sources;
            // A single name is shorthand for a list of one. An empty list is accepted and adds no
            // transition.
            if (from->IsString()) {
                sources.push_back(from->AsString());
            } else {
                for (std::size_t i = 0; i < Array(*from, "\"from\"").Size(); ++i) {
                    if (!from->At(i).IsString()) throw AnimationAssetError("\"from\" must list state names");
                    sources.push_back(from->At(i).AsString());
                }
            }
            for (const auto& source : sources) {
                // The word is tested before the state lookup, so it means the any-state list even
                // if a state has the same name.
                if (source == "Any") {
                    layer.anyStateTransitions.push_back(t);
                    continue;
                }
                int s = layer.FindState(source);
                if (s < 0) throw AnimationAssetError("state \"" + source + "\" does not exist");
                // The order of appending is the order of priority: playback takes the first
                // transition that holds, so entries earlier in the file win.
                layer.states[static_cast<std::size_t>(s)].transitions.push_back(t);
            }
        } catch (const AnimationAssetError& e) {
            throw AnimationAssetError("transition " + std::to_string(index) + ": " + e.what());
        }
    }

    Controller::Condition ReadCondition(const JsonValue& v) {
        if (!v.IsObject()) throw AnimationAssetError("a condition is not an object");
        Controller::Condition c;
        std::string name = String(v, "parameter", true);
        // -1 marks a name not yet found. The loop does not stop at a match, so the last duplicate
        // would win, but the controller's constructor rejects duplicates anyway.
        c.parameter = -1;
        for (std::size_t i = 0; i < parameters_->size(); ++i)
            if ((*parameters_)[i].name == name) c.parameter = static_cast<int>(i);
        if (c.parameter < 0) throw AnimationAssetError("parameter \"" + name + "\" does not exist");
        static const std::map<std::string, Controller::ConditionMode, std::less<>> modes = {
            {"Equals", Controller::ConditionMode::Equals},
            {"NotEquals", Controller::ConditionMode::NotEquals},
            {"Greater", Controller::ConditionMode::Greater},
            {"Less", Controller::ConditionMode::Less},
        };
        std::string mode = String(v, "mode", true);
        auto it = modes.find(mode);
        if (it == modes.end()) throw AnimationAssetError("unknown condition mode \"" + mode + "\"");
        c.mode = it->second;
        // An omitted value compares against 0, unlike the parameter name and the mode, which are
        // required.
        c.value = Integer(v, "value", 0);
        return c;
    }

    std::filesystem::path clipsDir_;
    const StateMachineBehaviourRegistry& registry_;
    // Borrowed from Read's local vector, not owned.
    const std::vector<Controller::Parameter>* parameters_ = nullptr;
    // Lives as long as the Reader, so clips are shared between the layers of one document but not
    // between separate Parse calls.
    std::map<std::string, std::shared_ptr<const HumanoidClip>> clips_;
};

} // namespace

// The folder of the controller file becomes the base for clip paths. Reading happens outside the
// try block, so a read failure keeps its own message, while faults in the content get the file
// path in front.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::filesystem::path& file,
                                                                   const StateMachineBehaviourRegistry& registry) {
    std::string text = ReadAssetFile(file);
    try {
        return Parse(text, file.parent_path(), registry);
    } catch (const AnimationAssetError& e) {
        throw AnimationAssetError(file.string() + ": " + e.what());
    }
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view json,
                                                                    const std::filesystem::path& clipsDir,
                                                                    const StateMachineBehaviourRegistry& registry) {
    // Covers both the JSON parsing and the walk through the document, so a JsonError from either
    // reaches the caller as AnimationAssetError.
    try {
        return Reader(clipsDir, registry).Read(JsonValue::Parse(json));
    } catch (const JsonError& e) {
        throw AnimationAssetError(e.what());
    }
}

} // namespace Engine
