#pragma once

#include "ApiClient/V1/ApiRunner.h"
#include "ApiClient/V1/Client/IVarneloApiClient.h"
#include "ApiClient/V1/PreferenceSetting.h"
#include "ApiClient/V1/Result/JsonResultParser.h"
#include "Engine/Core/Ref.h"
#include "Engine/Core/Routine.h"
#include "Engine/Net/TransferLimits.h"
#include "Engine/Net/WebRequest.h"

#include <functional>
#include <memory>
#include <string>

namespace Engine {
class WorkerPool;
}

namespace Tessaly::Varnelo::ApiClient::V1 {

// The service's REST client. Each operation sends one request from a routine on the manager's
// runner and returns its fresh result handle at once. Base path, settings, access token and runner
// are fixed at construction, as are the manager's request limits. Every failure ends the handle (ApiFailureException
// for the exchange, the decoder's or decrypter's error otherwise); nothing waits for a time-out. Main thread only;
// a downloaded file is decrypted on the worker threads and delivered in a later frame.
class VarneloApiClient final : public IVarneloApiClient {
public:
    // A client for the manager's authorization client's access token; InvalidAccessTokenException
    // without one (nothing is sent).
    static std::shared_ptr<VarneloApiClient> Create();

    explicit VarneloApiClient(std::string accessToken);
    VarneloApiClient(std::string accessToken, std::shared_ptr<const PreferenceSetting> setting);

    std::shared_ptr<Callbacks<UserProfile>> FetchMyUserProfileAsync() override;
    std::shared_ptr<Callbacks<std::vector<ItemMetadata>>> FetchMyItemsAsync() override;
    std::shared_ptr<Callbacks<UserProfile>> FetchUserProfileAsync(const std::string& userId) override;
    std::shared_ptr<Callbacks<std::vector<UserProfile>>>
    FetchUserProfileAsync(const std::vector<std::string>& userIds) override;
    std::shared_ptr<Callbacks<ItemMetadata>> FetchItemMetadataAsync(const std::string& itemId) override;
    std::shared_ptr<Callbacks<std::vector<ItemMetadata>>>
    FetchItemMetadataAsync(const std::vector<std::string>& itemIds) override;
    std::shared_ptr<Callbacks<std::vector<std::uint8_t>>> FetchFileAsync(const std::string& fileId) override;
    std::shared_ptr<Callbacks<ItemBoxCapacity>> FetchMyItemBoxCapacityAsync() override;
    std::shared_ptr<Callbacks<>> UpdateItemIconAsync(std::span<const std::uint8_t> payload, const std::string& itemId,
                                                     const std::string& fileName) override;
    std::shared_ptr<Callbacks<PostItemId>> PostItemAsync(std::span<const std::uint8_t> payload,
                                                         const std::string& fileName, ItemType itemType) override;
    std::shared_ptr<Callbacks<>> UpdateItemAsync(const std::string& itemId, std::span<const std::uint8_t> payload,
                                                 const std::string& fileName) override;
    std::shared_ptr<Callbacks<>> DeleteItemAsync(const std::string& itemId) override;

    // The bodies of the own-profile and own-items answers, unchanged.
    std::shared_ptr<Callbacks<std::string>> FetchMyUserProfileAsStringAsync();
    std::shared_ptr<Callbacks<std::string>> FetchMyItemsAsStringAsync();

    // Nothing to release; requests already started run on.
    void Dispose() {}

private:
    struct RequestPlan {
        RequestPlan(std::string m, std::string p, std::string type, bool authorize)
            : method(std::move(m)), path(std::move(p)), contentType(std::move(type)), authorized(authorize) {}
        std::string method;
        std::string path;
        std::string contentType; // "" for none
        bool authorized = false;
        std::vector<std::uint8_t> body;
        bool hasBody = false;
        bool file = false; // a file download, with its larger answer limit
    };
    using Failure = std::function<void(std::exception_ptr)>;
    using Finish = std::function<void(Engine::WebRequest&)>;
    enum class Progress { Download, Upload };

    std::shared_ptr<Engine::WebRequest> Send(RequestPlan plan) const;
    // Send, or null after `fail` got what it threw.
    std::shared_ptr<Engine::WebRequest> SendOrFail(RequestPlan plan, const Failure& fail) const;
    // Starts the routine on the runner; without one, `fail` gets the reason and nothing is sent.
    void Start(Engine::Routine routine, const Failure& fail) const;
    void StartWaiting(RequestPlan plan, Finish finish, Failure fail) const;
    void StartPolling(RequestPlan plan, Progress kind, std::function<void(float)> report, Finish finish,
                      Failure fail) const;
    RequestPlan Upload(const std::string& path, std::span<const std::uint8_t> payload, const std::string& fileName,
                       const std::string* itemType) const;

    using FileProducer = std::shared_ptr<ICallbacks<std::vector<std::uint8_t>>>;
    void StartDownload(RequestPlan plan, FileProducer producer) const;

    static Engine::Routine WaitForCompletion(std::shared_ptr<Engine::WebRequest> request, Finish finish);
    static Engine::Routine AwaitTransfer(std::shared_ptr<Engine::WebRequest> request, Progress kind,
                                         std::function<void(float)> report);
    static Engine::Routine PollWithProgress(std::shared_ptr<Engine::WebRequest> request, Progress kind,
                                            std::function<void(float)> report, Finish finish);
    static Engine::Routine DownloadAndDecrypt(std::shared_ptr<Engine::WebRequest> request, FileProducer producer,
                                              std::shared_ptr<const PreferenceSetting> setting,
                                              Engine::WorkerPool& pool);

    template <class T, class TResult>
    static void ToResponse(ICallbacks<TResult>& callback, const Engine::WebRequest& req);
    template <class T, class TResult>
    static void ToResponse(ICallbacks<std::vector<TResult>>& callback, const Engine::WebRequest& req);
    static void ToResponse(ICallbacks<std::string>& callback, const Engine::WebRequest& req);

    std::shared_ptr<const PreferenceSetting> _preferenceSetting;
    std::string _accessToken;
    JsonResultParser _resultParser;
    Engine::Ref<V1::ApiRunner> _apiRunner;
    std::string _apiBasePath;
    Engine::TransferLimits _apiLimits, _fileLimits;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
