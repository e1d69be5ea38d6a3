// varnelo-devserver: the local stand-in for the online item service.
//   varnelo-devserver [--port N] [--settings FILE] [--avatar PATH] [--sign-in-user ID] [--quiet]
// Listens on 127.0.0.1 only and prints its base URL as the first line of stdout; serves until
// SIGINT or SIGTERM. Without --avatar the avatar item's file is the build's sample avatar.
// Control endpoints (the README documents them): POST/DELETE /_control/faults,
// GET /_control/requests, POST /_control/sessions.

#include "Tools/varnelo-devserver/DevServer.h"
#include "Tools/varnelo-devserver/SettingsFile.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

int Usage(const std::string& problem) {
    std::cerr
        << "varnelo-devserver: " << problem << "\n"
        << "usage: varnelo-devserver [--port N] [--settings FILE] [--avatar PATH] [--sign-in-user ID] [--quiet]\n";
    return 2;
}

// The whole text as a whole number in [low, high], or std::invalid_argument naming the flag.
int WholeNumber(const std::string& flag, const std::string& text, int low, int high) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw std::invalid_argument(flag + " needs a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

} // namespace

int main(int argc, char** argv) {
    VarneloDevServer::DevServer::Options options;
    options.avatar = VARNELO_DEFAULT_AVATAR;
    std::filesystem::path settings = VARNELO_DEFAULT_SETTINGS;
    int port = 0;
    bool quiet = false;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--port") port = WholeNumber(arg, value(), 0, 65535);
            else if (arg == "--settings") settings = value();
            else if (arg == "--avatar") options.avatar = value();
            else if (arg == "--sign-in-user")
                options.signInUser = WholeNumber(arg, value(), 0, std::numeric_limits<int>::max());
            else if (arg == "--quiet") quiet = true;
            else return Usage("unknown argument " + arg);
        }
    } catch (const std::exception& e) {
        return Usage(e.what());
    }

    // Blocked before the server's threads start, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        VarneloDevServer::ReadSettingsFile(settings, options);
        VarneloDevServer::DevServer server(options);
        if (!quiet) server.SetRequestLog([](const std::string& line) { std::cerr << line << std::endl; });
        server.Start(port);
        std::cout << server.BaseUrl() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "varnelo-devserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
