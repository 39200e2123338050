// Detached Ed25519 signatures (libsodium) of the updater program: the
// companion web service signs the updater it publishes, and the program
// starts no updater whose signature does not verify with the publisher's
// public key.
#pragma once

#include <QByteArray>

namespace rivulo {

constexpr qsizetype kSigningPublicKeyBytes = 32;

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

}  // namespace rivulo
