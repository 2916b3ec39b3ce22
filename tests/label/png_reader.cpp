/*
 * Takes a PNG apart for the tests. decode_png splits the file into chunks, takes the header from
 * IHDR, inflates the joined IDAT data to collect the filter bytes, and has libpng decode the same
 * file again for the samples. A step that fails leaves its reason in error, and decode_png returns
 * with the fields filled so far. base64_decode stands apart and turns the preview's text back into
 * file bytes.
 */
#include "label/png_reader.h"

#include <png.h>
#include <sodium.h>
#include <zlib.h>

namespace morvane::testing {

namespace {

// Big-endian, as PNG stores its numbers: 00 00 01 40 gives 320. The cast keeps bytes from 0x80 up
// from being sign-extended, and the caller must make sure that four bytes remain at `at`.
std::uint32_t be32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

bool read_chunks(const std::string& file, DecodedPng& out) {
  static const std::string kSig("\x89PNG\r\n\x1a\n", 8);
  if (file.compare(0, 8, kSig) != 0) return out.error = "bad signature", false;
  std::size_t at = 8;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes is the
  // smallest, an empty IEND. The loop does not stop at IEND; chunks after it are collected and
  // show up in the list.
  while (at + 12 <= file.size()) {
    const std::uint32_t len = be32(file, at);
    if (at + 12 + len > file.size()) return out.error = "chunk past the end", false;
    PngChunk c;
    c.type = file.substr(at + 4, 4);
    c.data = file.substr(at + 8, len);
    // The CRC covers type and data but not the length. A mismatch is recorded in the chunk and
    // does not end the walk, so the test can name the chunk.
    const std::string covered = file.substr(at + 4, 4 + len);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(covered.data()),
                            static_cast<uInt>(covered.size()));
    c.crc_ok = crc == be32(file, at + 8 + len);
    out.chunks.push_back(c);
    at += 12 + len;
  }
  // One to eleven bytes left over are too few for a chunk and end up here.
  if (at != file.size()) return out.error = "trailing bytes", false;
  return true;
}

std::string inflate_all(const std::string& z, std::string& error) {
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return error = "inflateInit", "";
  std::string out;
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
  s.avail_in = static_cast<uInt>(z.size());
  char buf[65536];
  int rc = Z_OK;
  // Cut-off input cannot loop forever: once inflate can make no progress it returns Z_BUF_ERROR,
  // which ends the loop and is reported below.
  while (rc == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(buf);
    s.avail_out = sizeof buf;
    rc = inflate(&s, Z_NO_FLUSH);
    out.append(buf, sizeof buf - s.avail_out);
  }
  if (rc != Z_STREAM_END) error = "inflate failed";
  if (s.avail_in != 0) error = "bytes after the zlib stream";
  inflateEnd(&s);
  return out;
}

// The filter byte that starts each row of the inflated image data.
bool row_filters(const std::string& raw, DecodedPng& out) {
  const std::size_t w = out.width, h = out.height;
  // Each row is one filter byte and w samples of one byte. A 3 x 2 image has 8 bytes, with filters
  // at 0 and 4.
  if (raw.size() != (w + 1) * h) return out.error = "wrong amount of image data", false;
  for (std::size_t y = 0; y < h; ++y) out.filters.push_back(static_cast<std::uint8_t>(raw[y * (w + 1)]));
  return true;
}

// The samples as libpng decodes them, so that the check does not rest on a
// second copy of our own filter code.
bool libpng_samples(const std::string& file, DecodedPng& out) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return out.error = png.message, false;
  // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format; grey takes one
  // byte per dot.
  png.format = PNG_FORMAT_GRAY;
  out.samples.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, out.samples.data(), 0, nullptr)) {
    out.error = png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace

DecodedPng decode_png(const std::string& file) {
  DecodedPng out;
  if (!read_chunks(file, out)) return out;
  for (const PngChunk& c : out.chunks) {
    if (c.type == "IHDR" && c.data.size() == 13) {
      out.width = be32(c.data, 0);
      out.height = be32(c.data, 4);
      out.bit_depth = static_cast<unsigned char>(c.data[8]);
      out.colour_type = static_cast<unsigned char>(c.data[9]);
      out.compression = static_cast<unsigned char>(c.data[10]);
      out.filter_method = static_cast<unsigned char>(c.data[11]);
      out.interlace = static_cast<unsigned char>(c.data[12]);
    }
    if (c.type == "IDAT") out.zlib_stream += c.data;
  }
  // Without a 13-byte IHDR the depth is still 0, so a missing header ends here too. The row
  // arithmetic below relies on one byte per dot.
  if (out.bit_depth != 8 || out.colour_type != 0) return out.error = "not 8-bit grey", out;
  const std::string raw = inflate_all(out.zlib_stream, out.error);
  if (!out.error.empty()) return out;
  if (row_filters(raw, out)) libpng_samples(file, out);
  return out;
}

// Straight through libsodium, not the program's own Base64 helper, so the
// preview's text is checked by a decoder the program does not share.
std::string base64_decode(const std::string& text, bool& ok) {
  // Four characters give at most three bytes; the extra three leave room when the length is not a
  // multiple of four. The excess is cut off at the end, and a failure returns an empty string.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  // Given an end pointer, libsodium reports where it stopped instead of failing on leftover text,
  // hence the comparison with the end of the input.
  const char* end = nullptr;
  // The standard alphabet with its padding, nothing ignored: any other byte,
  // a missing "=" or text after the end fails.
  ok = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                         nullptr, &size, &end, sodium_base64_VARIANT_ORIGINAL) == 0 &&
       end == text.data() + text.size();
  out.resize(ok ? size : 0);
  return out;
}

}  // namespace morvane::testing
