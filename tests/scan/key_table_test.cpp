/*
 * Checks key_character, which maps a virtual key code with the Shift and Caps Lock states to one
 * character, by a table of expected results and a list of keys that give none. The shifted digits
 * and symbols follow the US layout.
 */
#include <gtest/gtest.h>

#include "scan/key_table.h"

namespace morvane {
namespace {

struct KeyCase {
  std::uint32_t vk;
  bool shift;
  bool caps;
  char expected;
};

TEST(KeyTable, CharactersByVirtualKey) {
  // Caps Lock affects letters only, so 186 stays ";", and Shift cancels it: 90 with both gives
  // "z". Keypad keys 96 to 111 ignore Shift, so 96 stays "0" where 48 turns into ")".
  const KeyCase cases[] = {
      {48, false, false, '0'}, {57, false, false, '9'}, {48, true, false, ')'}, {49, true, false, '!'},
      {50, true, false, '@'},  {54, true, false, '^'},  {57, true, false, '('}, {96, false, false, '0'},
      {96, true, false, '0'},  {105, true, true, '9'},  {65, false, false, 'a'}, {65, true, false, 'A'},
      {65, false, true, 'A'},  {90, true, true, 'z'},   {106, true, false, '*'}, {107, false, false, '+'},
      {109, true, false, '-'}, {110, false, false, '.'}, {111, true, false, '/'}, {186, false, false, ';'},
      {186, true, false, ':'}, {187, true, false, '+'}, {188, true, false, '<'}, {189, true, false, '_'},
      {190, true, false, '>'}, {191, true, false, '?'}, {192, false, false, '`'}, {192, true, false, '~'},
      {219, true, false, '{'}, {220, false, false, '\\'}, {220, true, false, '|'}, {221, true, false, '}'},
      {222, false, false, '\''}, {222, true, false, '"'}, {186, false, true, ';'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_character(c.vk, c.shift, c.caps), c.expected)
        << "vk " << c.vk << " shift " << c.shift << " caps " << c.caps;
}

// '\0' stands for no character. 300 lies beyond the one-byte key codes and must be answered the
// same way.
TEST(KeyTable, KeysWithoutCharacter) {
  // Enter, Tab, space, Shift keys, Ctrl, Alt, Caps Lock, keypad separator, F1, arrows, Delete.
  for (std::uint32_t vk : {13u, 9u, 32u, 16u, 160u, 161u, 17u, 18u, 20u, 108u, 112u, 37u, 46u, 0u, 255u, 300u})
    for (bool shift : {false, true}) EXPECT_EQ(key_character(vk, shift, false), '\0') << vk;
}

}  // namespace
}  // namespace morvane
