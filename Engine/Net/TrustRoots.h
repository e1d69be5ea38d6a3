#pragma once

#include <string>

namespace Engine {

class Runtime;

// The certificate authorities the runtime's TLS connections trust: the system store unless a
// CA bundle is set, as a file or as PEM text (for a platform without a store libcurl can
// read). Peers are always verified; this only says against what. Read when a request starts.
class TrustRoots {
public:
    static TrustRoots& Of(Runtime& runtime);

    // A PEM file of CA certificates; empty: none.
    void SetBundleFile(std::string path) { file_ = std::move(path); }
    // PEM text of CA certificates; empty: none. Taken before a bundle file when both are set.
    void SetBundlePem(std::string pem) { pem_ = std::move(pem); }
    const std::string& BundleFile() const { return file_; }
    const std::string& BundlePem() const { return pem_; }
    bool UsesSystemStore() const { return file_.empty() && pem_.empty(); }

private:
    std::string file_;
    std::string pem_;
};

} // namespace Engine
