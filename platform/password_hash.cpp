/*
 * Hashing and checking both go through Ready first, so libsodium is initialised before use, and a
 * failed start gives no hash and no match.
 */
#include "platform/password_hash.h"

#include <sodium.h>

namespace kavel {

namespace {

bool Ready() {
  // sodium_init gives 0 the first time and 1 when already done; the static keeps the answer, even
  // a failure, for the life of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<std::string> HashPassword(std::string_view password) {
  if (!Ready()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::nullopt;
  return std::string(out);
}

bool PasswordMatches(std::string_view hash, std::string_view password) {
  if (!Ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  const std::string stored(hash);  // NUL-terminated for the library
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

void WipePassword(std::string& password) {
  if (!password.empty()) sodium_memzero(password.data(), password.size());
  password.clear();
}

}  // namespace kavel
