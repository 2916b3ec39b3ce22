#include "label/png_encode.h"

#include <zlib.h>

#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

namespace morvane::label {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::uint8_t kFilterSub = 1;

void put_u32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>((v >> 24) & 0xFF));
  out.push_back(static_cast<char>((v >> 16) & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

// Length, type, data, and the CRC over type and data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t crc_from = out.size();
  out.append(type);
  out.append(data);
  const auto* p = reinterpret_cast<const Bytef*>(out.data() + crc_from);
  put_u32(out, static_cast<std::uint32_t>(crc32_z(0, p, out.size() - crc_from)));
}

std::string header(const LabelImage& image) {
  std::string ihdr;
  put_u32(ihdr, image.width);
  put_u32(ihdr, image.height);
  // Bit depth 8, greyscale, deflate, adaptive filtering method, no interlace.
  ihdr.append(std::string_view("\x08\x00\x00\x00\x00", 5));
  return ihdr;
}

// Each row: the filter byte, then every sample minus its left neighbour.
std::vector<std::uint8_t> filtered_rows(const LabelImage& image) {
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  std::vector<std::uint8_t> rows((w + 1) * h);
  std::uint8_t* out = rows.data();
  for (std::size_t y = 0; y < h; ++y) {
    *out++ = kFilterSub;
    std::uint8_t left = 0;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t sample = image.pixels[y * w + x] ? 0 : 255;
      *out++ = static_cast<std::uint8_t>(sample - left);
      left = sample;
    }
  }
  return rows;
}

std::string deflate_fast(const std::vector<std::uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, data.data(),
                           static_cast<uLong>(data.size()), Z_BEST_SPEED);
  // With a buffer of compressBound bytes only a lack of memory can fail.
  if (rc != Z_OK) throw std::bad_alloc();
  out.resize(size);
  return out;
}

}  // namespace

std::string encode_png(const LabelImage& image) {
  std::string png(kSignature);
  put_chunk(png, "IHDR", header(image));
  put_chunk(png, "IDAT", deflate_fast(filtered_rows(image)));
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace morvane::label
