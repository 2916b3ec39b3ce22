/*
 * Round-trips known numbers through decode_corner_qr, which reads a "*" followed by Base64 text
 * and gives the item number in decimal. number_bytes builds the payload, base64 spells it in the
 * chosen alphabet, and the tests add the star. Rejected input is recognised by an empty optional.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "scan/corner_qr.h"

namespace morvane {
namespace {

using Bytes = std::vector<unsigned char>;

// The encoded length counts the closing NUL, so the string is cut back to its text: 4 bytes need 7
// chars of room and leave 6.
std::string base64(const Bytes& b, int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING) {
  std::string out(sodium_base64_encoded_len(b.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), b.data(), b.size(), variant);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The number big-endian in `n - 1` bytes, then a check byte.
Bytes number_bytes(std::uint64_t value, std::size_t n) {
  Bytes b(n, 0);
  // The test decrements i before the body runs, so filling starts at n - 2 and leaves the last
  // byte for the check byte. For 123456 (0x01E240) and n = 4 the bytes are 01 E2 40 5A.
  for (std::size_t i = n - 1; i-- > 0; value >>= 8) b[i] = static_cast<unsigned char>(value & 0xFF);
  b[n - 1] = 0x5A;
  return b;
}

TEST(CornerQr, DecodesTheItemNumber) {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  EXPECT_EQ(decode_corner_qr("*" + base64(number_bytes(123456, 4))), "123456");
  EXPECT_EQ(decode_corner_qr("*" + base64(number_bytes(17493041235, 8))), "17493041235");
  EXPECT_EQ(decode_corner_qr("*" + base64(number_bytes(18446744073709551615ull, 9))), "18446744073709551615");
  // Padding is dropped; the standard alphabet's "+" and "/" are accepted too.
  EXPECT_EQ(decode_corner_qr("*" + base64(number_bytes(987654, 5), sodium_base64_VARIANT_ORIGINAL)), "987654");
}

TEST(CornerQr, UrlSafeLettersMapToTheStandardAlphabet) {
  // Chosen for its bit pattern: most six-bit groups are 111110, or 62, written "-" in the URL-safe
  // alphabet and "+" in the standard one. The URL-safe text is "------9a".
  Bytes b = number_bytes(0xFBEFBEFBEFull, 6);
  std::string url = base64(b);
  ASSERT_NE(url.find_first_of("-_"), std::string::npos) << url;
  EXPECT_EQ(decode_corner_qr("*" + url), std::to_string(0xFBEFBEFBEFull));
  std::string standard = base64(b, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  ASSERT_NE(standard.find_first_of("+/"), std::string::npos) << standard;
  EXPECT_EQ(decode_corner_qr("*" + standard), std::to_string(0xFBEFBEFBEFull));
}

TEST(CornerQr, LengthAndRangeChecks) {
  Bytes ten_high = number_bytes(0, 10);
  // The first of nine number bytes weighs 256^8, so this is 2^64, one more than 64 bits hold.
  ten_high[0] = 1;
  Bytes ten_low = number_bytes(123456789, 10);
  Bytes twelve_ok = number_bytes(123456789012ull, 12);
  Bytes twelve_high = number_bytes(0, 12);
  // Index 2 of eleven number bytes has that same weight of 2^64.
  twelve_high[2] = 1;
  const std::pair<Bytes, bool> cases[] = {
      {number_bytes(123456, 3), false},    // 3 bytes: too short
      {Bytes(13, 1), false},               // 13 bytes: too long
      {number_bytes(99999, 6), false},     // five digits only
      {number_bytes(100000, 6), true},     // six digits
      {ten_high, false},                   // nine number bytes beyond 64 bits
      {ten_low, true},
      {twelve_ok, true},                   // eleven number bytes, the first three zero
      {twelve_high, false},
  };
  for (const auto& [bytes, decodes] : cases)
    EXPECT_EQ(decode_corner_qr("*" + base64(bytes)).has_value(), decodes) << base64(bytes);
}

TEST(CornerQr, NotACornerQrCode) {
  std::string good = base64(number_bytes(123456, 4));  // "AAHiQFo" style, 6 characters
  std::string noncanonical = good;
  // Six characters carry 36 bits for 32 bits of data, so the last one ends in four zero bits. Here
  // "g" (100000) becomes "h" (100001).
  noncanonical.back() = static_cast<char>(noncanonical.back() + 1);  // unused low bits set
  for (std::string text : {std::string("*"), std::string("123456"), std::string("*" + good + " "),
                           std::string("*" + good + "!"), std::string("*абв"), std::string("**" + good),
                           std::string("*" + noncanonical), std::string("*A"), std::string("*AAAAA"),
                           std::string("*====")})
    EXPECT_FALSE(decode_corner_qr(text).has_value()) << text;
}

}  // namespace
}  // namespace morvane
