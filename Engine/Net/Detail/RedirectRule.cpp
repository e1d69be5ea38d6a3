/*
 * Decides whether a redirect may be followed and what the next request looks like. NextHop reduces
 * both URLs to normalised origins, so a string comparison tells whether they match, then checks
 * the target's scheme and the fate of the body. The follow flag is set only after both checks;
 * each earlier return carries a refusal text instead.
 */
#include "Engine/Net/Detail/RedirectRule.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace Engine::Detail {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    // A part the URL lacks gives an empty string; otherwise the text is libcurl's allocation and
    // is freed after copying.
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
    std::string value(text);
    curl_free(text);
    return value;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string OriginOf(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    std::string scheme = Lower(Part(parsed.get(), CURLUPART_SCHEME));
    std::string host = Lower(Part(parsed.get(), CURLUPART_HOST));
    std::string port = Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if ((scheme != "http" && scheme != "https") || host.empty() || port.empty()) return {};
    return scheme + "://" + host + ":" + port;
}

RedirectStep NextHop(long status, const std::string& origin, const std::string& target, const std::string& method,
                     bool hasBody, bool authorizationKept) {
    RedirectStep step;
    const std::string from = OriginOf(origin), to = OriginOf(target);
    if (to.empty()) {
        step.refusal = "a redirect (" + std::to_string(status) + ") to an address that is not http(s)";
        return step;
    }
    const bool sameOrigin = to == from;
    if (!sameOrigin && to.rfind("https://", 0) != 0) {
        step.refusal =
            "a redirect (" + std::to_string(status) + ") to " + to + ", which is neither https nor the same origin";
        return step;
    }
    // 303 always, and 301/302 for POST, turn into a GET without a body, as browsers do; 307 and
    // 308 repeat the request as it was.
    const bool toGet = (status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST");
    // A POST with a body answered by 302 becomes a bodyless GET and may go to another https
    // origin; answered by 307 it stays a POST and is refused there.
    step.method = toGet ? "GET" : method;
    step.keepBody = !toGet && hasBody;
    if (step.keepBody && !sameOrigin) {
        step.refusal = "a redirect (" + std::to_string(status) + ") that would send the request's body to " + to;
        return step;
    }
    // Once dropped, the header stays dropped, even if a later hop returns to the first origin.
    step.keepAuthorization = authorizationKept && sameOrigin;
    step.follow = true;
    return step;
}

} // namespace Engine::Detail
