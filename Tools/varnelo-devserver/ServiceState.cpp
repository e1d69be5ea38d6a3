/*
 * Holds the service's users, items, encrypted files, OAuth codes, sessions and queued faults
 * behind one mutex, and hands out copies or shared pointers to constant bytes. Uploads pass
 * through AddItem or UpdateItemFile to PutFile, which encrypts them; the plain bytes of an upload
 * stay with the item. Sign-in runs from IssueCode over RedeemCode to StartSession, and Refresh
 * then replaces one session with the next. The mutex is not recursive, so methods that call
 * another locking method must release it first.
 */
#include "Tools/varnelo-devserver/ServiceState.h"

#include "Tools/varnelo-devserver/ItemFileCipher.h"
#include "Tools/varnelo-devserver/TokenText.h"

#include <algorithm>

namespace VarneloDevServer {

// Seed reads the avatar path and the file password from options_, so these must be set first.
ServiceState::ServiceState(DevServer::Options options) : options_(std::move(options)) { Seed(); }

std::optional<User> ServiceState::FindUser(int id) const {
    std::lock_guard lock(mutex_);
    auto it = users_.find(id);
    if (it == users_.end()) return std::nullopt;
    return it->second;
}

std::vector<Json> ServiceState::ItemsOf(int owner) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> result;
    for (const auto& item : items_)
        if (item.owner == owner) result.push_back(item.wire);
    return result;
}

std::optional<Json> ServiceState::FindItem(const std::string& itemId) const {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_)
        if (item.wire["itemId"] == itemId) return item.wire;
    return std::nullopt;
}

// Gives nullptr for an unknown id. PutFile swaps in a new vector instead of changing the old one,
// so a caller still holding the earlier pointer keeps reading consistent bytes.
FileBytes ServiceState::File(const std::string& fileId) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(fileId);
    return it == files_.end() ? nullptr : it->second;
}

void ServiceState::PutFile(const std::string& fileId, std::span<const std::uint8_t> plain) {
    // Encrypting before taking the lock keeps other requests from waiting for it.
    auto encrypted =
        std::make_shared<const std::vector<std::uint8_t>>(EncryptItemFile(plain, options_.fileDecryptPassword));
    std::lock_guard lock(mutex_);
    files_[fileId] = std::move(encrypted);
}

// Counts only posted items, so seeded ones take no room. With a maximum of 3 and one posted item,
// uploadLimit is 2; it stays at 0 instead of turning negative.
Json ServiceState::Capacity(int userId) const {
    std::lock_guard lock(mutex_);
    int count = 0, size = 0;
    for (const auto& item : items_)
        if (item.owner == userId && item.posted) {
            ++count;
            size += item.wire["size"].get<int>();
        }
    return Json{{"maxUploadSize", 100 * 1024 * 1024},
                {"maxUploadCount", options_.maxUploadCount},
                {"currentUploadSize", size},
                {"currentUploadCount", count},
                {"uploadLimit", std::max(0, options_.maxUploadCount - count)}};
}

std::optional<std::string> ServiceState::PostItem(int userId, const std::string& kind, const std::string& fileName,
                                                  std::span<const std::uint8_t> plain) {
    // Capacity takes the lock itself, so it must be called before this method does.
    if (Capacity(userId)["uploadLimit"].get<int>() == 0) return std::nullopt;
    std::string id, fileId;
    {
        std::lock_guard lock(mutex_);
        // The counter only rises, so ids are not reused after a deletion. The first upload becomes
        // "posted-1" with "posted-file-1".
        int n = nextId_++;
        id = "posted-" + std::to_string(n);
        fileId = "posted-file-" + std::to_string(n);
    }
    // Takes the text after the last dot: "hat.v2.glb" gives "glb", while "hat" and "hat." give an
    // empty extension.
    std::string extension = fileName.find('.') == std::string::npos ? "" : fileName.substr(fileName.rfind('.') + 1);
    Json wire{{"itemId", id},
              {"fileId", fileId},
              {"itemType", kind},
              {"title", fileName},
              {"description", ""},
              {"icon", ""},
              {"createdAt", "2024-06-01T12:00:00Z"},
              {"uploadUserId", userId},
              {"size", static_cast<int>(plain.size())},
              {"extension", extension},
              {"license", Json::object()},
              {"thumbnails", Json::array()},
              {"uploadClient",
               {{"clientId", options_.clientId}, {"name", "Dorozar Stage"}, {"developer", "Dorozar"}, {"icon", ""}}},
              {"isDenied", false}};
    AddItem(std::move(wire), userId, plain);
    std::lock_guard lock(mutex_);
    items_.back().posted = true;
    items_.back().lastUpload.assign(plain.begin(), plain.end());
    return id;
}

ServiceState::Change ServiceState::UpdateItemFile(int userId, const std::string& itemId,
                                                  std::span<const std::uint8_t> plain) {
    std::string fileId;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.wire["itemId"] == itemId; });
        // An unknown item is reported before ownership is looked at, so Forbidden implies that the
        // item exists.
        if (it == items_.end()) return Change::NotFound;
        if (it->owner != userId) return Change::Forbidden;
        it->lastUpload.assign(plain.begin(), plain.end());
        it->wire["size"] = static_cast<int>(plain.size());
        // Copied out because PutFile needs the lock, and the iterator must not be used once the
        // lock is released. The file id stays the same, so existing references lead to the new
        // content.
        fileId = it->wire["fileId"].get<std::string>();
    }
    PutFile(fileId, plain);
    return Change::Done;
}

ServiceState::Change ServiceState::UpdateItemIcon(int userId, const std::string& itemId,
                                                  std::span<const std::uint8_t> icon) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.wire["itemId"] == itemId; });
    if (it == items_.end()) return Change::NotFound;
    if (it->owner != userId) return Change::Forbidden;
    it->icon.assign(icon.begin(), icon.end());
    // The address depends only on the item id, so a second icon upload leaves it unchanged. A
    // seeded item moves from the items path to the icons path.
    it->wire["icon"] = "https://img.varnelo.example/icons/" + itemId + ".png";
    return Change::Done;
}

ServiceState::Change ServiceState::DeleteItem(int userId, const std::string& itemId) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.wire["itemId"] == itemId; });
    if (it == items_.end()) return Change::NotFound;
    if (it->owner != userId) return Change::Forbidden;
    // The file id must be read before items_.erase invalidates the iterator. A download already
    // holding the file's shared pointer can still finish.
    files_.erase(it->wire["fileId"].get<std::string>());
    items_.erase(it);
    return Change::Done;
}

// A seeded item gives an empty vector until its first update, since AddItem records no upload;
// nullopt means that the item does not exist.
std::optional<std::vector<std::uint8_t>> ServiceState::LastUpload(const std::string& itemId) const {
    std::lock_guard lock(mutex_);
    for (const auto& item : items_)
        if (item.wire["itemId"] == itemId) return item.lastUpload;
    return std::nullopt;
}

std::string ServiceState::IssueCode(int userId, const std::string& clientId, const std::string& redirectUri,
                                    const std::string& challenge) {
    std::string code = RandomToken(24);
    std::lock_guard lock(mutex_);
    // Client, redirect address and challenge are stored unchecked, for whoever redeems the code to
    // compare.
    codes_[code] = {userId, clientId, redirectUri, challenge, false};
    return code;
}

// Checking and marking happen under one lock, so two simultaneous requests cannot both redeem a
// code. The code is spent even if the caller then rejects the request. The entry stays in the map
// as used.
std::optional<AuthorizationCode> ServiceState::RedeemCode(const std::string& code) {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(code);
    if (it == codes_.end() || it->second.used) return std::nullopt;
    it->second.used = true;
    return it->second;
}

// Sessions are keyed by access token and are later only flagged as revoked, not removed, which
// lets Sessions list the ended ones.
Session ServiceState::StartSession(int userId) {
    Session session{userId, RandomToken(32), RandomToken(32), false};
    std::lock_guard lock(mutex_);
    sessions_[session.accessToken] = session;
    return session;
}

// Searches all sessions, since the map is keyed by access token. Refreshing r1 of the session (a1,
// r1) revokes it and returns (a2, r2); from then on both a1 and r1 are refused. Finding and
// revoking share one lock, so a refresh token works once even with parallel calls.
std::optional<Session> ServiceState::Refresh(const std::string& refreshToken) {
    int userId = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& s) {
            return !s.second.revoked && !refreshToken.empty() && s.second.refreshToken == refreshToken;
        });
        if (it == sessions_.end()) return std::nullopt;
        it->second.revoked = true; // refresh tokens rotate
        userId = it->second.userId;
    }
    // Called after the inner scope has released the lock, because StartSession takes it again.
    return StartSession(userId);
}

std::optional<Session> ServiceState::SessionOf(const std::string& accessToken) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(accessToken);
    if (it == sessions_.end() || it->second.revoked) return std::nullopt;
    return it->second;
}

// The order follows the access tokens, as the map sorts them, and not the time of issue.
std::vector<Session> ServiceState::Sessions() const {
    std::lock_guard lock(mutex_);
    std::vector<Session> all;
    for (const auto& [token, session] : sessions_) all.push_back(session);
    return all;
}

// True only for the call that ends the session; unknown or already revoked tokens give false. Its
// refresh token stops working too, because Refresh skips revoked sessions.
bool ServiceState::Revoke(const std::string& accessToken) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(accessToken);
    if (it == sessions_.end() || it->second.revoked) return false;
    it->second.revoked = true;
    return true;
}

void ServiceState::AddFault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void ServiceState::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Faults are tried in the order they were added. An empty method or path matches everything;
// otherwise the text must be equal, without patterns.
std::optional<Fault> ServiceState::TakeFault(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((!it->method.empty() && it->method != method) || (!it->path.empty() && it->path != path)) continue;
        // Copied first, since erasing destroys the entry. With times at 2, the first call leaves
        // 1, the second reaches 0 and removes the fault. A count that starts at 0 or below is not
        // reduced, so the fault stays until ClearFaults.
        Fault fault = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void ServiceState::AddItem(Json wire, int owner, std::span<const std::uint8_t> plain) {
    // Must be read before `wire` is moved into the item. Storing the file first means that an item
    // is not listed before its bytes can be fetched.
    std::string fileId = wire["fileId"].get<std::string>();
    PutFile(fileId, plain);
    std::lock_guard lock(mutex_);
    items_.push_back(Item{std::move(wire), owner, {}, {}, false});
}

} // namespace VarneloDevServer
