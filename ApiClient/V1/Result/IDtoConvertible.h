#pragma once

namespace Tessaly::Varnelo::ApiClient::V1 {

// A wire record that converts itself into the result record callers receive.
template <class T> class IDtoConvertible {
public:
    virtual ~IDtoConvertible() = default;
    virtual T ConvertTo() const = 0;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
