#pragma once

#include <functional>
#include <string>

namespace Engine {

// Shows a web page in the system browser. On Linux it starts `xdg-open` with the address as its
// one argument (no shell); elsewhere the host installs an opener. Tests install their own.
class SystemBrowser {
public:
    using Opener = std::function<void(const std::string& url)>;

    // Only http and https addresses are opened; anything else is refused with an error in the log.
    static void Open(const std::string& url);
    // Replaces how pages are opened; nullptr restores the platform's way.
    static void SetOpener(Opener opener);
    // The platform's way, whatever opener is installed (for openers that add to it).
    static void OpenWithPlatform(const std::string& url);
};

} // namespace Engine
