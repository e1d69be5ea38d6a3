#pragma once

namespace Engine {

// The transport's verdict on a web request.
enum class WebRequestResult {
    InProgress,
    Success,         // an answer with a status below 400
    ConnectionError, // no usable answer: refused, dropped, truncated, TLS peer not trusted...
    ProtocolError,   // an answer with an HTTP error status (>= 400)
};

} // namespace Engine
