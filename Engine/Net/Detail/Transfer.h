#pragma once

// Internal to Engine/Net: one request's libcurl transfer, over every redirect it follows. While
// it is on the network's multi handle only the network touches it (the progress figures
// excepted); once Finished() reads true it belongs to the request again.

#include "Engine/Net/Detail/RequestSpec.h"
#include "Engine/Net/WebRequestResult.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Engine::Detail {

class Transfer {
public:
    static constexpr int MaxRedirects = 10;

    // Builds the easy handle; throws when libcurl refuses an option.
    explicit Transfer(RequestSpec spec);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* Easy() const { return easy_; }
    // Before the handle goes onto the multi: the stall clock starts.
    void BeginHop();
    // The multi reported the end of a hop (the handle is off the multi). True: the transfer is
    // over and its verdict kept. False: it was set up for a redirect and goes back on.
    bool EndHop(CURLcode code);
    // Over without an answer, e.g. when the network stops.
    void Abandon(std::string reason);
    void MarkFinished() { finished_.store(true, std::memory_order_release); }
    bool Finished() const { return finished_.load(std::memory_order_acquire); }

    struct Progress {
        curl_off_t downloaded = 0, downloadTotal = 0, uploaded = 0, uploadTotal = 0;
    };
    // Any thread.
    Progress CurrentProgress() const;

    // Once finished.
    WebRequestResult Result() const { return result_; }
    long Status() const { return status_; }
    const std::string& Error() const { return error_; }
    std::vector<std::uint8_t> TakeResponse() { return std::move(response_); }

private:
    static size_t WriteBody(char* data, size_t size, size_t count, void* user);
    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
    size_t Receive(const char* data, size_t bytes);
    void Configure();
    void SetMethodAndBody();
    void SetHeaders();
    void Fail(std::string reason);

    RequestSpec spec_;
    std::string url_, method_; // of the current hop
    bool keepAuthorization_ = true;
    int hops_ = 0;

    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    // Why a callback stopped the transfer; told in words later, as a callback must not throw.
    enum class Stop { None, TooLong, OutOfMemory, Stalled } stop_ = Stop::None;
    std::size_t received_ = 0;
    std::vector<std::uint8_t> response_;
    curl_off_t lastMoved_ = -1;
    std::chrono::steady_clock::time_point movedAt_;

    // The four figures of one callback go together: with one atomic each, a weakly ordered processor (arm64) may show
    // the reader a count of one hop beside the total of another.
    mutable std::mutex progressMutex_;
    Progress progress_;
    std::atomic<bool> finished_{false};
    WebRequestResult result_ = WebRequestResult::InProgress;
    long status_ = 0;
    std::string error_;
};

} // namespace Engine::Detail
