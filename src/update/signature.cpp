/*
 * Signs and checks updater statements with libsodium's detached Ed25519 signatures. A statement is
 * a fixed header followed by program, version and SHA-256 lines; SignUpdaterStatement appends a
 * base64 signature line over exactly those bytes. VerifyUpdaterStatement parses the fields and
 * rebuilds the same bytes from them, so a text verifies only when it reads back to that exact
 * form. Each libsodium entry point first runs sodium_init through Ready.
 */
#include "update/signature.h"

#include <sodium.h>

#include <QList>

namespace rivulo {

// The key length in the header must match libsodium's, so that a key of kSigningPublicKeyBytes can
// go straight to the verify call.
static_assert(kSigningPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);

namespace {
// sodium_init may be called again and again; a negative result means the library cannot be used,
// and every caller then gives an empty or false answer.
bool Ready() { return sodium_init() >= 0; }
}  // namespace

SigningKeys NewSigningKeys() {
  if (!Ready()) return {};
  SigningKeys keys;
  keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
  keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                      reinterpret_cast<unsigned char*>(keys.secretKey.data()));
  return keys;
}

QByteArray SignDetached(const QByteArray& data, const QByteArray& secretKey) {
  // A secret key of any other length gives an empty signature, which SignUpdaterStatement takes as
  // failure.
  if (!Ready() || secretKey.size() != crypto_sign_SECRETKEYBYTES) return {};
  QByteArray signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<unsigned long long>(data.size()),
                       reinterpret_cast<const unsigned char*>(secretKey.constData()));
  return signature;
}

bool VerifyDetached(const QByteArray& data, const QByteArray& signature,
                    const QByteArray& publicKey) {
  // Wrong sizes fail before libsodium is asked; the data itself may have any length, empty
  // included.
  if (!Ready() || signature.size() != crypto_sign_BYTES ||
      publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char*>(signature.constData()),
             reinterpret_cast<const unsigned char*>(data.constData()),
             static_cast<unsigned long long>(data.size()),
             reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QByteArray FromBase64Text(const QByteArray& text) {
  // Blanks around the text are trimmed; any invalid base64 gives an empty array rather than a
  // partial decode.
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

namespace {

const QByteArray kStatementHeader = "Rivulo updater signature 1";

// The signed part: the header and three named lines, each ended by "\n".
QByteArray StatementMessage(const UpdaterStatement& statement) {
  // Program "a" and version "1" give the header, "program: a", "version: 1" and "sha256: " with
  // the digest in lower-case hex, each ended by a newline.
  return kStatementHeader + "\nprogram: " + statement.program.toUtf8() +
         "\nversion: " + statement.version.toUtf8() + "\nsha256: " + statement.digest.toHex() +
         "\n";
}

bool HoldsLineEnd(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The value of the line "name: value", or null when the line is another.
QByteArray ValueOf(const QByteArray& line, const char* name) {
  const QByteArray prefix = QByteArray(name) + ": ";
  // A null result leaves the caller's field empty, which the checks in VerifyUpdaterStatement
  // reject.
  return line.startsWith(prefix) ? line.mid(prefix.size()) : QByteArray();
}

}  // namespace

QByteArray UpdaterDigest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray SignUpdaterStatement(const UpdaterStatement& statement, const QByteArray& secretKey) {
  // A line end inside the program or version would add lines and break the five-line form the
  // verifier requires.
  if (statement.digest.size() != kUpdaterDigestBytes || statement.program.isEmpty() ||
      statement.version.isEmpty() || HoldsLineEnd(statement.program) ||
      HoldsLineEnd(statement.version))
    return {};
  const QByteArray message = StatementMessage(statement);
  const QByteArray signature = SignDetached(message, secretKey);
  if (signature.isEmpty()) return {};
  return message + "signature: " + signature.toBase64() + "\n";
}

StatementCheck VerifyUpdaterStatement(const QByteArray& text, const QByteArray& publicKey,
                                      UpdaterStatement& out) {
  // The form before statements: the base64 signature of the bytes alone.
  if (FromBase64Text(text).size() == crypto_sign_BYTES) return StatementCheck::OldForm;
  // CRLF and trailing blank lines are accepted: each line loses one final CR, and empty lines at
  // the end are dropped before the lines are counted.
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Exactly the header and four field lines, in that order.
  if (lines.size() != 5 || lines[0] != kStatementHeader) return StatementCheck::Malformed;
  UpdaterStatement statement;
  statement.program = QString::fromUtf8(ValueOf(lines[1], "program"));
  statement.version = QString::fromUtf8(ValueOf(lines[2], "version"));
  const QByteArray hex = ValueOf(lines[3], "sha256");
  const QByteArray signatureText = ValueOf(lines[4], "signature");
  // fromHex skips characters that are not hex digits, so the round-trip comparison below rejects
  // such text, and upper-case digits too, since toHex writes lower case.
  statement.digest = QByteArray::fromHex(hex);
  const auto signature =
      QByteArray::fromBase64Encoding(signatureText, QByteArray::AbortOnBase64DecodingErrors);
  // Only the form SignUpdaterStatement writes: what is verified is exactly
  // the text that was read.
  if (statement.program.isEmpty() || statement.version.isEmpty() ||
      statement.digest.size() != kUpdaterDigestBytes || statement.digest.toHex() != hex ||
      !signature || signature.decoded.size() != crypto_sign_BYTES)
    return StatementCheck::Malformed;
  // Rebuilt from the parsed fields; because each field reads back to its own text, this equals the
  // first four lines of the input.
  if (!VerifyDetached(StatementMessage(statement), *signature, publicKey))
    return StatementCheck::BadSignature;
  // Written only for a valid statement; with every other answer `out` keeps what it held.
  out = statement;
  return StatementCheck::Valid;
}

}  // namespace rivulo
