/*
 * Carries one request through a libcurl easy handle, including its redirects. The constructor sets
 * the options shared by all hops, Configure those that change between them. While a hop runs,
 * libcurl calls WriteBody and OnProgress, which record in stop_ why they broke it off. EndHop
 * turns the curl code, stop_ and the HTTP status into a result, or prepares the next hop and
 * returns false; the caller then calls BeginHop and attaches the handle again.
 */
#include "Engine/Net/Detail/Transfer.h"

#include "Engine/Net/Detail/RedirectRule.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <strings.h>

namespace Engine::Detail {

namespace {

// curl_easy_setopt is variadic and converts nothing, so callers must pass the exact type an option
// reads: 1L for a long, curl_off_t for the _LARGE ones.
template <class V> void Set(CURL* easy, CURLoption option, V value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw std::runtime_error("libcurl refused an option of the request");
}

bool Named(const std::string& header, const char* name) { return strcasecmp(header.c_str(), name) == 0; }

std::string Bytes(std::size_t count) { return std::to_string(count) + " bytes"; }

} // namespace

// Redirects overwrite url_ and method_, while spec_.url keeps the first address for the origin
// check in EndHop.
Transfer::Transfer(RequestSpec spec) : spec_(std::move(spec)), url_(spec_.url), method_(spec_.method) {
    easy_ = curl_easy_init();
    if (!easy_) throw std::runtime_error("libcurl: cannot create a transfer");
    const auto& limits = spec_.limits;
    // libcurl keeps this address, here and for the callbacks below, so the object must not move.
    // Network reads it back to find the transfer behind a finished handle.
    Set(easy_, CURLOPT_PRIVATE, static_cast<void*>(this));
    Set(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, so that each one is checked.
    Set(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    Set(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    Set(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    // A bundle replaces the system store (its file and its folder) rather than adding to it.
    if (!spec_.caPem.empty() || !spec_.caFile.empty()) Set(easy_, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    if (!spec_.caPem.empty()) {
        // NOCOPY makes libcurl read the PEM text in place, so spec_.caPem must stay unchanged as
        // long as the handle is used.
        curl_blob blob{spec_.caPem.data(), spec_.caPem.size(), CURL_BLOB_NOCOPY};
        Set(easy_, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        Set(easy_, CURLOPT_CAINFO_BLOB, &blob);
    } else if (!spec_.caFile.empty()) {
        Set(easy_, CURLOPT_CAINFO, spec_.caFile.c_str());
    }
    Set(easy_, CURLOPT_NOSIGNAL, 1L);
    Set(easy_, CURLOPT_TCP_KEEPALIVE, 1L);
    Set(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count() * 1000));
    // A longer announced answer fails before its body arrives; Receive holds the rest to it.
    Set(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxAnswerBytes));
    Set(easy_, CURLOPT_BUFFERSIZE, 512L * 1024L);
    Set(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    Set(easy_, CURLOPT_WRITEFUNCTION, &Transfer::WriteBody);
    Set(easy_, CURLOPT_WRITEDATA, static_cast<void*>(this));
    // The progress callback runs only with this at 0; the stall check depends on it.
    Set(easy_, CURLOPT_NOPROGRESS, 0L);
    Set(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    Set(easy_, CURLOPT_XFERINFODATA, static_cast<void*>(this));
    try {
        Configure();
    } catch (...) {
        // The destructor does not run when a constructor throws, so both are freed here.
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headerList_);
        throw;
    }
}

Transfer::~Transfer() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
}

void Transfer::Configure() {
    Set(easy_, CURLOPT_URL, url_.c_str());
    SetMethodAndBody();
    SetHeaders();
}

void Transfer::SetMethodAndBody() {
    // The handle is reused across hops: these three lines clear the last hop's verb and body mode,
    // or a POST turned into a GET would be sent as a POST again.
    Set(easy_, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    Set(easy_, CURLOPT_NOBODY, 0L);
    Set(easy_, CURLOPT_HTTPGET, 1L);
    if (method_ == "GET" && !spec_.hasBody) return;
    if (method_ == "HEAD") {
        Set(easy_, CURLOPT_NOBODY, 1L);
        return;
    }
    if (method_ == "POST") Set(easy_, CURLOPT_POST, 1L);
    else Set(easy_, CURLOPT_CUSTOMREQUEST, method_.c_str());
    if (spec_.hasBody || method_ == "POST") {
        // A null POSTFIELDS would make libcurl ask a read callback for the body, so an empty body
        // points at this byte with size 0. A real body is not copied and must outlive the hop.
        static const char empty = 0;
        Set(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec_.body.size()));
        Set(easy_, CURLOPT_POSTFIELDS, spec_.body.empty() ? &empty : reinterpret_cast<const char*>(spec_.body.data()));
    }
}

void Transfer::SetHeaders() {
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = next;
    };
    bool has[3] = {};
    const char* own[3] = {"Accept", "Content-Type", "Expect"};
    for (const auto& [name, value] : spec_.headers) {
        if (!keepAuthorization_ && Named(name, "Authorization")) continue;
        for (int i = 0; i < 3; ++i) has[i] = has[i] || Named(name, own[i]);
        // In libcurl's header syntax "Name;" sends the header with an empty value, while "Name:"
        // suppresses it, which the loop below uses.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    // What curl would add by itself is left out unless set above.
    for (int i = 0; i < 3; ++i)
        if (!has[i]) append(std::string(own[i]) + ":");
    Set(easy_, CURLOPT_HTTPHEADER, list);
    // libcurl holds the list by pointer, so the old one is freed only after the new one has
    // replaced it.
    curl_slist_free_all(headerList_);
    headerList_ = list;
}

void Transfer::BeginHop() {
    // No byte count equals -1, so the first progress call of a hop counts as movement and restarts
    // the stall clock.
    lastMoved_ = -1;
    movedAt_ = std::chrono::steady_clock::now();
}

size_t Transfer::WriteBody(char* data, size_t size, size_t count, void* user) {
    return static_cast<Transfer*>(user)->Receive(data, size * count);
}

size_t Transfer::Receive(const char* data, size_t bytes) {
    const std::size_t limit = spec_.limits.maxAnswerBytes;
    // Written as a subtraction so that nothing can wrap: with a limit of 100 and 90 received, 20
    // more bytes exceed the 10 left. Returning 0 makes libcurl end the transfer with an error.
    if (bytes > limit - std::min(received_, limit)) {
        stop_ = Stop::TooLong;
        return 0;
    }
    received_ += bytes;
    if (!spec_.bufferResponse) return bytes;
    try {
        if (response_.size() + bytes > response_.capacity()) {
            // The announced length is believed up to the limit; growth never passes it either.
            curl_off_t announced = -1;
            curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            std::size_t want = std::max(response_.size() + bytes, response_.capacity() * 2);
            if (announced > 0 && static_cast<std::size_t>(announced) <= limit)
                want = std::max(want, static_cast<std::size_t>(announced));
            // Capping at the limit still leaves room for this chunk, since the check above bounds
            // the total received.
            response_.reserve(std::min(want, limit));
        }
        response_.insert(response_.end(), data, data + bytes);
    } catch (const std::bad_alloc&) {
        // The swap releases the memory, which clear() would keep. The exception is caught here
        // because it must not pass through libcurl's C code.
        std::vector<std::uint8_t>().swap(response_);
        stop_ = Stop::OutOfMemory;
        return 0;
    }
    return bytes;
}

int Transfer::OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* self = static_cast<Transfer*>(user);
    {
        std::lock_guard lock(self->progressMutex_);
        self->progress_ = {dlNow, dlTotal, ulNow, ulTotal};
    }
    const auto now = std::chrono::steady_clock::now();
    // Both directions count as movement, so a long upload is no stall. If the sum stands still for
    // stallTimeout, the nonzero return aborts the transfer.
    if (dlNow + ulNow != self->lastMoved_) {
        self->lastMoved_ = dlNow + ulNow;
        self->movedAt_ = now;
    } else if (now - self->movedAt_ >= self->spec_.limits.stallTimeout) {
        self->stop_ = Stop::Stalled;
        return 1;
    }
    return 0;
}

Transfer::Progress Transfer::CurrentProgress() const {
    std::lock_guard lock(progressMutex_);
    return progress_;
}

void Transfer::Fail(std::string reason) {
    result_ = WebRequestResult::ConnectionError;
    error_ = std::move(reason);
}

// For ends that do not come from EndHop's own checks; a status that had already arrived is still
// recorded.
void Transfer::Abandon(std::string reason) {
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
    Fail(std::move(reason));
}

bool Transfer::EndHop(CURLcode code) {
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
    if (code != CURLE_OK) {
        const auto& limits = spec_.limits;
        // stop_ is asked first because libcurl reports these cases only as a general write error
        // or callback abort.
        if (stop_ == Stop::TooLong) Fail("the answer is longer than the limit of " + Bytes(limits.maxAnswerBytes));
        else if (stop_ == Stop::OutOfMemory) Fail("out of memory holding the answer after " + Bytes(received_));
        else if (stop_ == Stop::Stalled)
            Fail("the connection stalled: nothing arrived for " + std::to_string(limits.stallTimeout.count()) + " s");
        else if (code == CURLE_FILESIZE_EXCEEDED)
            Fail("the answer announces more than the limit of " + Bytes(spec_.limits.maxAnswerBytes));
        else Fail(errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code)));
        return true;
    }
    if (IsRedirectStatus(status_)) {
        const std::string status = std::to_string(status_);
        if (!spec_.followRedirects) {
            Fail("the answer is a redirect (" + status + "), which this request does not follow");
            return true;
        }
        char* location = nullptr;
        // libcurl gives the target as an absolute URL, even for a relative Location. Without one,
        // the redirect falls through to the status check and, being below 400, ends as Success.
        if (curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
            if (++hops_ > MaxRedirects) {
                Fail("more than " + std::to_string(MaxRedirects) + " redirects");
                return true;
            }
            RedirectStep step = NextHop(status_, spec_.url, location, method_, spec_.hasBody, keepAuthorization_);
            if (!step.follow) {
                Fail("refused " + step.refusal);
                return true;
            }
            url_ = location;
            method_ = step.method;
            keepAuthorization_ = step.keepAuthorization;
            if (!step.keepBody && spec_.hasBody) {
                // The body is dropped for good, so later hops go without it too, and its
                // Content-Type goes along.
                spec_.hasBody = false;
                std::vector<std::uint8_t>().swap(spec_.body);
                std::erase_if(spec_.headers, [](const auto& h) { return Named(h.first, "Content-Type"); });
            }
            // The size limit applies to each hop afresh, and the redirect's own body is not part
            // of the answer.
            received_ = 0;
            response_.clear();
            status_ = 0;
            Configure();
            return false;
        }
    }
    if (status_ >= 400) {
        result_ = WebRequestResult::ProtocolError;
        error_ = "HTTP status " + std::to_string(status_);
    } else {
        result_ = WebRequestResult::Success;
    }
    return true;
}

} // namespace Engine::Detail
