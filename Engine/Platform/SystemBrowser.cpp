/*
 * Shows a web address through the runtime's opener or, without one, the platform's. Open looks up
 * the current runtime and goes through OpenPage. OpenWithPlatform passes the opener by, so an
 * opener can call it without ending up in itself. Both paths check the address first.
 */
#include "Engine/Platform/SystemBrowser.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Runtime.h"

#include <cstring>
#include <thread>

#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
// POSIX leaves this declaration to the program; the child gets its environment through it.
extern char** environ;
#endif

namespace Engine {

namespace {

bool IsWebAddress(const std::string& url) {
    // Searching backwards from position 0 can match only at the start, which makes this a
    // case-sensitive prefix test.
    if (url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0) return true;
    Log::Error("refusing to open a page that is not http or https");
    return false;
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
    // posix_spawnp returns the error number itself rather than setting errno.
    if (error != 0) {
        Log::Error(std::string("cannot start xdg-open to show the page: ") + std::strerror(error));
        return;
    }
    // Reaped in the background so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        // Blocks until the child exits, hence the separate thread; it holds its own copy of pid
        // and may outlive this call.
        waitpid(pid, &status, 0);
    }).detach();
#else
    (void)url;
    Log::Error("no system browser opener is installed");
#endif
}

} // namespace

SystemBrowser& SystemBrowser::Of(Runtime& runtime) { return runtime.Service<SystemBrowser>(); }

void SystemBrowser::Open(const std::string& url) {
    if (Runtime* runtime = Runtime::Current()) Of(*runtime).OpenPage(url);
    else OpenWithPlatform(url);
}

void SystemBrowser::OpenPage(const std::string& url) {
    if (!IsWebAddress(url)) return;
    if (opener_) opener_(url);
    else PlatformOpen(url);
}

void SystemBrowser::OpenWithPlatform(const std::string& url) {
    if (IsWebAddress(url)) PlatformOpen(url);
}

} // namespace Engine
