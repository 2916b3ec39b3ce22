/*
 * Turns a text into the ordered key events that would type it. key_of maps one character to its
 * key, ignoring case, and scanner_keys adds the shift and the press and release order around it.
 */
#include "support/scanner_keys.h"

#include <array>
#include <optional>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace morvane::testing {

namespace {

struct Key {
  std::uint32_t vk = 0;
  std::uint32_t scan = 0;
};

// Set-1 scan codes of the letters A to Z on a US keyboard.
constexpr std::array<std::uint32_t, 26> kLetterScan = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                       0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                       0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr Key kLShift{platform::kVkLShift, 0x2A};
constexpr Key kEnter{platform::kVkReturn, 0x1C};

std::optional<Key> key_of(char c) {
  // The virtual key of a digit is its ASCII code. Scan codes start at 2 for '1', so '9' gives
  // 0x0A; '0' comes after it on the keyboard and needs its own case.
  if (c >= '1' && c <= '9') return Key{static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c - '1' + 2)};
  if (c == '0') return Key{'0', 0x0B};
  // Both 'a' and 'A' become virtual key 0x41 with scan code 0x1E.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return Key{static_cast<std::uint32_t>(c), kLetterScan[static_cast<std::size_t>(c - 'A')]};
  if (c == '-') return Key{189, 0x0C};  // VK_OEM_MINUS
  return std::nullopt;
}

void press(std::vector<platform::TypedKey>& out, Key k) { out.push_back({k.vk, k.scan, true}); }
void release(std::vector<platform::TypedKey>& out, Key k) { out.push_back({k.vk, k.scan, false}); }

}  // namespace

std::vector<platform::TypedKey> scanner_keys(std::string_view code, bool enter) {
  std::vector<platform::TypedKey> out;
  for (char c : code) {
    auto key = key_of(c);
    if (!key) {
      // Fails the test without stopping it; the other characters are still typed.
      ADD_FAILURE() << "a scanner here cannot type '" << c << "'";
      continue;
    }
    // Tests the character as given, since key_of folds only its own copy to upper case.
    bool shift = c >= 'A' && c <= 'Z';
    if (shift) press(out, kLShift);
    press(out, *key);
    release(out, *key);
    if (shift) release(out, kLShift);
  }
  if (enter) {
    press(out, kEnter);
    release(out, kEnter);
  }
  return out;
}

}  // namespace morvane::testing
