/*
 * Maps trace names to factories and builds a fresh Trace on request. Add and Plan fill two
 * separate lists, and the lookups and the descriptive text read them without changing anything.
 * Standard returns a registry already filled with the built-in kinds, so a caller needs no setup
 * before asking for one.
 */
#include "TraceRegistry.h"

#include "AnimatorTrace.h"
#include "BlendShapesTrace.h"
#include "BonesTrace.h"
#include "CameraTrace.h"
#include "InputsTrace.h"
#include "ScreenTrace.h"

#include <algorithm>

void TraceRegistry::Add(std::string kind, Factory factory) {
    available_.emplace_back(std::move(kind), std::move(factory));
}

void TraceRegistry::Plan(std::string kind) { planned_.push_back(std::move(kind)); }

bool TraceRegistry::IsAvailable(const std::string& kind) const {
    return std::any_of(available_.begin(), available_.end(), [&](const auto& entry) { return entry.first == kind; });
}

bool TraceRegistry::IsPlanned(const std::string& kind) const {
    return std::find(planned_.begin(), planned_.end(), kind) != planned_.end();
}

std::vector<std::string> TraceRegistry::Available() const {
    std::vector<std::string> kinds;
    for (const auto& entry : available_) kinds.push_back(entry.first);
    return kinds;
}

std::string TraceRegistry::Describe() const {
    std::string text;
    // The separator goes in only once text is non-empty. With inputs and bones added and camera
    // planned, the result is "inputs, bones; not yet: camera".
    for (const auto& entry : available_) text += (text.empty() ? "" : ", ") + entry.first;
    if (!planned_.empty()) {
        text += "; not yet: ";
        for (std::size_t i = 0; i < planned_.size(); ++i) text += (i ? ", " : "") + planned_[i];
    }
    return text;
}

// Returns null for a kind that was never added, and a planned kind counts as that. If a name was
// added twice, the first entry wins.
std::unique_ptr<Trace> TraceRegistry::Make(const std::string& kind) const {
    for (const auto& entry : available_)
        if (entry.first == kind) return entry.second();
    return nullptr;
}

// The order of these calls is the order in which Available and Describe list the kinds.
TraceRegistry TraceRegistry::Standard() {
    TraceRegistry registry;
    registry.Add("inputs", [] { return std::make_unique<InputsTrace>(); });
    registry.Add("blendshapes", [] { return std::make_unique<BlendShapesTrace>(); });
    registry.Add("bones", [] { return std::make_unique<BonesTrace>(); });
    registry.Add("camera", [] { return std::make_unique<CameraTrace>(); });
    registry.Add("animator", [] { return std::make_unique<AnimatorTrace>(); });
    registry.Add("screen", [] { return std::make_unique<ScreenTrace>(); });
    return registry;
}
