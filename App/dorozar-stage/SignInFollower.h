#pragma once

#include <functional>
#include <memory>
#include <string>

// Stands in for the person at the browser when the service's sign-in page approves at once (the
// local stand-in): fetches the page without following its redirect, and when the redirect goes
// to the page's redirect URI, hands on that redirect's query as the host would. Transfers move
// only in Poll, which never blocks. Nothing it logs carries the page's or the redirect's query
// (they hold the state and the code). Main thread only.
class SignInFollower {
public:
    using Deliver = std::function<void(const std::string& query)>;

    explicit SignInFollower(Deliver deliver);
    ~SignInFollower();
    SignInFollower(const SignInFollower&) = delete;
    SignInFollower& operator=(const SignInFollower&) = delete;

    // Starts fetching the sign-in page (the system browser's opener).
    void Follow(const std::string& url);
    // Moves the fetches on; a finished one delivers its query or logs why it cannot.
    void Poll();
    bool Busy() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
