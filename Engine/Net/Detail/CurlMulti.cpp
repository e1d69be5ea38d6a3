/*
 * Wraps one libcurl multi handle: the constructor creates it or throws, Add and Remove attach and
 * detach easy handles while counting the ones libcurl accepted, and the destructor frees the multi
 * handle.
 */
#include "Engine/Net/Detail/CurlMulti.h"

#include <mutex>
#include <stdexcept>

namespace Engine::Detail {

CurlMulti::CurlMulti() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("libcurl: cannot create a multi handle");
}

CurlMulti::~CurlMulti() { curl_multi_cleanup(multi_); }

void CurlMulti::Add(CURL* easy) {
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) throw std::runtime_error("libcurl: cannot start a transfer");
    ++count_;
}

void CurlMulti::Remove(CURL* easy) {
    if (curl_multi_remove_handle(multi_, easy) == CURLM_OK && count_ > 0) --count_;
}

} // namespace Engine::Detail
