/*
 * Checks what the caller passes in and forwards it to Impl. Before sending, the setters fill the
 * spec; Send then marks the request as sent, adds the runtime's certificate authorities where
 * needed and starts the transfer. The getters read plain members of Impl rather than the transfer,
 * so they need no lock: those members change on the main thread, when the pump collects or the
 * request is disposed of.
 */
#include "Engine/Net/WebRequest.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Net/Detail/WebRequestImpl.h"
#include "Engine/Net/TrustRoots.h"
#include "Engine/Net/WebRequestSystem.h"

#include <stdexcept>

namespace Engine {

namespace {

// A line break inside a header would end its line early and turn the rest into a header of its
// own.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

float Fraction(curl_off_t now, curl_off_t total) {
    // libcurl reports a total of 0 while a size is unknown. With a known one, 512 of 2048 bytes
    // give 0.25.
    if (total <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(now) / static_cast<double>(total));
}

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
    // The first colon of a header line ends the name, so a name must not hold one; a value may,
    // and may also be empty.
    if (name.empty() || HasLineBreak(name) || name.find(':') != std::string::npos || HasLineBreak(value))
        throw std::invalid_argument("WebRequest: header name or value not allowed: " + name);
    impl_->spec.headers.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetRawBody(std::vector<std::uint8_t> body) {
    if (impl_->sent) throw std::logic_error("WebRequest: the body is set before Send");
    impl_->spec.body = std::move(body);
    // Set for an empty vector too, so that an empty body can be told from none.
    impl_->spec.hasBody = true;
}

void WebRequest::AttachResponseBuffer() { impl_->spec.bufferResponse = true; }

void WebRequest::SetFollowRedirects(bool follow) {
    if (impl_->sent) throw std::logic_error("WebRequest: redirects are set before Send");
    impl_->spec.followRedirects = follow;
}

void WebRequest::SetLimits(const TransferLimits& limits) {
    if (impl_->sent) throw std::logic_error("WebRequest: limits are set before Send");
    impl_->spec.limits = limits;
}

void WebRequest::SetCaFile(std::string path) {
    if (impl_->sent) throw std::logic_error("WebRequest: the CA file is set before Send");
    impl_->spec.caFile = std::move(path);
}

void WebRequest::Send() {
    Runtime* runtime = Runtime::Current();
    if (!runtime) throw std::logic_error("WebRequest: no runtime to send on");
    Send(*runtime);
}

void WebRequest::Send(Runtime& runtime) {
    if (impl_->sent) throw std::logic_error("WebRequest: sent twice");
    // Set first, because Start moves the spec away: even if starting throws, a second Send is
    // refused.
    impl_->sent = true;
    // The runtime's CA bundle, unless this request names one of its own.
    if (impl_->spec.caFile.empty()) {
        // A request with its own file skips the PEM text as well, which would otherwise be taken
        // before that file.
        const TrustRoots& trust = TrustRoots::Of(runtime);
        impl_->spec.caFile = trust.BundleFile();
        impl_->spec.caPem = trust.BundlePem();
    }
    impl_->Start(WebRequestSystem::Install(runtime));
}

bool WebRequest::IsDone() const { return impl_->done; }
WebRequestResult WebRequest::Result() const { return impl_->result; }
long WebRequest::ResponseCode() const { return impl_->status; }
const std::string& WebRequest::Error() const { return impl_->error; }

float WebRequest::UploadProgress() const {
    // Reads 1 after a failure too, and when the size never became known.
    if (impl_->done) return 1.0f;
    return Fraction(impl_->progress.uploaded, impl_->progress.uploadTotal);
}

float WebRequest::DownloadProgress() const {
    if (impl_->done) return 1.0f;
    return Fraction(impl_->progress.downloaded, impl_->progress.downloadTotal);
}

// A view of the stored body, not a copy, so it must not be used after the request is destroyed.
std::span<const std::uint8_t> WebRequest::Data() const { return impl_->response; }
std::string WebRequest::Text() const { return std::string(impl_->response.begin(), impl_->response.end()); }
std::vector<std::uint8_t> WebRequest::TakeData() { return std::move(impl_->response); }

void WebRequest::Dispose() {
    // Stop leaves a finished request's verdict alone, so this changes the result only of one still
    // in flight. An unsent request gets no verdict.
    if (impl_->sent) impl_->Stop("request disposed before it finished");
    impl_->Cancel();
}

} // namespace Engine
