#pragma once

#include <exception>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The producer side of a result handle: the request routine that owns the exchange completes the
// handle through this interface only. `ICallbacks<>` carries no result value.
template <class T = void> class ICallbacks {
public:
    virtual ~ICallbacks() = default;
    virtual void Succeeded(T data) = 0;
    virtual void Failed(std::exception_ptr ex) = 0;
    virtual void Progress(float value) = 0;
};

template <> class ICallbacks<void> {
public:
    virtual ~ICallbacks() = default;
    virtual void Succeeded() = 0;
    virtual void Failed(std::exception_ptr ex) = 0;
    virtual void Progress(float value) = 0;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
