/*
 * Turns a call named by text into a call of one C function pointer. Invoke checks the class name,
 * finds the method by comparing names in turn and reads the arguments that signature needs through
 * Arg, which throws when one is absent or of another type. The function table and the user pointer
 * come from Set, and each function gets that pointer back as its first argument.
 */
#include "Host/CBridge.h"

#include "Scripts/HostBridge.h"

#include <string>

namespace Host {

namespace {

// The argument the stage passed, of the type the call's signature has.
template <class T> const T& Arg(std::span<const Engine::HostValue> args, std::size_t index, std::string_view method) {
    // The index is tested first, so a short list throws instead of reading past the span. Surplus
    // arguments are ignored.
    if (index >= args.size() || !std::holds_alternative<T>(args[index]))
        throw Engine::HostInteropError("the arguments do not fit the host's " + std::string(method));
    return std::get<T>(args[index]);
}

} // namespace

void CBridge::Set(const stage_bridge* calls, void* user) {
    // The table is copied, so the caller's struct may go after this call; what user points at is
    // not copied. Null leaves every pointer null.
    calls_ = calls ? *calls : stage_bridge{};
    user_ = user;
}

bool CBridge::HasClass(std::string_view) { return true; }

void CBridge::Invoke(std::string_view className, std::string_view method, std::span<const Engine::HostValue> args) {
    if (className != HostBridge::ClassName)
        throw Engine::HostInteropError("a C host has no class " + std::string(className));
    const stage_bridge& c = calls_;
    // Arg returns a reference into args, so the C string lives only as long as the caller's
    // arguments. A host that needs the text later has to copy it.
    auto text = [&](std::size_t i) { return Arg<std::string>(args, i, method).c_str(); };
    auto number = [&](std::size_t i) { return Arg<std::int32_t>(args, i, method); };
    using Text = void (*)(void*, const char*);
    using None = void (*)(void*);
    auto withText = [&](Text fn) {
        // The argument is read only once the pointer is known to be set, so a call the host left
        // out never throws over its arguments.
        if (fn) fn(user_, text(0));
    };
    auto withNone = [&](None fn) {
        if (fn) fn(user_);
    };

    if (method == "onStart") withNone(c.onStart);
    else if (method == "onChangedFullscreen") {
        if (c.onChangedFullscreen) c.onChangedFullscreen(user_, Arg<bool>(args, 0, method) ? 1 : 0);
    } else if (method == "onUpdateFrame") {
        // The third number travels as a signed value and is converted here: -1 reaches the host as
        // 4294967295.
        if (c.onUpdateFrame) c.onUpdateFrame(user_, number(0), number(1), static_cast<std::uint32_t>(number(2)));
    } else if (method == "onVrmLoadedFromPath") withText(c.onVrmLoadedFromPath);
    else if (method == "onFailedToLoadVrmFromPath") withText(c.onFailedToLoadVrmFromPath);
    else if (method == "onEncryptedVrmLoadedFromPath") withText(c.onEncryptedVrmLoadedFromPath);
    else if (method == "onFailedToLoadEncryptedVrmFromPath") withText(c.onFailedToLoadEncryptedVrmFromPath);
    else if (method == "onStartAnimation") withText(c.onStartAnimation);
    else if (method == "onRequestLoadRefreshToken") withNone(c.onRequestLoadRefreshToken);
    else if (method == "onRequestStoreRefreshToken") withText(c.onRequestStoreRefreshToken);
    else if (method == "onRequestDeleteRefreshToken") withNone(c.onRequestDeleteRefreshToken);
    else if (method == "onFailedToCoordinateWithVarnelo") withNone(c.onFailedToCoordinateWithVarnelo);
    else if (method == "onReceiveUserProfileFromOmbra") withText(c.onReceiveUserProfileFromOmbra);
    else if (method == "onReceivedItems") withText(c.onReceivedItems);
    else if (method == "onVrmLoaded") withText(c.onVrmLoaded);
    else if (method == "onFailedToLoadVrm") withText(c.onFailedToLoadVrm);
    else throw Engine::HostInteropError("the host bridge has no call " + std::string(method));
}

} // namespace Host
