/*
 * Makes a short-lived two-level certificate chain in memory with OpenSSL. Make creates two P-256
 * keys, a self-signed authority certificate, and a server certificate that the authority signs,
 * then keeps both as PEM. NewCertificate builds either kind, depending on whether an issuer is
 * given. Every step feeds one ok flag, so the first failure frees the certificate and yields null.
 * The object owns the four OpenSSL handles, and its destructor frees whatever Make managed to
 * create.
 */
#include "tls.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace sandbox {

namespace {

// 7 × 24 × 3600 = 604800 seconds, added to the current time for notAfter.
constexpr long kValidSeconds = 7L * 24 * 3600;

EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for `key` named `commonName`, signed by `issuerKey` under
// `issuer` (itself when null), valid from an hour ago for a week.
X509* NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey) {
  X509* cert = X509_new();
  if (!cert) return nullptr;
  // Version value 2 means X.509 v3, which the extensions added below require.
  bool ok = X509_set_version(cert, 2) == 1;
  // A random serial: browsers and TLS stacks refuse two certificates of one
  // issuer and serial, and every start makes a new authority.
  BIGNUM* serial = BN_new();
  // 63 random bits with no forced top bit keep the serial positive and below 2^63.
  ok = ok && serial && BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
       BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert)) != nullptr;
  BN_free(serial);
  // notBefore lies an hour in the past, so a peer whose clock runs slightly behind still accepts
  // the certificate.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
       X509_gmtime_adj(X509_getm_notAfter(cert), kValidSeconds) != nullptr &&
       X509_set_pubkey(cert, key) == 1;
  X509_NAME* name = X509_get_subject_name(cert);
  ok = ok &&
       X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>("Rivulo offline world"),
                                  -1, -1, 0) == 1 &&
       X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                  0) == 1;
  // For the authority, the issuer name is its own subject, which must already be filled in above.
  X509* signer = issuer ? issuer : cert;
  ok = ok && X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1;
  if (!issuer) {
    // The authority gets a hashed subject key identifier, which the server certificate's authority
    // key identifier points back to.
    ok = ok && AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExtension(cert, cert, NID_subject_key_identifier, "hash");
  } else {
    // These extensions take the issuer as context, so "keyid:always" can copy the authority's
    // subject key identifier; without that identifier the step fails and no certificate is
    // returned.
    ok = ok && AddExtension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert, issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         AddExtension(cert, issuer, NID_ext_key_usage, "serverAuth") &&
         AddExtension(cert, issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         AddExtension(cert, issuer, NID_authority_key_identifier, "keyid:always");
  }
  // X509_sign returns the signature length on success and 0 or less on failure.
  ok = ok && X509_sign(cert, issuerKey, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

QByteArray PemOf(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return QByteArray();
  QByteArray pem;
  if (PEM_write_bio_X509(bio, cert) == 1) {
    char* data = nullptr;
    // data points into the BIO's own buffer, so it is copied into the QByteArray before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    if (size > 0) pem = QByteArray(data, static_cast<qsizetype>(size));
  }
  BIO_free(bio);
  return pem;
}

}  // namespace

std::unique_ptr<TlsAuthority> TlsAuthority::Make() {
  std::unique_ptr<TlsAuthority> made(new TlsAuthority);
  made->caKey_ = NewKey();
  made->leafKey_ = NewKey();
  // Returning null destroys made, and its destructor frees whatever was already assigned; the
  // OpenSSL free functions accept null.
  if (!made->caKey_ || !made->leafKey_) return nullptr;
  made->ca_ = NewCertificate(made->caKey_, "Rivulo offline world CA", nullptr, made->caKey_);
  if (!made->ca_) return nullptr;
  // The server key is signed by the authority key, under the authority certificate's name.
  made->leaf_ = NewCertificate(made->leafKey_, "127.0.0.1", made->ca_, made->caKey_);
  if (!made->leaf_) return nullptr;
  made->caPem_ = PemOf(made->ca_);
  made->leafPem_ = PemOf(made->leaf_);
  if (made->caPem_.isEmpty() || made->leafPem_.isEmpty()) return nullptr;
  return made;
}

bool TlsAuthority::WriteCaFile(const QString& path) const {
  QFile file(path);
  // True only when open, a full-length write and flush all succeed; a failed write can leave the
  // file truncated or partial.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(caPem_) == caPem_.size() && file.flush();
}

TlsAuthority::~TlsAuthority() {
  X509_free(leaf_);
  X509_free(ca_);
  EVP_PKEY_free(leafKey_);
  EVP_PKEY_free(caKey_);
}

}  // namespace sandbox
