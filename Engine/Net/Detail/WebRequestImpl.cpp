#include "Engine/Net/Detail/WebRequestImpl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace Engine {

namespace {

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* impl = static_cast<WebRequest::Impl*>(user);
    size_t bytes = size * count;
    if (!impl->bufferResponse) return bytes;
    auto& buffer = impl->response;
    if (buffer.empty()) {
        // One allocation of the announced size: a large download is held once, not grown by copies.
        curl_off_t length = -1;
        if (curl_easy_getinfo(impl->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            length < static_cast<curl_off_t>(INT_MAX))
            buffer.reserve(static_cast<size_t>(length));
    }
    buffer.insert(buffer.end(), data, data + bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* impl = static_cast<WebRequest::Impl*>(user);
    impl->downloadTotal = dlTotal;
    impl->downloaded = dlNow;
    impl->uploadTotal = ulTotal;
    impl->uploaded = ulNow;
    return 0;
}

bool HasHeader(const std::vector<std::pair<std::string, std::string>>& headers, const char* name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return strcasecmp(h.first.c_str(), name) == 0; });
}

template <class V> void Set(CURL* easy, CURLoption option, V value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw std::runtime_error("libcurl refused an option of the request");
}

} // namespace

void WebRequest::Impl::Start(std::shared_ptr<Detail::CurlMulti> pump) {
    easy = curl_easy_init();
    if (!easy) throw std::runtime_error("libcurl: cannot create a transfer");
    try {
        Set(easy, CURLOPT_URL, url.c_str());
        Set(easy, CURLOPT_PRIVATE, static_cast<void*>(this));
        Set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        Set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Set(easy, CURLOPT_FOLLOWLOCATION, 1L);
        Set(easy, CURLOPT_MAXREDIRS, 32L);
        Set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        Set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        Set(easy, CURLOPT_NOSIGNAL, 1L);
        Set(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        Set(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
        Set(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        Set(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
        Set(easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
        Set(easy, CURLOPT_NOPROGRESS, 0L);
        Set(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        Set(easy, CURLOPT_XFERINFODATA, static_cast<void*>(this));
        SetMethodAndBody();
        SetHeaders();
        pump->Add(easy);
        multi = std::move(pump);
    } catch (...) {
        Release();
        throw;
    }
}

void WebRequest::Impl::SetMethodAndBody() {
    if (method == "GET" && !hasBody) {
        Set(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        Set(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST") Set(easy, CURLOPT_POST, 1L);
        else Set(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (hasBody || method == "POST") {
            static const char empty = 0;
            Set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            Set(easy, CURLOPT_POSTFIELDS, body.empty() ? &empty : reinterpret_cast<const char*>(body.data()));
        }
    }
}

void WebRequest::Impl::SetHeaders() {
    auto append = [this](const std::string& line) {
        curl_slist* next = curl_slist_append(headerList, line.c_str());
        if (!next) throw std::bad_alloc();
        headerList = next;
    };
    for (const auto& [name, value] : headers) append(value.empty() ? name + ";" : name + ": " + value);
    // What curl would add by itself is left out unless set above.
    for (const char* name : {"Accept", "Content-Type", "Expect"})
        if (!HasHeader(headers, name)) append(std::string(name) + ":");
    Set(easy, CURLOPT_HTTPHEADER, headerList);
}

void WebRequest::Impl::Finish(CURLcode code) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        result = WebRequestResult::ConnectionError;
        error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
    } else if (status >= 400) {
        result = WebRequestResult::ProtocolError;
        error = "HTTP status " + std::to_string(status);
    } else {
        result = WebRequestResult::Success;
    }
    done = true;
    Release();
}

void WebRequest::Impl::Release() {
    if (easy) {
        if (multi) multi->Remove(easy); // before the cleanup, as libcurl requires
        curl_easy_cleanup(easy);
        easy = nullptr;
    }
    multi.reset();
    if (headerList) {
        curl_slist_free_all(headerList);
        headerList = nullptr;
    }
}

} // namespace Engine
