/*
 * Carries one request from its filled-in spec to a running transfer and copies the outcome back
 * for the main thread. Start attaches the transfer, Collect polls it at each pump, and Finish
 * takes over verdict and body before Cancel detaches it.
 */
#include "Engine/Net/Detail/WebRequestImpl.h"

#include "Engine/Core/Log.h"
#include "Engine/Net/WebRequestSystem.h"

namespace Engine {

namespace {

// The address without its query, which may carry ids the log has no need of.
std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

} // namespace

void WebRequest::Impl::Start(WebRequestSystem& pump) {
    spec.url = url;
    spec.method = method;
    auto made = std::make_shared<Detail::Transfer>(std::move(spec));
    pump.Attach(*this, made);
    // Kept only after Attach returned: if it throws, Cancel finds no system to detach from.
    transfer = std::move(made);
    system = &pump;
}

void WebRequest::Impl::Collect() {
    if (!transfer) return;
    progress = transfer->CurrentProgress();
    if (transfer->Finished()) Finish();
}

void WebRequest::Impl::Finish() {
    result = transfer->Result();
    status = transfer->Status();
    error = transfer->Error();
    response = transfer->TakeResponse();
    done = true;
    if (result == WebRequestResult::ConnectionError)
        Log::Warning(method + " " + WithoutQuery(url) + " failed: " + error);
    // Last, because this drops the transfer the lines above read from.
    Cancel();
}

void WebRequest::Impl::Stop(std::string reason) {
    // A verdict already collected stands.
    if (done) return;
    done = true;
    result = WebRequestResult::ConnectionError;
    error = std::move(reason);
}

void WebRequest::Impl::Cancel() {
    if (system) system->Detach(*this, transfer);
    system = nullptr;
    transfer.reset();
}

} // namespace Engine
