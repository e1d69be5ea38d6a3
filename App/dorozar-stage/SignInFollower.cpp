/*
 * Fetches a sign-in page in the background and passes on the query of the redirect it answers
 * with. Follow starts a transfer on a shared curl multi handle and returns at once; Poll has to be
 * called repeatedly to move transfers along, and hands each completed one to Finish. Finish checks
 * that the answer is a redirect to the expected URI and calls the deliver callback, or logs an
 * error. Busy tells whether transfers remain.
 */
#include "SignInFollower.h"

#include "Engine/Core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* logPrefix = "--browser follow: ";

// The page's body is not needed, but curl must be told that all bytes were taken; a smaller count
// would abort the transfer.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The length comes back separately because decoded text can contain a zero byte. curl allocates
// the result, so curl_free releases it once it is copied; a failed decode gives an empty text.
std::string Unescape(CURL* easy, const std::string& text) {
    int length = 0;
    char* plain = curl_easy_unescape(easy, text.c_str(), static_cast<int>(text.size()), &length);
    if (!plain) return {};
    std::string out(plain, static_cast<std::size_t>(length));
    curl_free(plain);
    return out;
}

// The decoded value of one query parameter of `url`, "" when absent.
std::string QueryParameter(CURL* easy, const std::string& url, const std::string& name) {
    const auto question = url.find('?');
    if (question == std::string::npos) return {};
    // For "p?a=1#x" the count is 5 - 1 - 1 = 3, which gives "a=1". Without a "#" the npos makes
    // the count huge, and substr stops at the end of the text.
    const std::string query = url.substr(question + 1, url.find('#') - question - 1);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        // The "=" is part of the comparison, so a longer parameter name with the same beginning
        // does not match. The first match wins.
        if (part.starts_with(name + "=")) return Unescape(easy, part.substr(name.size() + 1));
        start = end + 1;
    }
    return {};
}

} // namespace

struct SignInFollower::Impl {
    struct Transfer {
        CURL* easy = nullptr;
        std::string redirectUri;
    };

    Deliver deliver;
    // Can be null if curl fails to create it. Follow then refuses to start, so the list stays
    // empty and Poll returns before using the handle.
    CURLM* multi = curl_multi_init();
    std::vector<Transfer> transfers;

    void Finish(const Transfer& transfer, CURLcode result);
};

SignInFollower::SignInFollower(Deliver deliver) : impl_(std::make_unique<Impl>()) {
    impl_->deliver = std::move(deliver);
}

SignInFollower::~SignInFollower() {
    // Each easy handle leaves the multi handle before it is cleaned up, and the multi handle goes
    // last, as curl requires. Unfinished fetches are dropped without a call to deliver.
    for (auto& transfer : impl_->transfers) {
        curl_multi_remove_handle(impl_->multi, transfer.easy);
        curl_easy_cleanup(transfer.easy);
    }
    curl_multi_cleanup(impl_->multi);
}

bool SignInFollower::Busy() const { return !impl_->transfers.empty(); }

void SignInFollower::Follow(const std::string& url) {
    CURL* easy = curl_easy_init();
    if (!easy || !impl_->multi) {
        if (easy) curl_easy_cleanup(easy);
        Engine::Log::Error(std::string(logPrefix) + "cannot set up the page fetch");
        return;
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // The redirect is the answer; following it would go to the host's redirect URI.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    // The redirect URI named in the request is kept for Finish to compare with the answer; it is
    // empty when the URL has none.
    Impl::Transfer transfer{easy, QueryParameter(easy, url, "redirect_uri")};
    if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        Engine::Log::Error(std::string(logPrefix) + "cannot start the page fetch");
        return;
    }
    impl_->transfers.push_back(std::move(transfer));
    Engine::Log::Info(std::string(logPrefix) + "fetching the sign-in page");
}

void SignInFollower::Poll() {
    if (impl_->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto it = std::find_if(impl_->transfers.begin(), impl_->transfers.end(),
                               [&](const Impl::Transfer& t) { return t.easy == message->easy_handle; });
        if (it == impl_->transfers.end()) continue;
        // Taken off the list before Finish runs, so Busy no longer counts it during deliver, and a
        // Follow called from there cannot invalidate `it`.
        const Impl::Transfer transfer = std::move(*it);
        impl_->transfers.erase(it);
        curl_multi_remove_handle(impl_->multi, transfer.easy);
        impl_->Finish(transfer, message->data.result);
        // Cleaned up after Finish, which still reads the status and the Location header from this
        // handle.
        curl_easy_cleanup(transfer.easy);
    }
}

void SignInFollower::Impl::Finish(const Transfer& transfer, CURLcode result) {
    const std::string prefix = logPrefix;
    if (result != CURLE_OK) {
        Engine::Log::Error(prefix + "the sign-in page could not be fetched: " + curl_easy_strerror(result));
        return;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_header* location = nullptr;
    if (status < 300 || status > 399 ||
        curl_easy_header(transfer.easy, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK) {
        Engine::Log::Error(prefix + "the sign-in page answered " + std::to_string(status) +
                           " instead of a redirect; a page that asks a person needs --browser system");
        return;
    }
    std::string target = location->value;
    // The fragment goes first, so it can neither hide a missing query nor end up in the delivered
    // text.
    target = target.substr(0, target.find('#'));
    const std::string& expected = transfer.redirectUri;
    const bool toRedirectUri = expected.empty() || (target.starts_with(expected) && target.size() > expected.size() &&
                                                    (target[expected.size()] == '?' || target[expected.size()] == '&'));
    const auto question = target.find('?');
    if (!toRedirectUri || question == std::string::npos || question + 1 == target.size()) {
        Engine::Log::Error(prefix + "the sign-in page redirected elsewhere than to the redirect URI with a query; "
                                    "a page that asks a person needs --browser system");
        return;
    }
    Engine::Log::Info(prefix + "passing the redirect on to VarneloClientManager");
    // Delivers the text after the "?" still percent-encoded, for example "code=1".
    deliver(target.substr(question + 1));
}
