/*
 * Turns typed reports into a method name plus an array of host values and hands both to the host
 * interop. The public functions keep no state: they wrap their arguments with Text, Int or Flag
 * and make one Call, which looks up the runtime afresh, so a report follows whichever runtime is
 * current at that moment.
 */
#include "Scripts/HostBridge.h"

#include "Engine/Core/Runtime.h"
#include "Engine/Platform/HostInterop.h"

#include <array>
#include <string>

namespace {

// The interop is checked before the values are built, so without a host the call throws and
// converts nothing. Exceptions from Invoke are not caught here and reach the caller.
template <class... Args> void Call(std::string_view method, Args&&... args) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    Engine::HostInterop* interop = runtime ? runtime->GetHostInterop() : nullptr;
    if (!interop) throw Engine::HostInteropError("no host to call " + std::string(method) + " on");
    // Keeps the arguments in call order; a report without arguments gives an array of size zero.
    const std::array<Engine::HostValue, sizeof...(Args)> values{Engine::HostValue(std::forward<Args>(args))...};
    interop->Invoke(HostBridge::ClassName, method, values);
}

// Copies the view into a string of its own, so the value does not depend on the caller's buffer.
Engine::HostValue Text(std::string_view text) { return Engine::HostValue(std::string(text)); }
Engine::HostValue Int(std::int32_t value) { return Engine::HostValue(value); }
Engine::HostValue Flag(bool value) { return Engine::HostValue(value); }

} // namespace

void HostBridge::onStart() { Call("onStart"); }
void HostBridge::onChangedFullscreen(bool isFullScreen) { Call("onChangedFullscreen", Flag(isFullScreen)); }
void HostBridge::onUpdateFrame(std::int32_t width, std::int32_t height, std::int32_t nativeTextureHandle) {
    // The three values share one type, so swapping two of them would still compile; the order here
    // is the order the host receives.
    Call("onUpdateFrame", Int(width), Int(height), Int(nativeTextureHandle));
}
void HostBridge::onVrmLoadedFromPath(std::string_view path) { Call("onVrmLoadedFromPath", Text(path)); }
void HostBridge::onFailedToLoadVrmFromPath(std::string_view path) { Call("onFailedToLoadVrmFromPath", Text(path)); }
void HostBridge::onEncryptedVrmLoadedFromPath(std::string_view path) {
    Call("onEncryptedVrmLoadedFromPath", Text(path));
}
void HostBridge::onFailedToLoadEncryptedVrmFromPath(std::string_view path) {
    Call("onFailedToLoadEncryptedVrmFromPath", Text(path));
}
void HostBridge::onStartAnimation(std::string_view motionName) { Call("onStartAnimation", Text(motionName)); }
void HostBridge::onRequestLoadRefreshToken() { Call("onRequestLoadRefreshToken"); }
void HostBridge::onRequestStoreRefreshToken(std::string_view refreshToken) {
    Call("onRequestStoreRefreshToken", Text(refreshToken));
}
void HostBridge::onRequestDeleteRefreshToken() { Call("onRequestDeleteRefreshToken"); }
void HostBridge::onFailedToCoordinateWithVarnelo() { Call("onFailedToCoordinateWithVarnelo"); }
void HostBridge::onReceiveUserProfileFromOmbra(std::string_view profileJson) {
    Call("onReceiveUserProfileFromOmbra", Text(profileJson));
}
void HostBridge::onReceivedItems(std::string_view itemsJson) { Call("onReceivedItems", Text(itemsJson)); }
void HostBridge::onVrmLoaded(std::string_view fileId) { Call("onVrmLoaded", Text(fileId)); }
void HostBridge::onFailedToLoadVrm(std::string_view fileId) { Call("onFailedToLoadVrm", Text(fileId)); }
