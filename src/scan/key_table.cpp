/*
 * Finds the character of a key by fixed code ranges first and a small punctuation table last,
 * without asking Windows for the active layout.
 */
#include "scan/key_table.h"

namespace morvane {

namespace {

struct PunctKey {
  std::uint32_t vk;
  char plain;
  char shifted;
};

// The US-layout punctuation keys (VK_OEM_*), the layout a scanner emulates.
constexpr PunctKey kPunct[] = {
    {186, ';', ':'}, {187, '=', '+'}, {188, ',', '<'}, {189, '-', '_'},  {190, '.', '>'},
    {191, '/', '?'}, {192, '`', '~'}, {219, '[', '{'}, {220, '\\', '|'}, {221, ']', '}'},
    {222, '\'', '"'},
};

// Indexed by the digit on the key: Shift with key 50 reads index 2, which is '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

char from_offset(char base, std::uint32_t offset) {
  return static_cast<char>(base + static_cast<char>(offset));
}

}  // namespace

char key_character(std::uint32_t vk, bool shift, bool caps) {
  if (vk >= 48 && vk <= 57) return shift ? kShiftedDigits[vk - 48] : from_offset('0', vk - 48);
  if (vk >= 96 && vk <= 105) return from_offset('0', vk - 96);
  // Shift and Caps Lock cancel out for letters: key 65 gives 'A' with one of them, 'a' with both
  // or neither. Caps Lock changes no other key.
  if (vk >= 65 && vk <= 90) return from_offset(shift != caps ? 'A' : 'a', vk - 65);
  switch (vk) {
    case 106: return '*';
    case 107: return '+';
    case 109: return '-';
    case 110: return '.';
    case 111: return '/';
    default: break;
  }
  for (const auto& k : kPunct)
    if (k.vk == vk) return shift ? k.shifted : k.plain;
  return '\0';
}

}  // namespace morvane
