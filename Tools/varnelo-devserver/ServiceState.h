#pragma once

// Internal to the stand-in: its data (users, items, stored files) and its OAuth bookkeeping
// (authorization codes, sessions). Thread-safe: every member takes the state's lock.

#include "Tools/varnelo-devserver/DevServer.h"
#include "Tools/varnelo-devserver/Fault.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VarneloDevServer {

using Json = nlohmann::ordered_json;
using FileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct User {
    int id = 0;
    std::string name, profileText, icon;
    bool banned = false;
};

struct Item {
    Json wire; // the item's wire record
    int owner = 0;
    std::vector<std::uint8_t> lastUpload; // plain bytes of the latest upload
    std::vector<std::uint8_t> icon;
    bool posted = false; // uploaded through the API (counts against the item box)
};

struct Session {
    int userId = 0;
    std::string accessToken, refreshToken;
    bool revoked = false;
};

struct AuthorizationCode {
    int userId = 0;
    std::string clientId, redirectUri, challenge;
    bool used = false;
};

class ServiceState {
public:
    explicit ServiceState(DevServer::Options options);

    const DevServer::Options& Options() const { return options_; }

    std::optional<User> FindUser(int id) const;
    std::vector<Json> ItemsOf(int owner) const;
    std::optional<Json> FindItem(const std::string& itemId) const;
    FileBytes File(const std::string& fileId) const;
    void PutFile(const std::string& fileId, std::span<const std::uint8_t> plain);

    // Item box of the user's posted items.
    Json Capacity(int userId) const;
    // A new posted item; nullopt when the item box is full.
    std::optional<std::string> PostItem(int userId, const std::string& kind, const std::string& fileName,
                                        std::span<const std::uint8_t> plain);
    enum class Change { Done, NotFound, Forbidden };
    Change UpdateItemFile(int userId, const std::string& itemId, std::span<const std::uint8_t> plain);
    Change UpdateItemIcon(int userId, const std::string& itemId, std::span<const std::uint8_t> icon);
    Change DeleteItem(int userId, const std::string& itemId);
    std::optional<std::vector<std::uint8_t>> LastUpload(const std::string& itemId) const;

    std::string IssueCode(int userId, const std::string& clientId, const std::string& redirectUri,
                          const std::string& challenge);
    // Marks the code used; nullopt when unknown or used before.
    std::optional<AuthorizationCode> RedeemCode(const std::string& code);
    Session StartSession(int userId);
    // A new session for a live refresh token (the old one ends); nullopt otherwise.
    std::optional<Session> Refresh(const std::string& refreshToken);
    std::optional<Session> SessionOf(const std::string& accessToken) const;
    // Every session issued, revoked ones included.
    std::vector<Session> Sessions() const;
    bool Revoke(const std::string& accessToken);

    void AddFault(Fault fault);
    void ClearFaults();
    // The first matching fault, counted as used.
    std::optional<Fault> TakeFault(const std::string& method, const std::string& path);

private:
    void Seed();
    void AddItem(Json wire, int owner, std::span<const std::uint8_t> plain);

    DevServer::Options options_;
    mutable std::mutex mutex_;
    std::map<int, User> users_;
    std::vector<Item> items_;
    std::map<std::string, FileBytes> files_;
    std::map<std::string, AuthorizationCode> codes_;
    std::map<std::string, Session> sessions_; // by access token
    std::vector<Fault> faults_;
    int nextId_ = 1;
};

} // namespace VarneloDevServer
