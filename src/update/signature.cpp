#include "update/signature.h"

#include <sodium.h>

namespace rivulo {

static_assert(kSigningPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);

namespace {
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
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

}  // namespace rivulo
