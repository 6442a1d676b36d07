/*
 * Builds an in-memory certificate authority with OpenSSL. For each host it builds a TLS server
 * context whose certificate that authority signs, or one spoiled with a wrong name or a self
 * signature. The constructor makes two P-256 keys and a self-signed CA certificate. If any step
 * fails, m_certificate stays null, Valid reports false and ContextFor returns null. ContextFor
 * issues a host certificate on the first request for that host and caches the context by host name
 * under m_mutex. SetFault records a fault and drops the cached context, so the next ContextFor
 * issues a fresh certificate.
 */
#include "test_authority.h"

#include <arpa/inet.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace shopharvest::market {

namespace {

constexpr char kAuthorityName[] = "ShopHarvest sample marketplace test authority";
// Thirty days in seconds: 30 × 24 × 3600 = 2592000.
constexpr long kValidSeconds = 30L * 24 * 3600;

std::unique_ptr<EVP_PKEY, TKeyDeleter> NewKey()
{
    // EVP_EC_gen returns null on failure, and the constructor checks both keys before using them.
    return std::unique_ptr<EVP_PKEY, TKeyDeleter>(EVP_EC_gen("P-256"));
}

bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer certificate supplies the key identifier for an authority key identifier
    // extension, and certificate supplies its own. For a self-signed certificate both arguments
    // are the same certificate.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    // value is OpenSSL's configuration syntax, such as "critical,CA:TRUE". A value that cannot be
    // parsed gives null, and every caller then abandons the certificate.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // The extension is freed once the add has been tried, whether or not it succeeded.
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for subject with key's public half, not yet signed. issuerName null: the
// certificate names itself as its issuer.
std::unique_ptr<X509, TCertificateDeleter> NewCertificate(const std::string& subject, EVP_PKEY* key,
                                                          X509_NAME* issuerName)
{
    std::unique_ptr<X509, TCertificateDeleter> certificate(X509_new());
    if (!certificate)
        return nullptr;
    X509* raw = certificate.get();
    // The serial is eight random bytes, so two certificates issued in one run are unlikely to
    // share one.
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F; // a positive number
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(raw));
    BN_free(number);
    // Version 3 is what allows the extensions added by the callers.
    X509_set_version(raw, X509_VERSION_3);
    // An hour back, so a clock a little behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(raw), -3600);
    X509_gmtime_adj(X509_getm_notAfter(raw), kValidSeconds);
    X509_set_pubkey(raw, key);
    X509_NAME* name = X509_get_subject_name(raw);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1, 0);
    // When issuerName is null, the subject name is also the issuer name. The caller still chooses
    // which key signs the certificate.
    X509_set_issuer_name(raw, issuerName ? issuerName : name);
    return certificate;
}

bool IsAddress(const std::string& host)
{
    unsigned char bytes[16];
    // Both IPv4 and IPv6 literals count as addresses. A 16-byte buffer holds either form.
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

} // namespace

bool ParseCertificateFault(const std::string& text, std::string& host, TCertificateFault& fault,
                           std::string& error)
{
    // The split is at the last colon, so a host that contains colons keeps all of them except the
    // final one. For example, "::1:self-signed" gives host "::1" and kind "self-signed".
    const size_t colon = text.rfind(':');
    const std::string kind = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    host = colon == std::string::npos ? std::string() : text.substr(0, colon);
    if (kind == "wrong-name")
        fault = TCertificateFault::WrongName;
    else if (kind == "self-signed")
        fault = TCertificateFault::SelfSigned;
    // No colon at all, an empty host (":wrong-name") or an unknown kind fails. fault may already
    // have been set when only the host is empty.
    if (host.empty() || (kind != "wrong-name" && kind != "self-signed")) {
        error = "--bad-cert needs HOST:wrong-name or HOST:self-signed, not '" + text + "'";
        return false;
    }
    return true;
}

TTestAuthority::TTestAuthority() : m_key(NewKey()), m_hostKey(NewKey())
{
    if (!m_key || !m_hostKey)
        return;
    std::unique_ptr<X509, TCertificateDeleter> certificate =
        NewCertificate(kAuthorityName, m_key.get(), nullptr);
    if (!certificate)
        return;
    X509* raw = certificate.get();
    // Marks the certificate as a CA that may sign certificates and CRLs. It also gives the
    // certificate a subject key identifier, which the host certificates' authority key identifier
    // points to. The certificate signs itself with m_key.
    if (!AddExtension(raw, raw, NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(raw, raw, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(raw, raw, NID_subject_key_identifier, "hash") ||
        X509_sign(raw, m_key.get(), EVP_sha256()) == 0)
        return;
    // Only a fully signed certificate is kept, and every early return leaves m_certificate null.
    m_certificate = std::move(certificate);
}

std::string TTestAuthority::CertificatePem() const
{
    if (!m_certificate)
        return {};
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, m_certificate.get());
    char* data = nullptr;
    // BIO_get_mem_data gives a pointer into the BIO's buffer, not a terminated string. The text is
    // therefore copied by length before the BIO is freed.
    const long length = BIO_get_mem_data(memory, &data);
    std::string pem(data, size_t(length));
    BIO_free(memory);
    return pem;
}

void TTestAuthority::SetFault(const std::string& host, TCertificateFault fault)
{
    std::lock_guard lock(m_mutex);
    // A later SetFault for the same host replaces the earlier fault. Erasing the cached context
    // makes the next ContextFor issue a certificate with the new fault.
    m_faults[host] = fault;
    m_contexts.erase(host);
}

SSL_CTX* TTestAuthority::ContextFor(const std::string& host)
{
    std::lock_guard lock(m_mutex);
    // A host's context is issued once and then returned again on each call until SetFault drops
    // it.
    if (const auto found = m_contexts.find(host); found != m_contexts.end())
        return found->second.get();
    if (!m_certificate)
        return nullptr;
    const auto fault = m_faults.find(host);
    const TCertificateFault spoiled =
        fault == m_faults.end() ? TCertificateFault::None : fault->second;
    // A wrong-name certificate names a host under the reserved .invalid domain, so it cannot match
    // the host that was asked for.
    const std::string named =
        spoiled == TCertificateFault::WrongName ? "other.example.invalid" : host;
    const bool selfSigned = spoiled == TCertificateFault::SelfSigned;
    std::unique_ptr<X509, TCertificateDeleter> certificate = NewCertificate(
        named, m_hostKey.get(), selfSigned ? nullptr : X509_get_subject_name(m_certificate.get()));
    if (!certificate)
        return nullptr;
    X509* raw = certificate.get();
    // issuer feeds AddExtension the key identifier for the authority key identifier extension.
    X509* issuer = selfSigned ? raw : m_certificate.get();
    const std::string alternative = (IsAddress(named) ? "IP:" : "DNS:") + named;
    if (!AddExtension(raw, issuer, NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(raw, issuer, NID_ext_key_usage, "serverAuth") ||
        !AddExtension(raw, issuer, NID_subject_alt_name, alternative.c_str()) ||
        (!selfSigned && !AddExtension(raw, issuer, NID_authority_key_identifier, "keyid:always")) ||
        X509_sign(raw, selfSigned ? m_hostKey.get() : m_key.get(), EVP_sha256()) == 0)
        return nullptr;

    // The context accepts TLS 1.2 and later only. Every host context presents the one shared
    // m_hostKey as its private key.
    std::unique_ptr<SSL_CTX, TContextDeleter> context(SSL_CTX_new(TLS_server_method()));
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(context.get(), raw) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), m_hostKey.get()) != 1)
        return nullptr;
    SSL_CTX* made = context.get();
    // The map owns the context and the caller gets a borrowed pointer. The host cannot already be
    // present, because the lookup at the top ran under the same lock.
    m_contexts.emplace(host, std::move(context));
    return made;
}

} // namespace shopharvest::market
