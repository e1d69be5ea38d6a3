#pragma once

#include "Scripts/Infrastructure/NumberFormat.h"

namespace Engine {
class Runtime;
}

// The culture a runtime reads the number texts of host messages in: the process locale's, as
// the device's culture is on the phone, unless it is set otherwise (tests do). Main thread only.
class NumberCulture {
public:
    static NumberCulture& Of(Engine::Runtime& runtime);

    NumberCulture();

    const NumberFormat& Format() const { return format_; }
    void SetFormat(NumberFormat format) { format_ = std::move(format); }

private:
    NumberFormat format_;
};
