#pragma once

#include <functional>
#include <string>

namespace Engine {

class Runtime;

// Shows a web page in the system browser, per runtime: each stage has its own host and so its
// own way to show a page. The platform's way: on desktop Linux `xdg-open` with the address as
// its one argument (no shell); elsewhere there is none, and the host sets an opener.
class SystemBrowser {
public:
    using Opener = std::function<void(const std::string& url)>;

    static SystemBrowser& Of(Runtime& runtime);

    // Through the opener of the runtime whose frame runs on this thread (the platform's way
    // without one). Only http and https addresses are opened; anything else is refused with an
    // error in the log.
    static void Open(const std::string& url);
    // The platform's way, whatever opener is set (for openers that add to it).
    static void OpenWithPlatform(const std::string& url);

    void OpenPage(const std::string& url);
    // Replaces how this runtime opens pages; nullptr restores the platform's way.
    void SetOpener(Opener opener) { opener_ = std::move(opener); }

private:
    Opener opener_;
};

} // namespace Engine
