/*
 * Creates a P-256 key and a certificate signed with that same key, and writes both as PEM files
 * into a private temporary folder. OpenSSL objects and files are held by Owned, so they are
 * released when a Check throws. The order matters: every field and extension must be in place
 * before the signature, and the files are written last. The destructor removes the folder, so the
 * paths are valid only while the object lives.
 */
#include "Tools/varnelo-devserver/SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace VarneloDevServer {

namespace {

template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)> using Owned = std::unique_ptr<T, Deleter<T, Free>>;

// fclose returns an int, while Deleter needs a function returning void. unique_ptr skips the
// deleter for null, so a failed fopen is not closed.
void CloseFile(FILE* f) { std::fclose(f); }

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

void WritePem(const std::filesystem::path& path, auto&& write) {
    Owned<FILE, CloseFile> file(std::fopen(path.c_str(), "wb"));
    Check(file != nullptr, "cannot write a PEM file");
    Check(write(file.get()) == 1, "cannot encode a PEM file");
}

} // namespace

SelfSignedCertificate::SelfSignedCertificate() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnelo-tls-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the folder name can be read from `pattern`
    // only afterwards.
    Check(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
    folder_ = pattern;
    certificate_ = folder_ / "cert.pem";
    key_ = folder_ / "key.pem";

    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Check(key != nullptr, "key generation failed");
    Owned<X509, X509_free> cert(X509_new());
    Check(cert != nullptr, "no certificate");
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour in the past tolerates small clock differences; the end is 24 hours from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // Points into the certificate, which keeps ownership, so it must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients check an IP address against the IP entries here, so the common name alone would not
    // do.
    Owned<X509_EXTENSION, X509_EXTENSION_free> san(
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"));
    // X509_add_ext stores a copy, so `san` still frees its own.
    Check(san != nullptr && X509_add_ext(cert.get(), san.get(), -1) == 1, "cannot add the subject alternative name");
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing failed");

    // No cipher or passphrase is given, so the key is written unencrypted.
    WritePem(key_, [&](FILE* f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    WritePem(certificate_, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
}

SelfSignedCertificate::~SelfSignedCertificate() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace VarneloDevServer
