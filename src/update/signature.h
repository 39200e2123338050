// Signatures of the updater program (libsodium, Ed25519 detached). The
// publisher does not sign the updater's bytes alone but a statement naming
// the program it updates, the version it installs and the SHA-256 digest of
// its bytes: a genuine signature then cannot be taken over for an older
// release, another version or another program of the same publisher.
//
// The statement file ("upsoft.sig") is five lines of text:
//
//   Rivulo updater signature 1
//   program: Rivulo
//   version: 3.9
//   sha256: <64 lower-case hex digits>
//   signature: <base64 of the 64-byte detached signature>
//
// and what is signed is the first four lines, each ended by "\n".
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace rivulo {

constexpr qsizetype kSigningPublicKeyBytes = 32;
constexpr qsizetype kUpdaterDigestBytes = 32;

// The name every statement of this program's updater carries.
inline const QString kUpdaterProgramName = QStringLiteral("Rivulo");

struct SigningKeys {
  QByteArray publicKey;  // 32 bytes
  QByteArray secretKey;  // 64 bytes
};

// A fresh key pair; both empty when the library cannot be initialised.
SigningKeys NewSigningKeys();

// The 64-byte detached signature of `data`; empty for a secret key of the
// wrong size.
QByteArray SignDetached(const QByteArray& data, const QByteArray& secretKey);

// True only when `signature` is a valid signature of `data` under
// `publicKey`; keys and signatures of the wrong size give false.
bool VerifyDetached(const QByteArray& data, const QByteArray& signature,
                    const QByteArray& publicKey);

// Base64 text, as keys and signatures are written into files, pages and
// rivulo.ini; FromBase64Text gives an empty array for a text that is not
// strict base64 (blanks and line ends around it are allowed).
QByteArray FromBase64Text(const QByteArray& text);

// What the publisher says about one updater.
struct UpdaterStatement {
  QString program;    // kUpdaterProgramName
  QString version;    // as published, "0.0"
  QByteArray digest;  // SHA-256 of the updater's bytes
};

// The SHA-256 digest of an updater's bytes.
QByteArray UpdaterDigest(const QByteArray& bytes);

// The digest of bytes that come in pieces.
class UpdaterDigester {
 public:
  void Add(const char* data, qsizetype size) { hash_.addData(QByteArrayView(data, size)); }
  QByteArray Result() const { return hash_.result(); }

 private:
  QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// The statement file, signed with `secretKey`; empty for a secret key of
// the wrong size, a digest that is none, or a program or version holding a
// line end.
QByteArray SignUpdaterStatement(const UpdaterStatement& statement, const QByteArray& secretKey);

enum class StatementCheck {
  Valid,
  Malformed,     // not a statement file (nothing, an error page, cut short)
  OldForm,       // a signature of the bytes alone, naming no version
  BadSignature,  // the signature does not verify with the key (another
                 // publisher, or an altered statement)
};

// Reads and verifies a statement file; `out` holds the statement only when
// the answer is Valid. Does not judge the program, version or digest.
StatementCheck VerifyUpdaterStatement(const QByteArray& text, const QByteArray& publicKey,
                                      UpdaterStatement& out);

}  // namespace rivulo
