#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace shopharvest::market {

// How a host's certificate is spoiled, for the tests of the client's certificate checks.
enum class TCertificateFault
{
    None,
    WrongName,  // signed by the authority, but for another host name
    SelfSigned, // names the host, but signed by nobody the client trusts
};

// Reads "HOST:wrong-name" or "HOST:self-signed"; false with error for anything else.
bool ParseCertificateFault(const std::string& text, std::string& host, TCertificateFault& fault,
                           std::string& error);

struct TKeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TCertificateDeleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct TContextDeleter
{
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// The marketplace's own certificate authority, made new at every start and held in memory
// only: a client trusts it when it is handed the authority's certificate. Host certificates
// are issued on the first tunnel to a host and kept for the server's life. Any thread.
class TTestAuthority final
{
public:
    TTestAuthority();
    TTestAuthority(const TTestAuthority&) = delete;
    TTestAuthority& operator=(const TTestAuthority&) = delete;

    // False when OpenSSL could not make the key or the certificate.
    bool Valid() const { return m_certificate != nullptr; }
    // The authority's certificate as PEM text.
    std::string CertificatePem() const;
    void SetFault(const std::string& host, TCertificateFault fault);
    // The server context that presents host's certificate; null when it cannot be made.
    SSL_CTX* ContextFor(const std::string& host);

private:
    std::unique_ptr<EVP_PKEY, TKeyDeleter> m_key;     // signs the host certificates
    std::unique_ptr<EVP_PKEY, TKeyDeleter> m_hostKey; // one key for every host certificate
    std::unique_ptr<X509, TCertificateDeleter> m_certificate;
    std::mutex m_mutex; // guards the two maps
    std::map<std::string, TCertificateFault> m_faults;
    std::map<std::string, std::unique_ptr<SSL_CTX, TContextDeleter>> m_contexts;
};

} // namespace shopharvest::market
