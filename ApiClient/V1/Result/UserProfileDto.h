/*
 * Receives a user's profile from JSON and converts it by copying each member, so the record can be
 * converted again or discarded afterwards.
 */
#pragma once

#include "ApiClient/V1/Result/IDtoConvertible.h"
#include "ApiClient/V1/Result/UserProfile.h"
#include "Engine/Json/JsonMapper.h"

namespace Tessaly::Varnelo::ApiClient::V1 {

struct UserProfileDto : IDtoConvertible<UserProfile> {
    std::int32_t userId = 0;
    std::string name;
    std::string profileText;
    std::string icon;
    bool isBanned = false;

    // Two names change on the way: the wire's `name` becomes UserName() and `icon` becomes
    // IconUri(). The three neighbouring strings must keep the constructor's order.
    UserProfile ConvertTo() const override { return UserProfile(userId, name, profileText, icon, isBanned); }

    static constexpr auto JsonFields() {
        using D = UserProfileDto;
        return std::make_tuple(Engine::JsonField("userId", &D::userId), Engine::JsonField("name", &D::name),
                               Engine::JsonField("profileText", &D::profileText), Engine::JsonField("icon", &D::icon),
                               Engine::JsonField("isBanned", &D::isBanned));
    }
};

} // namespace Tessaly::Varnelo::ApiClient::V1
