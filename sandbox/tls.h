// The offline world's certificate authority: made at start, it signs one
// server certificate for 127.0.0.1 and localhost that every host of the
// world serves with. The program trusts the authority through web/ca_file;
// nothing of it is kept after the world stops.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace sandbox {

class TlsAuthority {
 public:
  // A fresh authority and server certificate; null when OpenSSL fails.
  static std::unique_ptr<TlsAuthority> Make();
  ~TlsAuthority();
  TlsAuthority(const TlsAuthority&) = delete;
  TlsAuthority& operator=(const TlsAuthority&) = delete;

  // The authority's certificate in PEM, what web/ca_file names.
  QByteArray CaPem() const { return caPem_; }
  // Writes CaPem() as the file `path`, replacing it; false when it was not
  // written whole.
  bool WriteCaFile(const QString& path) const;
  // The server certificate in PEM.
  QByteArray ServerPem() const { return leafPem_; }
  // The server certificate and its key (owned here).
  X509* ServerCertificate() const { return leaf_; }
  EVP_PKEY* ServerKey() const { return leafKey_; }

 private:
  TlsAuthority() = default;
  EVP_PKEY* caKey_ = nullptr;
  X509* ca_ = nullptr;
  EVP_PKEY* leafKey_ = nullptr;
  X509* leaf_ = nullptr;
  QByteArray caPem_;
  QByteArray leafPem_;
};

}  // namespace sandbox
