#include "ApiClientFixture.h"

#include "ApiClient/V1/Result/ApiFailureException.h"
#include "ApiClient/V1/Result/PexLicenseMetadata.h"
#include "ApiClient/V1/Result/VrmLicenseMetadata.h"
#include "Tests/Support/Wait.h"

#include <functional>
#include <sstream>
#include <thread>

using namespace Tessaly::Varnelo::ApiClient::V1;
using ServiceTests::As;

namespace {

using Names = std::vector<std::string>;
// These lists are compared element by element with the recorded header names, so a missing,
// additional or reordered header fails a case. Json and PublicJson differ only in Authorization,
// which separates calls made for the signed-in user from public lookups.
const Names Json{"Host", "Content-Type", "Accept", "Authorization"};
const Names PublicJson{"Host", "Content-Type", "Accept"};
const Names Upload{"Host", "Content-Type", "Accept", "Authorization", "Content-Length"};
// Used for deletions, which send no body and therefore no Content-Type.
const Names Bare{"Host", "Accept", "Authorization"};

// A started operation: what to wait on and how to describe its outcome.
struct Started {
    // Shares ownership of the handle with the outcome closure, so the operation stays alive after
    // the function that started it has returned.
    std::shared_ptr<Engine::IWaitCondition> wait;
    std::function<std::string()> outcome;
};

// Handle and describe are captured by value because the outcome is read long after this call
// returns. The outcome may be asked for only once the wait is over, since it reads either the
// error or the result. Describe runs on success only, so a describer that returns "?" would reveal
// a call that should have failed.
template <class T, class Describe> Started Watch(std::shared_ptr<Callbacks<T>> handle, Describe describe) {
    return {handle, [handle, describe]() -> std::string {
                if (handle->HasError()) {
                    std::string message;
                    // As fills message even when the type does not match, so the last return below
                    // can still show the text of another exception. An API failure reads like
                    // "failed 404 Not Found / No file nope", a local refusal like "failed the icon
                    // is empty: nothing was sent".
                    if (auto e = As<ApiFailureException>(handle->Error(), &message))
                        return "failed " + std::to_string(e->StatusCode()) + " " + e->Title() + " / " + e->Detail();
                    // A fixed text stands in for what(), whose wording for this exception differs
                    // between standard libraries.
                    if (As<std::out_of_range>(handle->Error())) return std::string("failed out of range");
                    return "failed " + message;
                }
                // For void the other branch is discarded at compile time, so describe need not be
                // callable and callers pass a plain 0.
                if constexpr (std::is_void_v<T>) return "ok";
                else return describe(handle->Result());
            }};
}

// The separator is chosen before the entry is appended, so the first entry gets none: ids 2 and 1
// give "2 Brann Ostel;1 Aiko Varn". An empty list gives an empty text.
std::string Profiles(const std::vector<UserProfile>& all) {
    std::string out;
    for (const auto& p : all) out += (out.empty() ? "" : ";") + std::to_string(p.UserId()) + " " + p.UserName();
    return out;
}

// Metadata that is present but not of the PEX type is reported as "vrm"; only a null pointer gives
// "none".
std::string LicenceKind(const ItemMetadata& item) {
    const auto* meta = item.LicenseMetadata().get();
    return !meta ? "none" : dynamic_cast<const PexLicenseMetadata*>(meta) ? "pex" : "vrm";
}

std::string Items(const std::vector<ItemMetadata>& all) {
    std::string out;
    for (const auto& i : all)
        out += (out.empty() ? "" : ";") + i.ItemId() + " " + std::string(ItemTypeWireText(i.ItemType())) + " " +
               LicenceKind(i);
    return out;
}

// One row of the table: start launches the operation, and the other fields are what the loop
// expects from it. The header list is not looked at when requestLine is empty.
struct OperationCase {
    const char* name;
    std::function<Started(VarneloApiClient&)> start;
    std::string requestLine; // "" when no request may be sent
    Names headers;
    std::string outcome;
};

class Operations : public ServiceTests::ApiClientTest {};

// Contains a zero byte, so it cannot pass through as a C string, and is not empty, so uploads of
// it get past the check that the last cases run into.
const std::vector<std::uint8_t> Payload{'v', 'r', 'm', 0, 1, 2, 3};

} // namespace

// The cases share one server and run in table order, so those that read or update lantern stand
// before the one that deletes it. The last four are refused before anything is sent; the refusal
// is stored in the handle and not thrown, so start returns normally for them too.
TEST_F(Operations, EveryOperationOnTheWireAndItsResult) {
    const std::string clientId = manager->DefaultSetting()->ClientId;
    const std::vector<std::uint8_t> garden = ServiceTests::SeededPlaceholder(4096, 3);
    const OperationCase cases[] = {
        {"ownProfile",
         [](VarneloApiClient& c) {
             return Watch(c.FetchMyUserProfileAsync(), [](const UserProfile& p) {
                 return std::to_string(p.UserId()) + " " + p.UserName() + " " + p.ProfileText() + " " + p.IconUri() +
                        (p.IsBanned() ? " banned" : "");
             });
         },
         "GET /user HTTP/1.1", Json, "1 Aiko Varn Streams on weekends. https://img.varnelo.example/users/1.png"},
        {"ownProfileText",
         [](VarneloApiClient& c) {
             return Watch(c.FetchMyUserProfileAsStringAsync(), [](const std::string& t) { return t; });
         },
         "GET /user HTTP/1.1", Json,
         R"({"userId":1,"name":"Aiko Varn","profileText":"Streams on weekends.","icon":"https://img.varnelo.example/users/1.png","isBanned":false})"},
        {"ownItems", [](VarneloApiClient& c) { return Watch(c.FetchMyItemsAsync(), Items); },
         "GET /user/items HTTP/1.1", Json, "aiko-avatar character vrm;lantern prop pex;garden environment none"},
        {"ownItemsText",
         [](VarneloApiClient& c) {
             // 33 characters reach just past the comma after the first item id, which is enough to
             // recognise the raw answer.
             return Watch(c.FetchMyItemsAsStringAsync(), [](const std::string& t) { return t.substr(0, 33); });
         },
         "GET /user/items HTTP/1.1", Json, R"({"data":[{"itemId":"aiko-avatar",)"},
        {"profiles",
         [](VarneloApiClient& c) {
             return Watch(c.FetchUserProfileAsync(std::vector<std::string>{"2", "1"}), Profiles);
         },
         "GET /profiles?user_id_list=2,1 HTTP/1.1", PublicJson, "2 Brann Ostel;1 Aiko Varn"},
        {"profilesUnknownIds",
         [](VarneloApiClient& c) {
             // Unknown ids give an empty list and no error, unlike the lookup of a single missing
             // profile further down.
             return Watch(c.FetchUserProfileAsync(std::vector<std::string>{"12", "34"}), Profiles);
         },
         "GET /profiles?user_id_list=12,34 HTTP/1.1", PublicJson, ""},
        {"profilesNoIds",
         [](VarneloApiClient& c) { return Watch(c.FetchUserProfileAsync(std::vector<std::string>{}), Profiles); },
         "GET /profiles?user_id_list= HTTP/1.1", PublicJson, ""},
        {"oneProfile",
         [](VarneloApiClient& c) {
             return Watch(c.FetchUserProfileAsync("3"),
                          [](const UserProfile& p) { return p.UserName() + (p.IsBanned() ? " banned" : ""); });
         },
         "GET /profiles?user_id_list=3 HTTP/1.1", PublicJson, "Corvin Dray banned"},
        {"oneProfileFirstOfTwo",
         [](VarneloApiClient& c) {
             // The text goes into the query unchanged, so "2,1" asks for two profiles, and the
             // single-profile call hands back the first of them.
             return Watch(c.FetchUserProfileAsync("2,1"), [](const UserProfile& p) { return p.UserName(); });
         },
         "GET /profiles?user_id_list=2,1 HTTP/1.1", PublicJson, "Brann Ostel"},
        {"oneProfileMissing",
         [](VarneloApiClient& c) {
             // The server's answer holds no profile here, so taking the first one fails with
             // out_of_range rather than with an API failure.
             return Watch(c.FetchUserProfileAsync("99"), [](const UserProfile& p) { return p.UserName(); });
         },
         "GET /profiles?user_id_list=99 HTTP/1.1", PublicJson, "failed out of range"},
        {"items",
         [](VarneloApiClient& c) {
             return Watch(c.FetchItemMetadataAsync(std::vector<std::string>{"garden", "lantern"}), Items);
         },
         "GET /items?item_id_list=garden,lantern HTTP/1.1", PublicJson, "garden environment none;lantern prop pex"},
        {"oneItem",
         [](VarneloApiClient& c) {
             return Watch(c.FetchItemMetadataAsync("brann-avatar"),
                          [](const ItemMetadata& i) { return Items({i}) + " by " + std::to_string(i.UploadUserId()); });
         },
         "GET /items?item_id_list=brann-avatar HTTP/1.1", PublicJson, "brann-avatar character vrm by 2"},
        {"file",
         [garden](VarneloApiClient& c) {
             // The size and the comparison are reported separately, so a download of the right
             // length with wrong content reads "4096 other bytes". The request carries the client
             // id in its query and no Authorization header.
             return Watch(c.FetchFileAsync("file-garden"), [garden](const std::vector<std::uint8_t>& b) {
                 return std::to_string(b.size()) + (b == garden ? " plain bytes" : " other bytes");
             });
         },
         "GET /files/file-garden?client_id=" + clientId + " HTTP/1.1", Names{"Host", "Accept"}, "4096 plain bytes"},
        {"fileMissing",
         [](VarneloApiClient& c) {
             return Watch(c.FetchFileAsync("nope"), [](const std::vector<std::uint8_t>&) { return "?"; });
         },
         "GET /files/nope?client_id=" + clientId + " HTTP/1.1", Names{"Host", "Accept"},
         "failed 404 Not Found / No file nope"},
        {"itemBox",
         [](VarneloApiClient& c) {
             return Watch(c.FetchMyItemBoxCapacityAsync(), [](const ItemBoxCapacity& b) {
                 // The expected text reads in this order: 104857600 bytes (100 MiB) and 5 uploads
                 // at most, 0 bytes and 0 uploads so far, and a limit of 5.
                 std::ostringstream out;
                 out << b.MaxUploadSize() << " " << b.MaxUploadCount() << " " << b.CurrentUploadSize() << " "
                     << b.CurrentUploadCount() << " " << b.UploadLimit();
                 return out.str();
             });
         },
         "GET /files/user/post-items HTTP/1.1", Json, "104857600 5 0 0 5"},
        {"post",
         [](VarneloApiClient& c) {
             return Watch(c.PostItemAsync(Payload, "lamp.glb", ItemType::Prop),
                          [](const PostItemId& id) { return id.ItemId(); });
         },
         "POST /files/user/post-items HTTP/1.1", Upload, "posted-1"},
        {"update", [](VarneloApiClient& c) { return Watch(c.UpdateItemAsync("lantern", Payload, "lantern.glb"), 0); },
         "POST /files/user/post-items/lantern HTTP/1.1", Upload, "ok"},
        {"updateOthers", [](VarneloApiClient& c) { return Watch(c.UpdateItemAsync("brann-avatar", Payload, ""), 0); },
         "POST /files/user/post-items/brann-avatar HTTP/1.1", Upload,
         "failed 403 Forbidden / The item brann-avatar belongs to another user"},
        {"icon", [](VarneloApiClient& c) { return Watch(c.UpdateItemIconAsync(Payload, "garden", "icon.png"), 0); },
         "POST /files/user/post-items/garden/icon HTTP/1.1", Upload, "ok"},
        {"delete", [](VarneloApiClient& c) { return Watch(c.DeleteItemAsync("lantern"), 0); },
         "DELETE /files/user/post-items/lantern HTTP/1.1", Bare, "ok"},
        {"deleteMissing", [](VarneloApiClient& c) { return Watch(c.DeleteItemAsync("nope"), 0); },
         "DELETE /files/user/post-items/nope HTTP/1.1", Bare, "failed 404 Not Found / No item nope"},
        {"postEmpty",
         [](VarneloApiClient& c) {
             return Watch(c.PostItemAsync({}, "x", ItemType::Prop), [](const PostItemId&) { return "?"; });
         },
         "",
         {},
         "failed the item file is empty: nothing was sent"},
        {"postUnknownKind",
         [](VarneloApiClient& c) {
             // The cast makes a value outside the three known kinds; the client must refuse it and
             // name the number.
             return Watch(c.PostItemAsync(Payload, "x", static_cast<ItemType>(7)),
                          [](const PostItemId&) { return "?"; });
         },
         "",
         {},
         "failed item type 7 is not character, environment or prop: nothing was sent"},
        {"updateEmpty",
         [](VarneloApiClient& c) { return Watch(c.UpdateItemAsync("lantern", {}, "x"), 0); },
         "",
         {},
         "failed the item file is empty: nothing was sent"},
        {"iconEmpty",
         [](VarneloApiClient& c) { return Watch(c.UpdateItemIconAsync({}, "lantern", "x"), 0); },
         "",
         {},
         "failed the icon is empty: nothing was sent"},
    };
    for (const auto& c : cases) {
        // Without this, requests from earlier cases would still be in the record and the checks on
        // the count and on requests[0] would fail.
        server.ClearRequests();
        Started started = c.start(*client);
        ASSERT_TRUE(RunUntil([&] { return !started.wait->KeepWaiting(); })) << c.name;
        EXPECT_EQ(started.outcome(), c.outcome) << c.name;
        auto requests = server.Requests();
        if (c.requestLine.empty()) {
            EXPECT_TRUE(requests.empty()) << c.name;
            continue;
        }
        // Has to be an ASSERT, because the lines below index the first request.
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0].RequestLine(), c.requestLine) << c.name;
        EXPECT_EQ(requests[0].HeaderNames(), c.headers) << c.name;
        EXPECT_EQ(requests[0].Header("Accept"), "application/vnd.varnelo.v1+json") << c.name;
        // Whether the header must be there is already settled by the name list; here only its
        // value is checked when it is present.
        bool authorized = false;
        std::string authorization = requests[0].Header("Authorization", &authorized);
        if (authorized) {
            EXPECT_EQ(authorization, "Bearer " + tokens.accessToken) << c.name;
        }
        // Uploads are left out because their Content-Type holds a random boundary, which the
        // multipart test takes apart.
        if (c.headers == Json || c.headers == PublicJson) {
            EXPECT_EQ(requests[0].Header("Content-Type"), "application/problem+json") << c.name;
        }
        // rfind with position 0 matches only at the start of the text, which makes it a prefix
        // test.
        if (c.requestLine.rfind("GET", 0) == 0 || c.requestLine.rfind("DELETE", 0) == 0) {
            EXPECT_TRUE(requests[0].body.empty()) << c.name;
        }
    }
}

TEST_F(Operations, UploadBodiesAreMultipartWithAFreshBoundary) {
    std::vector<std::uint8_t> payload(3000);
    // Since 7 is odd, the products modulo 256 run through all byte values within the first 256
    // entries. The payload thus holds zeros, line breaks and dashes, which a body treated as text
    // would damage.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    // The empty file name must come out as "file.dat" in the body, as the expected text below
    // shows.
    auto posted = client->PostItemAsync(payload, "", ItemType::Prop);
    auto updated = client->UpdateItemAsync("garden", payload, "garden.glb");
    ASSERT_TRUE(Finish(posted));
    ASSERT_TRUE(Finish(updated));
    ASSERT_TRUE(posted->IsCompleted());
    EXPECT_EQ(server.LastUpload(posted->Result().ItemId()), payload);
    EXPECT_EQ(server.LastUpload("garden"), payload);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> boundaries;
    for (const auto& request : requests) {
        std::string type = request.Header("Content-Type");
        const std::string prefix = "multipart/form-data; boundary=\"";
        ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
        // Cuts out what lies between the prefix and the closing quote. The prefix has 31
        // characters, so a 40-character boundary makes a header of 72, and 72 - 31 - 1 gives 40
        // again.
        std::string boundary = type.substr(prefix.size(), type.size() - prefix.size() - 1);
        EXPECT_EQ(type.back(), '"');
        EXPECT_EQ(boundary.size(), 40u);
        EXPECT_EQ(boundary.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  std::string::npos);
        boundaries.push_back(boundary);
        // The requests are told apart by path, so their order of arrival does not matter. Only a
        // new post has the bare path, and only it carries the itemType part.
        bool post = request.Path() == "/files/user/post-items";
        std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                               (post ? "file.dat" : "garden.glb") +
                               "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                               std::string(payload.begin(), payload.end()) + "\r\n";
        if (post)
            expected += "--" + boundary +
                        "\r\nContent-Disposition: form-data; name=\"itemType\"\r\nContent-Type: text/plain; "
                        "encoding=utf-8\r\n\r\nprop\r\n";
        // The two dashes after the boundary mark the end of the whole body; every other delimiter
        // lacks them.
        expected += "--" + boundary + "--\r\n";
        EXPECT_EQ(request.body, expected) << request.RequestLine();
        EXPECT_EQ(request.Header("Content-Length"), std::to_string(expected.size()));
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
}

TEST_F(Operations, DownloadReportsProgressOncePerFrameUntilItFinishes) {
    std::vector<std::uint8_t> plain(200000);
    // Mixing in the higher bits makes neighbouring blocks of 256 bytes differ (byte 0 is 0, byte
    // 256 is 1), so a piece that is lost or swapped does not go unnoticed.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    server.PutItemFile("big", plain);
    // Eight pieces with 40 ms between them stretch the transfer to roughly 300 ms, long enough to
    // span several frames.
    VarneloDevServer::Fault slow;
    slow.kind = VarneloDevServer::Fault::Kind::Slow;
    slow.path = "/files/big";
    slow.chunks = 8;
    slow.delayMs = 40;
    server.InjectFault(slow);

    auto handle = client->FetchFileAsync("big");
    EXPECT_TRUE(handle->KeepWaiting());
    EXPECT_EQ(handle->CurrentProgress(), 0.0f) << "reported inside the call, before any byte arrived";
    std::vector<float> reports;
    // Registered before the first frame runs, so no report from a frame is missed.
    handle->On([](const std::vector<std::uint8_t>&) {}, nullptr, [&](float v) { reports.push_back(v); });
    bool transferDone = false;
    auto& pump = Engine::WebRequestSystem::Install(runtime);
    const auto end = std::chrono::steady_clock::now() + StageTest::Scaled(StageTest::WaitLimit);
    // The loop is written out instead of using RunUntil because reports must be counted around
    // each single frame. It may also end on the time limit, which the IsCompleted assertion after
    // it catches.
    while (handle->KeepWaiting() && std::chrono::steady_clock::now() < end) {
        const std::size_t before = reports.size();
        runtime.RunFrame(1.0f / 60);
        if (pump.ActiveCount() > 0) pump.WaitForActivity(std::chrono::milliseconds(10));
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // One report in every frame until the transfer finishes, none after it (while the file
        // is decrypted).
        ASSERT_LE(reports.size() - before, 1u);
        // The first frame without a report marks the transfer as finished; from then on any
        // further report is an error.
        if (reports.size() > before) ASSERT_FALSE(transferDone) << "a report after a frame without one";
        else transferDone = true;
    }
    ASSERT_TRUE(handle->IsCompleted());
    EXPECT_EQ(handle->Result(), plain);
    ASSERT_GT(reports.size(), 4u) << "eight pieces 40 ms apart take several frames";
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i], reports[i - 1]);
    EXPECT_GT(reports.back(), 0.0f);
    EXPECT_LE(reports.back(), 1.0f);
    EXPECT_EQ(handle->CurrentProgress(), reports.back());
}

TEST_F(Operations, UploadReportsItsProgressToo) {
    // 4u << 20 is 4194304 bytes. How many reports such an upload yields depends on its speed, so
    // only their range is checked.
    std::vector<std::uint8_t> payload(4u << 20, 0x5a);
    auto handle = client->PostItemAsync(payload, "big.vrm", ItemType::Character);
    std::vector<float> reports;
    handle->On([](const PostItemId&) {}, nullptr, [&](float v) { reports.push_back(v); });
    ASSERT_TRUE(Finish(handle));
    std::string why;
    // Called only for the message it writes, which explains a failure in the assertion below;
    // without an error the text stays empty.
    ServiceTests::As<ApiFailureException>(handle->Error(), &why);
    ASSERT_TRUE(handle->IsCompleted()) << why;
    for (float v : reports) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_EQ(server.LastUpload(handle->Result().ItemId())->size(), payload.size());
}

// All four are started before any frame runs, so they overlap, and the wait ends only when the
// last is done, whatever order they finish in.
TEST_F(Operations, SeveralRequestsInFlightAtOnce) {
    auto profile = client->FetchMyUserProfileAsync();
    auto items = client->FetchMyItemsAsync();
    auto file = client->FetchFileAsync("file-lantern");
    auto box = client->FetchMyItemBoxCapacityAsync();
    ASSERT_TRUE(RunUntil([&] {
        return !profile->KeepWaiting() && !items->KeepWaiting() && !file->KeepWaiting() && !box->KeepWaiting();
    }));
    EXPECT_TRUE(profile->IsCompleted() && items->IsCompleted() && file->IsCompleted() && box->IsCompleted());
    EXPECT_EQ(file->Result(), ServiceTests::SeededPlaceholder(2048, 2));
}
