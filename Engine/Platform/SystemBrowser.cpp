#include "Engine/Platform/SystemBrowser.h"

#include "Engine/Core/Log.h"

#include <cstring>
#include <mutex>
#include <thread>

#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace Engine {

namespace {

struct OpenerSlot {
    std::mutex mutex;
    SystemBrowser::Opener opener;
};

OpenerSlot& Slot() {
    static OpenerSlot slot;
    return slot;
}

void PlatformOpen(const std::string& url) {
#if defined(__linux__) && !defined(__ANDROID__)
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Log::Error(std::string("cannot start xdg-open to show the page: ") + std::strerror(error));
        return;
    }
    // Reaped in the background so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
#else
    (void)url;
    Log::Error("no system browser opener is installed");
#endif
}

} // namespace

void SystemBrowser::Open(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Error("refusing to open a page that is not http or https");
        return;
    }
    Opener opener;
    {
        std::lock_guard lock(Slot().mutex);
        opener = Slot().opener;
    }
    if (opener) opener(url);
    else PlatformOpen(url);
}

void SystemBrowser::OpenWithPlatform(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Log::Error("refusing to open a page that is not http or https");
        return;
    }
    PlatformOpen(url);
}

void SystemBrowser::SetOpener(Opener opener) {
    std::lock_guard lock(Slot().mutex);
    Slot().opener = std::move(opener);
}

} // namespace Engine
