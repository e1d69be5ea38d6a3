/*
 * Groups four descriptive texts about the uploading application into a value that is read through
 * accessors and has no setters.
 */
#pragma once

#include <string>

namespace Tessaly::Varnelo::ApiClient::V1 {

// The application through which an item was uploaded.
class UploadClient {
public:
    UploadClient() = default;
    // All four parameters are strings, so the compiler cannot notice swapped arguments; keep the
    // order id, name, developer, icon address at every call.
    UploadClient(std::string clientId, std::string name, std::string developer, std::string iconUri)
        : clientId_(std::move(clientId)), name_(std::move(name)), developer_(std::move(developer)),
          iconUri_(std::move(iconUri)) {}

    const std::string& ClientId() const { return clientId_; }
    const std::string& Name() const { return name_; }
    const std::string& Developer() const { return developer_; }
    const std::string& IconUri() const { return iconUri_; }

private:
    std::string clientId_;
    std::string name_;
    std::string developer_;
    std::string iconUri_;
};

} // namespace Tessaly::Varnelo::ApiClient::V1
