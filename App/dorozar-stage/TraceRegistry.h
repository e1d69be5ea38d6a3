#pragma once

#include "Trace.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The trace kinds the runner knows, by name. Planned kinds are known but not built yet, so the
// runner can refuse them with a clear reason.
class TraceRegistry {
public:
    using Factory = std::function<std::unique_ptr<Trace>()>;

    void Add(std::string kind, Factory factory);
    void Plan(std::string kind);

    bool IsAvailable(const std::string& kind) const;
    bool IsPlanned(const std::string& kind) const;
    // Available kinds in registration order ("all").
    std::vector<std::string> Available() const;
    // "inputs; not yet: blendshapes, ..."
    std::string Describe() const;
    std::unique_ptr<Trace> Make(const std::string& kind) const;

    // Every kind of this build.
    static TraceRegistry Standard();

private:
    std::vector<std::pair<std::string, Factory>> available_;
    std::vector<std::string> planned_;
};
