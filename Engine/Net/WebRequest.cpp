#include "Engine/Net/WebRequest.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Net/Detail/WebRequestImpl.h"
#include "Engine/Net/WebRequestSystem.h"

#include <stdexcept>

namespace Engine {

namespace {

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

} // namespace

WebRequest::WebRequest(std::string url, std::string method) : impl_(std::make_unique<Impl>()) {
    if (HasLineBreak(method) || method.empty()) throw std::invalid_argument("WebRequest: bad method");
    impl_->url = std::move(url);
    impl_->method = std::move(method);
}

WebRequest::~WebRequest() = default;

const std::string& WebRequest::Url() const { return impl_->url; }
const std::string& WebRequest::Method() const { return impl_->method; }

void WebRequest::SetRequestHeader(std::string name, std::string value) {
    if (impl_->sent) throw std::logic_error("WebRequest: headers are set before Send");
    if (name.empty() || HasLineBreak(name) || name.find(':') != std::string::npos || HasLineBreak(value))
        throw std::invalid_argument("WebRequest: header name or value not allowed: " + name);
    impl_->headers.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetRawBody(std::vector<std::uint8_t> body) {
    if (impl_->sent) throw std::logic_error("WebRequest: the body is set before Send");
    impl_->body = std::move(body);
    impl_->hasBody = true;
}

void WebRequest::AttachResponseBuffer() { impl_->bufferResponse = true; }

void WebRequest::Send() {
    Runtime* runtime = Runtime::Current();
    if (!runtime) throw std::logic_error("WebRequest: no runtime to send on");
    Send(*runtime);
}

void WebRequest::Send(Runtime& runtime) {
    if (impl_->sent) throw std::logic_error("WebRequest: sent twice");
    impl_->sent = true;
    impl_->Start(WebRequestSystem::Install(runtime).Multi());
}

bool WebRequest::IsDone() const { return impl_->done; }
WebRequestResult WebRequest::Result() const { return impl_->result; }
long WebRequest::ResponseCode() const { return impl_->status; }
const std::string& WebRequest::Error() const { return impl_->error; }

float WebRequest::UploadProgress() const {
    if (impl_->done) return 1.0f;
    if (impl_->uploadTotal <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(impl_->uploaded) / static_cast<double>(impl_->uploadTotal));
}

float WebRequest::DownloadProgress() const {
    if (impl_->done) return 1.0f;
    if (impl_->downloadTotal <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(impl_->downloaded) / static_cast<double>(impl_->downloadTotal));
}

std::span<const std::uint8_t> WebRequest::Data() const { return impl_->response; }
std::string WebRequest::Text() const { return std::string(impl_->response.begin(), impl_->response.end()); }
std::vector<std::uint8_t> WebRequest::TakeData() { return std::move(impl_->response); }

void WebRequest::Dispose() {
    if (impl_->sent && !impl_->done) {
        impl_->done = true;
        impl_->result = WebRequestResult::ConnectionError;
        impl_->error = "request disposed before it finished";
    }
    impl_->Release();
}

} // namespace Engine
