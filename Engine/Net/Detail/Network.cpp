#include "Engine/Net/Detail/Network.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace Engine::Detail {

Network::Network() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("libcurl: cannot create a multi handle");
}

Network::~Network() {
    for (auto& transfer : attached_) {
        curl_multi_remove_handle(multi_, transfer->Easy());
        transfer->Abandon("the network stopped before the answer was complete");
        transfer->MarkFinished();
    }
    attached_.clear();
    curl_multi_cleanup(multi_);
}

void Network::Start(std::shared_ptr<Transfer> transfer) {
    transfer->BeginHop();
    if (curl_multi_add_handle(multi_, transfer->Easy()) != CURLM_OK)
        throw std::runtime_error("libcurl: cannot start a transfer");
    attached_.push_back(std::move(transfer));
}

void Network::Detach(Transfer& transfer) {
    curl_multi_remove_handle(multi_, transfer.Easy());
    std::erase_if(attached_, [&](const auto& t) { return t.get() == &transfer; });
}

void Network::Cancel(const std::shared_ptr<Transfer>& transfer) {
    if (std::any_of(attached_.begin(), attached_.end(), [&](const auto& t) { return t == transfer; }))
        Detach(*transfer);
}

void Network::Perform() {
    if (attached_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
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
        curl_multi_remove_handle(multi_, transfer->Easy());
        bool over = true;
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
        transfer->MarkFinished();
        std::erase_if(attached_, [&](const auto& t) { return t.get() == transfer; });
    }
}

void Network::Wait(std::chrono::milliseconds timeout) {
    if (attached_.empty()) return;
    int ready = 0;
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout.count()), &ready);
}

} // namespace Engine::Detail
