#pragma once

// Internal to Engine/Net: the libcurl multi handle that moves the transfers of one runtime.

#include "Engine/Net/Detail/Transfer.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace Engine::Detail {

class Network {
public:
    Network();
    // Transfers still on it end as connection errors.
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    void Start(std::shared_ptr<Transfer> transfer);
    // Takes a transfer off before it finished; it is never marked finished.
    void Cancel(const std::shared_ptr<Transfer>& transfer);
    // Moves every transfer as far as it can without waiting, follows redirects, and marks the
    // ones that ended finished.
    void Perform();
    // Sleeps until a transfer has data or `timeout` passed.
    void Wait(std::chrono::milliseconds timeout);
    std::size_t Count() const { return attached_.size(); }

private:
    void Detach(Transfer& transfer);

    CURLM* multi_;
    std::vector<std::shared_ptr<Transfer>> attached_;
};

} // namespace Engine::Detail
