/*
 * Makes the launch token with libsodium and compares a given one with it.
 */
#include "bridge/bridge_token.h"

#include <sodium.h>

#include "core/fatal.h"

namespace morvane::bridge {

std::string new_bridge_token() {
  // A result of 1 means it was initialised before, which is no failure.
  if (sodium_init() < 0)
    fatal("libsodium could not be initialised",
          "«Морвейн» не запустился: не удалось подготовить защиту связи со страницей программы.");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Two digits for each of 32 bytes and the closing zero: 65.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return hex;
}

bool token_matches(std::string_view expected, std::string_view given) {
  // An empty expected token matches nothing, not even an empty header.
  if (expected.empty() || expected.size() != given.size()) return false;
  return sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace morvane::bridge
