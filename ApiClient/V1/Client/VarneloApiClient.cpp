/*
 * Carries out the requests that the operations describe as plans. Send builds and sends the
 * request within the caller's own call; a routine on the runner then waits for its end, with or
 * without progress reports, and hands it to a finish function, or to decryption on the worker pool
 * for a file. The routines are static and work from their own parameters, so a started request
 * does not need the client object to stay alive. A missing runner and whatever Send throws go to
 * the fail function instead of the caller.
 */
#include "ApiClient/V1/Client/VarneloApiClient.h"

#include "ApiClient/V1/Client/BinaryDecrypter.h"
#include "ApiClient/V1/Client/FileDecryption.h"
#include "ApiClient/V1/Client/InvalidAccessTokenException.h"
#include "ApiClient/V1/Client/OAuthClient.h"
#include "ApiClient/V1/Client/RequestFailure.h"
#include "ApiClient/V1/VarneloClientManager.h"
#include "Engine/Core/Runtime.h"
#include "Engine/Net/MultipartForm.h"
#include "Engine/Platform/WorkerPool.h"

#include <stdexcept>

namespace Tessaly::Varnelo::ApiClient::V1 {

std::shared_ptr<VarneloApiClient> VarneloApiClient::Create() {
    // The token is read once: a client made here keeps it even if the authorization client gets a
    // newer one later, so a new client has to be created after a refresh.
    std::string token = VarneloClientManager::OAuthClient()->AccessToken();
    if (token.empty()) throw InvalidAccessTokenException();
    return std::make_shared<VarneloApiClient>(std::move(token));
}

VarneloApiClient::VarneloApiClient(std::string accessToken)
    : VarneloApiClient(std::move(accessToken), VarneloClientManager::Instance().DefaultSetting()) {}

VarneloApiClient::VarneloApiClient(std::string accessToken, std::shared_ptr<const PreferenceSetting> setting)
    : _preferenceSetting(std::move(setting)), _accessToken(std::move(accessToken)) {
    VarneloClientManager& manager = VarneloClientManager::Instance();
    // An empty reference is accepted here; the Start methods test for it and report it through the
    // handle.
    _apiRunner = Engine::Ref<V1::ApiRunner>(manager.ApiRunner());
    _apiBasePath = manager.ApiBasePath();
    _apiLimits = manager.ApiLimits();
    _fileLimits = manager.FileLimits();
}

std::shared_ptr<Engine::WebRequest> VarneloApiClient::Send(RequestPlan plan) const {
    auto request = std::make_shared<Engine::WebRequest>(_apiBasePath + plan.path, plan.method);
    // In this order: Content-Type, Accept, Authorization.
    if (!plan.contentType.empty()) request->SetRequestHeader("Content-Type", plan.contentType);
    request->SetRequestHeader("Accept", "application/vnd.varnelo.v1+json");
    // Plans for public data leave this header out, so the token goes only with operations that ask
    // for it.
    if (plan.authorized) request->SetRequestHeader("Authorization", "Bearer " + _accessToken);
    if (plan.hasBody) request->SetRawBody(std::move(plan.body));
    // The limits have to be in place before Send below; a plan marked as a file gets the file
    // limits.
    request->SetLimits(plan.file ? _fileLimits : _apiLimits);
    request->AttachResponseBuffer();
    request->Send();
    return request;
}

void VarneloApiClient::Start(Engine::Routine routine, const Failure& fail) const {
    if (!_apiRunner) {
        fail(std::make_exception_ptr(
            std::logic_error("no request runner: the VarneloClientManager has no ApiRunner, so nothing was sent")));
        return;
    }
    _apiRunner->Run(std::move(routine));
}

std::shared_ptr<Engine::WebRequest> VarneloApiClient::SendOrFail(RequestPlan plan, const Failure& fail) const {
    try {
        return Send(std::move(plan));
    } catch (...) {
        fail(std::current_exception());
        return nullptr;
    }
}

void VarneloApiClient::StartWaiting(RequestPlan plan, Finish finish, Failure fail) const {
    // The runner is tested before sending, because a request sent without one would have no
    // routine to finish it. The empty routine is never run: Start only reports the failure.
    if (!_apiRunner) return Start({}, fail);
    auto request = SendOrFail(std::move(plan), fail);
    // Null means that SendOrFail has already reported the error, so nothing more may be passed to
    // fail.
    if (!request) return;
    Start(WaitForCompletion(std::move(request), std::move(finish)), fail);
}

void VarneloApiClient::StartPolling(RequestPlan plan, Progress kind, std::function<void(float)> report, Finish finish,
                                    Failure fail) const {
    if (!_apiRunner) return Start({}, fail);
    auto request = SendOrFail(std::move(plan), fail);
    if (!request) return;
    Start(PollWithProgress(std::move(request), kind, std::move(report), std::move(finish)), fail);
}

Engine::Routine VarneloApiClient::WaitForCompletion(std::shared_ptr<Engine::WebRequest> request, Finish finish) {
    co_await request;
    // The finish function reads the answer from the request, so Dispose has to come after it.
    finish(*request);
    request->Dispose();
}

void VarneloApiClient::StartDownload(RequestPlan plan, FileProducer producer) const {
    // Shares ownership of the producer, which is itself moved into the routine further down.
    auto fail = [producer](std::exception_ptr error) { producer->Failed(error); };
    if (!_apiRunner) return Start({}, fail);
    auto request = SendOrFail(std::move(plan), fail);
    if (!request) return;
    // The pool outlives the runner's routines: a runtime clears them before its services go.
    Engine::WorkerPool& pool = _apiRunner->GetRuntime().Service<Engine::WorkerPool>();
    Start(DownloadAndDecrypt(std::move(request), std::move(producer), _preferenceSetting, pool), fail);
}

Engine::Routine VarneloApiClient::AwaitTransfer(std::shared_ptr<Engine::WebRequest> request, Progress kind,
                                                std::function<void(float)> report) {
    // The first report comes in the call itself; none once the request has finished.
    while (!request->IsDone()) {
        report(kind == Progress::Download ? request->DownloadProgress() : request->UploadProgress());
        co_await Engine::NextFrame{};
    }
}

Engine::Routine VarneloApiClient::PollWithProgress(std::shared_ptr<Engine::WebRequest> request, Progress kind,
                                                   std::function<void(float)> report, Finish finish) {
    // Named first: temporaries inside a co_await expression are destroyed twice by this compiler.
    Engine::Routine transfer = AwaitTransfer(request, kind, std::move(report));
    // The inner routine runs until the transfer is done, so finish sees a completed request and no
    // progress comes after the result.
    co_await std::move(transfer);
    finish(*request);
    request->Dispose();
}

Engine::Routine VarneloApiClient::DownloadAndDecrypt(std::shared_ptr<Engine::WebRequest> request, FileProducer producer,
                                                     std::shared_ptr<const PreferenceSetting> setting,
                                                     Engine::WorkerPool& pool) {
    Engine::Routine transfer =
        AwaitTransfer(request, Progress::Download, [producer](float value) { producer->Progress(value); });
    co_await std::move(transfer);
    // An error answer is not an encrypted file, so it is turned into a failure before the bytes
    // are taken for decryption.
    if (RequestFailure::HasFailed(*request)) {
        producer->Failed(RequestFailure::FromResponse(*request));
        request->Dispose();
        co_return;
    }
    std::vector<std::uint8_t> file = request->TakeData();
    request->Dispose();
    // Missing settings are noticed only after the transfer, so a failed request is reported as
    // such first.
    if (!setting) {
        producer->Failed(std::make_exception_ptr(DecryptionError("no settings, so no file password to decrypt with")));
        co_return;
    }
    // 50 MB take about a frame's budget; the outcome reaches the handle in the routine's step of a
    // later frame, where a finished transfer's would.
    FileDecryption decryption(pool, setting->FileDecryptPassword, std::move(file));
    // The lambda's reference stays valid while the routine is suspended, since the decryption
    // lives in the routine's frame.
    co_await Engine::WaitUntil{[&decryption] { return decryption.Done(); }};
    std::exception_ptr error;
    try {
        // Take either gives the plain bytes or throws the reason they could not be had; the error
        // is kept and passed on once the handler has been left.
        producer->Succeeded(decryption.Take());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) producer->Failed(error);
}

// Builds the plan for a multipart POST with the access token but sends nothing. The payload is
// serialized into the plan's own body, so the caller's span need not outlive the call.
VarneloApiClient::RequestPlan VarneloApiClient::Upload(const std::string& path, std::span<const std::uint8_t> payload,
                                                       const std::string& fileName, const std::string* itemType) const {
    Engine::MultipartForm form;
    form.AddFile("file", fileName.empty() ? "file.dat" : fileName, "application/octet-stream", payload);
    if (itemType) form.AddText("itemType", *itemType, "text/plain; encoding=utf-8");
    // The same boundary must appear in the Content-Type header and in the body, or the receiver
    // cannot split the parts.
    std::string boundary = Engine::MultipartForm::GenerateBoundary();
    RequestPlan plan("POST", path, Engine::MultipartForm::ContentType(boundary), true);
    plan.body = form.Serialize(boundary);
    plan.hasBody = true;
    return plan;
}

} // namespace Tessaly::Varnelo::ApiClient::V1
