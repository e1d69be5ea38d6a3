#pragma once

#include <cstdint>
#include <string_view>

// Every report from the stage to the host. Each call goes to the host's bridge class through
// the current runtime's host interop, fire and forget. A missing class or method, an exception
// in the host, or no host interop at all throws Engine::HostInteropError to the caller.
class HostBridge {
public:
    static constexpr std::string_view ClassName = "OmbraBridgeObject";

    static void onStart();
    static void onChangedFullscreen(bool isFullScreen);
    static void onUpdateFrame(std::int32_t width, std::int32_t height, std::int32_t nativeTextureHandle);
    static void onVrmLoadedFromPath(std::string_view path);
    static void onFailedToLoadVrmFromPath(std::string_view path);
    static void onEncryptedVrmLoadedFromPath(std::string_view path);
    static void onFailedToLoadEncryptedVrmFromPath(std::string_view path);
    static void onStartAnimation(std::string_view motionName);
    static void onRequestLoadRefreshToken();
    static void onRequestStoreRefreshToken(std::string_view refreshToken);
    static void onRequestDeleteRefreshToken();
    static void onFailedToCoordinateWithVarnelo();
    static void onReceiveUserProfileFromOmbra(std::string_view profileJson);
    static void onReceivedItems(std::string_view itemsJson);
    static void onVrmLoaded(std::string_view fileId);
    static void onFailedToLoadVrm(std::string_view fileId);
};
