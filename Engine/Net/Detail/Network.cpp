/*
 * Drives libcurl transfers on one background thread. Start and Cancel only queue a transfer under
 * the mutex and wake the poll; Run then moves the queues into attached_, lets libcurl work,
 * collects what ended and raises the event count that WaitForEvent sleeps on. Until the destructor
 * has joined the thread, attached_ and the multi handle belong to it alone, apart from
 * curl_multi_wakeup, which libcurl allows from other threads.
 */
#include "Engine/Net/Detail/Network.h"

#include <pthread.h>

#include <algorithm>
#include <stdexcept>

namespace Engine::Detail {

namespace {

// Long enough to cost nothing, short enough for stall checks to run about once a second.
constexpr int PollMilliseconds = 1000;

} // namespace

Network::Network() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("libcurl: cannot create a multi handle");
    thread_ = std::thread([this] { Run(); });
    pthread_setname_np(thread_.native_handle(), "network");
}

Network::~Network() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The flag is set before the wakeup so that the woken loop sees it; without the wakeup the
    // join could wait out a whole poll.
    curl_multi_wakeup(multi_);
    thread_.join();
    for (auto& transfer : attached_) {
        curl_multi_remove_handle(multi_, transfer->Easy());
        transfer->Abandon("the network stopped before the answer was complete");
        transfer->MarkFinished();
    }
    for (auto& transfer : starting_) {
        transfer->Abandon("the network stopped before the request was sent");
        transfer->MarkFinished();
    }
    curl_multi_cleanup(multi_);
}

void Network::Start(std::shared_ptr<Transfer> transfer) {
    {
        std::lock_guard lock(mutex_);
        starting_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

void Network::Cancel(std::shared_ptr<Transfer> transfer) {
    {
        std::lock_guard lock(mutex_);
        cancelling_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

std::uint64_t Network::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void Network::WaitForEvent(std::uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The caller passes a count it read earlier, so an event between that read and this call is
    // not missed: with seen 5 and events_ already 6 it returns at once.
    moved_.wait_for(lock, timeout, [&] { return events_ != seen || stopping_; });
}

void Network::Notify() {
    {
        std::lock_guard lock(mutex_);
        ++events_;
    }
    moved_.notify_all();
}

void Network::Run() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        TakeRequests();
        if (attached_.empty()) {
            curl_multi_poll(multi_, nullptr, 0, PollMilliseconds, nullptr);
            continue;
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        CollectEnded();
        int ready = 0;
        curl_multi_poll(multi_, nullptr, 0, PollMilliseconds, &ready);
        if (ready > 0) Notify();
    }
}

void Network::TakeRequests() {
    std::vector<std::shared_ptr<Transfer>> starting, cancelling;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queues in a moment, so Start and Cancel never wait for the libcurl
        // calls below.
        starting.swap(starting_);
        cancelling.swap(cancelling_);
    }
    for (auto& transfer : cancelling) {
        // A transfer started and cancelled between two passes sits in both lists; dropping it
        // here, before the second loop, keeps it from being sent.
        std::erase(starting, transfer);
        auto at = std::find(attached_.begin(), attached_.end(), transfer);
        if (at == attached_.end()) continue;
        curl_multi_remove_handle(multi_, transfer->Easy());
        attached_.erase(at);
    }
    for (auto& transfer : starting) {
        transfer->BeginHop();
        if (curl_multi_add_handle(multi_, transfer->Easy()) != CURLM_OK) {
            transfer->Abandon("libcurl: cannot start a transfer");
            transfer->MarkFinished();
            Notify();
            continue;
        }
        attached_.push_back(std::move(transfer));
    }
}

void Network::CollectEnded() {
    // Collected first: taking a handle off ends the life of its message.
    std::vector<std::pair<Transfer*, CURLcode>> ended;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        char* user = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
        if (user) ended.emplace_back(reinterpret_cast<Transfer*>(user), message->data.result);
    }
    for (auto [transfer, code] : ended) {
        // The handle comes off first because EndHop may set it up for another hop, and libcurl
        // takes it back only once removed. The raw pointer stays valid: attached_ holds the
        // transfer until the erase below.
        curl_multi_remove_handle(multi_, transfer->Easy());
        bool over = true;
        // Setting up the next hop can throw, and an exception leaving the thread's function would
        // terminate the process.
        try {
            over = transfer->EndHop(code);
            if (!over) {
                transfer->BeginHop();
                if (curl_multi_add_handle(multi_, transfer->Easy()) != CURLM_OK) {
                    transfer->Abandon("libcurl: cannot follow the redirect");
                    over = true;
                }
            }
        } catch (const std::exception& e) {
            transfer->Abandon(std::string("cannot follow the redirect: ") + e.what());
            over = true;
        }
        if (!over) continue;
        // Marked before the erase, which may drop the last reference.
        transfer->MarkFinished();
        // A copy: clang before 16 cannot capture a structured binding.
        const auto* finished = transfer;
        std::erase_if(attached_, [finished](const auto& t) { return t.get() == finished; });
    }
    if (!ended.empty()) Notify();
}

} // namespace Engine::Detail
