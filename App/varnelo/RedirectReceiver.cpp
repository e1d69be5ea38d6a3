/*
 * Two independent routes bring the redirect's query to one callback: Listen runs an httplib server
 * on its own thread, and ReadStandardInput reads lines on a detached thread. Both cut the text
 * down with QueryOf and call the callback from the background, so it must cope with another thread
 * and with more than one call. The destructor stops and joins the server's thread only.
 */
#include "RedirectReceiver.h"

#include <httplib.h>

#include <charconv>
#include <iostream>
#include <regex>
#include <stdexcept>
#include <thread>

struct RedirectReceiver::Thread {
    std::thread serving;
};

namespace {

std::string QueryOf(const std::string& text) {
    std::size_t mark = text.find('?');
    // Text without a '?' is taken as the query itself, so "/cb?code=1" and "code=1" both give
    // "code=1".
    std::string query = mark == std::string::npos ? text : text.substr(mark + 1);
    while (!query.empty() && (query.back() == '\r' || query.back() == '\n' || query.back() == ' ')) query.pop_back();
    return query;
}

} // namespace

RedirectReceiver::RedirectReceiver(Deliver deliver) : deliver_(std::move(deliver)) {}

RedirectReceiver::~RedirectReceiver() {
    if (server_) server_->stop();
    // The serving thread uses this object, so it has to end before the members are destroyed.
    if (thread_ && thread_->serving.joinable()) thread_->serving.join();
}

bool RedirectReceiver::Listen(const std::string& redirectUri) {
    static const std::regex loopback(R"(http://(127\.0\.0\.1|localhost):(\d+)(/[^?#]*)?)");
    std::smatch match;
    if (!std::regex_match(redirectUri, match, loopback)) return false;
    const std::string digits = match[2];
    int port = 0;
    // Overflow comes back as an error here, so a port of twenty digits is refused like 65536.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
        throw std::runtime_error("the redirect URI's port " + digits + " is not a whole number from 1 to 65535");
    std::string path = match[3].matched && match[3].length() > 0 ? match[3].str() : "/";
    server_ = std::make_unique<httplib::Server>();
    server_->Get(path, [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content("Signed in. You can close this window.\n", "text/plain");
        deliver_(QueryOf(req.target));
    });
    if (!server_->bind_to_port("127.0.0.1", port)) {
        server_.reset();
        return false;
    }
    thread_ = std::make_unique<Thread>();
    thread_->serving = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void RedirectReceiver::ReadStandardInput() {
    // Detached: a read of standard input cannot be interrupted, and the process ends anyway.
    std::thread([deliver = deliver_] {
        // The thread holds its own copy of the callback and not this, so it may outlive the
        // receiver.
        std::string line;
        while (std::getline(std::cin, line))
            if (!QueryOf(line).empty()) {
                deliver(QueryOf(line));
                return;
            }
    }).detach();
}
