/*
 * Stores a user's number, texts and ban flag as a read-only value; the strings are taken by value
 * and moved in, so temporaries are not copied.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// A user's public profile.
class UserProfile {
public:
    // A default-made profile has user number 0, empty texts and no ban, which the member
    // initialisers below supply.
    UserProfile() = default;
    UserProfile(std::int32_t userId, std::string userName, std::string profileText, std::string iconUri, bool isBanned)
        : userId_(userId), userName_(std::move(userName)), profileText_(std::move(profileText)),
          iconUri_(std::move(iconUri)), isBanned_(isBanned) {}

    std::int32_t UserId() const { return userId_; }
    const std::string& UserName() const { return userName_; }
    const std::string& ProfileText() const { return profileText_; }
    const std::string& IconUri() const { return iconUri_; }
    // Merely reports the stored flag; the other accessors return their data for a banned user just
    // the same.
    bool IsBanned() const { return isBanned_; }

private:
    std::int32_t userId_ = 0;
    std::string userName_;
    std::string profileText_;
    std::string iconUri_;
    bool isBanned_ = false;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
