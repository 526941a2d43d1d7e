// OpenSSL's functions that check an update's signature, forwarded to
// libcrypto once an update is checked (SystemLibrary.h).
#include <openssl/evp.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// The number in the soname is the ABI version, which has to fit the header included above.
constexpr const char* crypto = "libcrypto.so.3";
}

extern "C" {

// Without libcrypto this gives nullptr, as OpenSSL does for a key it can't use. Callers must stop
// there, since the verifying calls below end the program instead.
EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* engine, const unsigned char* key, size_t length) {
  PICTROVE_FORWARD(crypto, EVP_PKEY_new_raw_public_key);
  return real == nullptr ? nullptr : real(type, engine, key, length);
}

// A null key returns before the lookup, so cleaning up after a failed creation neither loads
// libcrypto nor ends the program.
void EVP_PKEY_free(EVP_PKEY* key) {
  if (key == nullptr) return;
  PICTROVE_FORWARD_REQUIRED(crypto, EVP_PKEY_free);
  real(key);
}

EVP_MD_CTX* EVP_MD_CTX_new() {
  PICTROVE_FORWARD(crypto, EVP_MD_CTX_new);
  return real == nullptr ? nullptr : real();
}

void EVP_MD_CTX_free(EVP_MD_CTX* context) {
  if (context == nullptr) return;
  PICTROVE_FORWARD_REQUIRED(crypto, EVP_MD_CTX_free);
  real(context);
}

int EVP_DigestVerifyInit(EVP_MD_CTX* context, EVP_PKEY_CTX** keyContext, const EVP_MD* digest, ENGINE* engine,
                         EVP_PKEY* key) {
  PICTROVE_FORWARD_REQUIRED(crypto, EVP_DigestVerifyInit);
  return real(context, keyContext, digest, engine, key);
}

// Needs a context that EVP_DigestVerifyInit has prepared. Only 1 means the signature matches: 0
// and negative values are failures, so compare with 1 rather than test for non-zero.
int EVP_DigestVerify(EVP_MD_CTX* context, const unsigned char* signature, size_t signatureLength,
                     const unsigned char* data, size_t dataLength) {
  PICTROVE_FORWARD_REQUIRED(crypto, EVP_DigestVerify);
  return real(context, signature, signatureLength, data, dataLength);
}

}  // extern "C"
