// A PNG reader for the tests, apart from the encoder: it walks the chunks,
// checks every CRC and reads each row's filter byte from the inflated IDAT
// data; the samples come from libpng, for 8-bit greyscale images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::testing {

struct PngChunk {
  std::string type;
  std::string data;
  bool crc_ok = false;
};

struct DecodedPng {
  std::vector<PngChunk> chunks;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0, colour_type = 0, compression = 0, filter_method = 0, interlace = 0;
  std::vector<std::uint8_t> filters;  // the filter byte of each row
  std::vector<std::uint8_t> samples;  // width x height, unfiltered
  std::string zlib_stream;            // the IDAT data joined
  std::string error;                  // empty when the file decoded
};

DecodedPng decode_png(const std::string& file);

// Standard Base64 with padding; sets `ok` false on any other character.
std::string base64_decode(const std::string& text, bool& ok);

}  // namespace morvane::testing
