#pragma once

// Internal to Engine/Net: the state of one request, reached from its easy handle's private
// pointer when the pump collects finished transfers.

#include "Engine/Net/Detail/CurlMulti.h"
#include "Engine/Net/WebRequest.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

struct WebRequest::Impl {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
    bool hasBody = false;
    bool bufferResponse = false;
    std::vector<std::uint8_t> response;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::shared_ptr<Detail::CurlMulti> multi; // while the transfer is attached to it
    char errorBuffer[CURL_ERROR_SIZE] = {};

    bool sent = false;
    bool done = false;
    WebRequestResult result = WebRequestResult::InProgress;
    long status = 0;
    std::string error;
    curl_off_t downloaded = 0, downloadTotal = 0, uploaded = 0, uploadTotal = 0;

    ~Impl() { Release(); }

    void Start(std::shared_ptr<Detail::CurlMulti> pump);
    // The transfer ended with `code`: keep the verdict, free the handle.
    void Finish(CURLcode code);
    void Release();

private:
    void SetMethodAndBody();
    void SetHeaders();
};

} // namespace Engine
