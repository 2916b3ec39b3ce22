/*
 * Converts between bytes and Base64 text in buffers sized before each libsodium call and trimmed
 * afterwards.
 */
#include "core/base64.h"

#include <sodium.h>

namespace morvane {

std::string base64_encode(std::string_view bytes) {
  const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Three bytes give a length of 5, trimmed to 4 characters.
  out.resize(size - 1);  // the encoded length counts the terminating zero
  return out;
}

std::optional<std::string> base64_decode(std::string_view text, bool padded) {
  if (sodium_init() < 0) return std::nullopt;
  // Room enough for either variant: 7 unpadded characters reserve 6 bytes and decode to 5.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  const char* end = nullptr;
  const int variant = padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  // Given an end pointer, libsodium can succeed after stopping at a foreign character, so "QUJD!"
  // is refused only by the comparison with the text's end.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &size, &end, variant) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace morvane
