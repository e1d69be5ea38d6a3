#pragma once

#include <filesystem>

namespace VarneloDevServer {

// A fresh key and a self-signed certificate for 127.0.0.1 written as PEM files into a new
// temporary folder, removed again with this object. Serves to show that clients refuse a TLS
// peer they cannot verify.
class SelfSignedCertificate {
public:
    SelfSignedCertificate();
    ~SelfSignedCertificate();
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    const std::filesystem::path& CertificateFile() const { return certificate_; }
    const std::filesystem::path& KeyFile() const { return key_; }

private:
    std::filesystem::path folder_, certificate_, key_;
};

} // namespace VarneloDevServer
