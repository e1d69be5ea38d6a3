#pragma once

#include <string>
#include <vector>

// The built local service stand-in as its own process on a free loopback port, stopped with the
// object. BaseUrl() is empty when it did not start in time.
class DevServerProcess {
public:
    explicit DevServerProcess(const std::vector<std::string>& args);
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    const std::string& BaseUrl() const { return baseUrl_; }

private:
    int pid_ = -1;
    int output_ = -1;
    std::string baseUrl_;
};
