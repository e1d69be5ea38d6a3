#pragma once

// Internal to Engine/Net: whether a request may follow a redirect, and in what form.

#include <string>

namespace Engine::Detail {

struct RedirectStep {
    bool follow = false;
    std::string refusal; // why not, when not followed
    std::string method;  // the next request's method
    bool keepBody = false;
    bool keepAuthorization = false;
};

// A redirect with `status` from a request to `origin` (the first request's URL) now at a hop
// sending `method` (with a body or not), to the absolute URL `target`. Targets are https://, or
// the same origin when that is http://. Another origin gets neither the body nor the
// Authorization header: a redirect that keeps the body (307, 308) is refused there.
RedirectStep NextHop(long status, const std::string& origin, const std::string& target, const std::string& method,
                     bool hasBody, bool authorizationKept);

// "scheme://host:port" of an absolute http(s) URL (default ports made explicit); empty when it
// does not parse.
std::string OriginOf(const std::string& url);

bool IsRedirectStatus(long status);

} // namespace Engine::Detail
