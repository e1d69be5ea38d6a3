/*
 * Defines the service operations on top of the client's Start methods. An operation makes a
 * handle, describes its request as a plan, and passes on functions that own the handle's producer
 * side and complete it later; the handle is returned without waiting for the answer. When the
 * request ends, ToResponse decodes a success body into the result, while operations without a
 * result look only at the failure status. Operations for a single profile or item go through the
 * list form and take its first element. Uploads check their input first, and a rejected one
 * returns a handle that has already failed.
 */
#include "ApiClient/V1/Client/VarneloApiClient.h"

#include "ApiClient/V1/Client/RequestFailure.h"
#include "ApiClient/V1/Result/ItemBoxCapacityDto.h"
#include "ApiClient/V1/Result/ItemMetadataDto.h"
#include "ApiClient/V1/Result/PostItemIdDto.h"
#include "ApiClient/V1/Result/UserProfileDto.h"

#include <stdexcept>

namespace Tessaly::Varnelo::ApiClient::V1 {

namespace {

// Used as the Content-Type of the JSON GET requests below; the file download and the delete pass
// "" and send no such header.
constexpr const char* ProblemJson = "application/problem+json";

std::string JoinIds(const std::vector<std::string>& ids) {
    std::string list;
    // The comma goes before each id but the first: "a", "b", "c" become "a,b,c", and an empty list
    // gives "".
    for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + ids[i];
    return list;
}

// Converts the handle to its producer interface with T deduced. FailWith needs this type, as
// template deduction does not look through the conversion from one shared_ptr to another.
template <class T> std::shared_ptr<ICallbacks<T>> Producer(const std::shared_ptr<Callbacks<T>>& handle) {
    return handle;
}

template <class T> auto FailWith(std::shared_ptr<ICallbacks<T>> producer) {
    // The captured pointer keeps the handle alive until the request is over, even if the caller
    // drops its own.
    return [producer](std::exception_ptr error) { producer->Failed(error); };
}

// Success or the decoded error body, without reading a success body.
template <class H> void SucceedUnlessFailed(H& producer, const Engine::WebRequest& req) {
    // Exactly one of the two calls is made, so the handle is not completed twice.
    if (RequestFailure::HasFailed(req)) producer.Failed(RequestFailure::FromResponse(req));
    else producer.Succeeded();
}

// Outer handle for one element of a list operation.
template <class T> std::shared_ptr<Callbacks<T>> FirstOf(const std::shared_ptr<Callbacks<std::vector<T>>>& list) {
    // The outer handle is owned by the functions registered on the list handle and follows its
    // success, failure and progress. Elements after the first are ignored.
    auto outer = std::make_shared<Callbacks<T>>();
    std::shared_ptr<ICallbacks<T>> producer = outer;
    // at(0) throws for an empty answer; the list's decoding turns that into its failure.
    list->On([producer](const std::vector<T>& all) { producer->Succeeded(all.at(0)); },
             [producer](std::exception_ptr error) { producer->Failed(error); },
             [producer](float value) { producer->Progress(value); });
    return outer;
}

} // namespace

// T is the decoded record and TResult what the caller gets from its ConvertTo. Callers name both,
// and the handle's type then selects this overload or the one for lists.
template <class T, class TResult>
void VarneloApiClient::ToResponse(ICallbacks<TResult>& callback, const Engine::WebRequest& req) {
    std::string text = req.Text();
    if (RequestFailure::HasFailed(req)) return callback.Failed(RequestFailure::FromResponse(req));
    std::exception_ptr error;
    try {
        // Parsing, conversion and delivery share one try, so an exception from any of them ends in
        // Failed instead of escaping into the routine.
        callback.Succeeded(JsonResultParser().Parse<T>(text).ConvertTo());
    } catch (...) {
        error = std::current_exception();
    }
    // Called outside the handler, after the caught exception has been stored.
    if (error) callback.Failed(error);
}

// For lists, TResult is the element type, not the vector. The result is delivered whole or not at
// all: one record that fails to convert fails the handle. An answer without records succeeds with
// an empty list.
template <class T, class TResult>
void VarneloApiClient::ToResponse(ICallbacks<std::vector<TResult>>& callback, const Engine::WebRequest& req) {
    std::string text = req.Text();
    if (RequestFailure::HasFailed(req)) return callback.Failed(RequestFailure::FromResponse(req));
    std::exception_ptr error;
    try {
        std::vector<T> records = JsonResultParser().ParseToArray<T>(text);
        std::vector<TResult> results;
        results.reserve(records.size());
        for (const auto& record : records) results.push_back(record.ConvertTo());
        callback.Succeeded(std::move(results));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) callback.Failed(error);
}

// Passes the body on without parsing it, so text that is not valid JSON still counts as a success
// here. Calls without template arguments can only mean this overload.
void VarneloApiClient::ToResponse(ICallbacks<std::string>& callback, const Engine::WebRequest& req) {
    if (RequestFailure::HasFailed(req)) return callback.Failed(RequestFailure::FromResponse(req));
    std::exception_ptr error;
    try {
        callback.Succeeded(req.Text());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) callback.Failed(error);
}

std::shared_ptr<Callbacks<UserProfile>> VarneloApiClient::FetchMyUserProfileAsync() {
    auto handle = std::make_shared<Callbacks<UserProfile>>();
    auto producer = Producer(handle);
    // Without a runner, or if sending throws, the failure is reported inside this call, so the
    // handle returned below has already failed.
    StartWaiting(
        {"GET", "/user", ProblemJson, true},
        [producer](Engine::WebRequest& req) { ToResponse<UserProfileDto, UserProfile>(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<std::string>> VarneloApiClient::FetchMyUserProfileAsStringAsync() {
    auto handle = std::make_shared<Callbacks<std::string>>();
    auto producer = Producer(handle);
    // The same request as FetchMyUserProfileAsync; only the untyped ToResponse differs, so a
    // change to the path belongs in both.
    StartWaiting(
        {"GET", "/user", ProblemJson, true}, [producer](Engine::WebRequest& req) { ToResponse(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<std::vector<ItemMetadata>>> VarneloApiClient::FetchMyItemsAsync() {
    auto handle = std::make_shared<Callbacks<std::vector<ItemMetadata>>>();
    auto producer = Producer(handle);
    // The template arguments name one item, while the producer is for a vector, which selects the
    // list overload.
    StartWaiting(
        {"GET", "/user/items", ProblemJson, true},
        [producer](Engine::WebRequest& req) { ToResponse<ItemMetadataDto, ItemMetadata>(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<std::string>> VarneloApiClient::FetchMyItemsAsStringAsync() {
    auto handle = std::make_shared<Callbacks<std::string>>();
    auto producer = Producer(handle);
    // Must stay in step with the request in FetchMyItemsAsync, whose body this returns as text.
    StartWaiting(
        {"GET", "/user/items", ProblemJson, true}, [producer](Engine::WebRequest& req) { ToResponse(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<UserProfile>> VarneloApiClient::FetchUserProfileAsync(const std::string& userId) {
    // The explicit vector selects the list overload. If the answer holds no profile, the handle
    // fails rather than giving an empty one.
    return FirstOf(FetchUserProfileAsync(std::vector<std::string>{userId}));
}

std::shared_ptr<Callbacks<std::vector<UserProfile>>>
VarneloApiClient::FetchUserProfileAsync(const std::vector<std::string>& userIds) {
    auto handle = std::make_shared<Callbacks<std::vector<UserProfile>>>();
    auto producer = Producer(handle);
    // Ids "7" and "9" give "/profiles?user_id_list=7,9". An empty list is not held back: the
    // request goes out with nothing after the "=". No access token is sent.
    StartWaiting(
        {"GET", "/profiles?user_id_list=" + JoinIds(userIds), ProblemJson, false},
        [producer](Engine::WebRequest& req) { ToResponse<UserProfileDto, UserProfile>(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<ItemMetadata>> VarneloApiClient::FetchItemMetadataAsync(const std::string& itemId) {
    // One id is sent as a list of one, so the path and decoding are those of the list form.
    return FirstOf(FetchItemMetadataAsync(std::vector<std::string>{itemId}));
}

std::shared_ptr<Callbacks<std::vector<ItemMetadata>>>
VarneloApiClient::FetchItemMetadataAsync(const std::vector<std::string>& itemIds) {
    auto handle = std::make_shared<Callbacks<std::vector<ItemMetadata>>>();
    auto producer = Producer(handle);
    // Like the profile list, this goes out without the access token, unlike the user's own items.
    StartWaiting(
        {"GET", "/items?item_id_list=" + JoinIds(itemIds), ProblemJson, false},
        [producer](Engine::WebRequest& req) { ToResponse<ItemMetadataDto, ItemMetadata>(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<std::vector<std::uint8_t>>> VarneloApiClient::FetchFileAsync(const std::string& fileId) {
    auto handle = std::make_shared<Callbacks<std::vector<std::uint8_t>>>();
    // Without settings the request is still sent, with an empty client id; DownloadAndDecrypt then
    // fails the handle after the transfer, as it has no password.
    std::string clientId = _preferenceSetting ? _preferenceSetting->ClientId : "";
    RequestPlan plan("GET", "/files/" + fileId + "?client_id=" + clientId, "", false);
    // Makes Send apply the file limits instead of those for ordinary answers.
    plan.file = true;
    StartDownload(std::move(plan), Producer(handle));
    return handle;
}

std::shared_ptr<Callbacks<ItemBoxCapacity>> VarneloApiClient::FetchMyItemBoxCapacityAsync() {
    auto handle = std::make_shared<Callbacks<ItemBoxCapacity>>();
    auto producer = Producer(handle);
    // Shares its path with PostItemAsync; the GET method makes it a query for the capacity.
    StartWaiting(
        {"GET", "/files/user/post-items", ProblemJson, true},
        [producer](Engine::WebRequest& req) { ToResponse<ItemBoxCapacityDto, ItemBoxCapacity>(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<>> VarneloApiClient::UpdateItemIconAsync(std::span<const std::uint8_t> payload,
                                                                   const std::string& itemId,
                                                                   const std::string& fileName) {
    auto handle = std::make_shared<Callbacks<>>();
    auto producer = Producer(handle);
    // Checked before the form is built, so the handle has failed by the time it is returned and
    // the runner is not involved.
    if (payload.empty()) {
        producer->Failed(std::make_exception_ptr(std::invalid_argument("the icon is empty: nothing was sent")));
        return handle;
    }
    // The null item type leaves that part out of the form. Success carries no value, so the
    // answer's body is read only to explain a failure.
    StartPolling(
        Upload("/files/user/post-items/" + itemId + "/icon", payload, fileName, nullptr), Progress::Upload,
        [producer](float value) { producer->Progress(value); },
        [producer](Engine::WebRequest& req) { SucceedUnlessFailed(*producer, req); }, FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<PostItemId>> VarneloApiClient::PostItemAsync(std::span<const std::uint8_t> payload,
                                                                       const std::string& fileName, ItemType itemType) {
    auto handle = std::make_shared<Callbacks<PostItemId>>();
    auto producer = Producer(handle);
    // An empty text means that the type has no wire form, which the check below rejects.
    std::string kind(ItemTypeWireText(itemType));
    if (payload.empty() || kind.empty()) {
        // If both the payload and the type are unusable, the message names the empty file only.
        std::string why = payload.empty() ? "the item file is empty"
                                          : "item type " + std::to_string(static_cast<int>(itemType)) +
                                                " is not character, environment or prop";
        producer->Failed(std::make_exception_ptr(std::invalid_argument(why + ": nothing was sent")));
        return handle;
    }
    // Upload reads the local kind through the pointer before it returns, so the pointer does not
    // have to last as long as the request. The answer holds the new item's id, so it is decoded,
    // unlike those of the other uploads.
    StartPolling(
        Upload("/files/user/post-items", payload, fileName, &kind), Progress::Upload,
        [producer](float value) { producer->Progress(value); },
        [producer](Engine::WebRequest& req) { ToResponse<PostItemIdDto, PostItemId>(*producer, req); },
        FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<>> VarneloApiClient::UpdateItemAsync(const std::string& itemId,
                                                               std::span<const std::uint8_t> payload,
                                                               const std::string& fileName) {
    auto handle = std::make_shared<Callbacks<>>();
    auto producer = Producer(handle);
    if (payload.empty()) {
        producer->Failed(std::make_exception_ptr(std::invalid_argument("the item file is empty: nothing was sent")));
        return handle;
    }
    // The item id in the path makes this an update of an existing item; without it, the same POST
    // would be that of PostItemAsync. The item type is not sent again.
    StartPolling(
        Upload("/files/user/post-items/" + itemId, payload, fileName, nullptr), Progress::Upload,
        [producer](float value) { producer->Progress(value); },
        [producer](Engine::WebRequest& req) { SucceedUnlessFailed(*producer, req); }, FailWith(producer));
    return handle;
}

std::shared_ptr<Callbacks<>> VarneloApiClient::DeleteItemAsync(const std::string& itemId) {
    auto handle = std::make_shared<Callbacks<>>();
    auto producer = Producer(handle);
    // There is no body to upload, so this waits without progress reports. A success status is
    // enough to complete the handle, whatever the answer contains.
    StartWaiting(
        {"DELETE", "/files/user/post-items/" + itemId, "", true},
        [producer](Engine::WebRequest& req) { SucceedUnlessFailed(*producer, req); }, FailWith(producer));
    return handle;
}

} // namespace Tessaly::Varnelo::ApiClient::V1
