#pragma once

namespace Engine {

// A progress sink.
template <class T> class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Report(const T& value) = 0;
};

} // namespace Engine
