#pragma once

// Internal to Engine/Net: the libcurl multi handle shared by the requests of one runtime. A
// request keeps it alive until its easy handle has been removed from it.

#include <curl/curl.h>

#include <cstddef>

namespace Engine::Detail {

class CurlMulti {
public:
    CurlMulti();
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    CURLM* Handle() const { return multi_; }
    void Add(CURL* easy);
    void Remove(CURL* easy);
    std::size_t Count() const { return count_; }

private:
    CURLM* multi_;
    std::size_t count_ = 0;
};

} // namespace Engine::Detail
