#include "label/png_encode.h"

#include <zlib.h>

#include <algorithm>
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

// One compressor per thread, reset between images: its buffers (a few hundred
// KiB) would otherwise be mapped and unmapped for every preview.
class Deflater {
 public:
  Deflater() {
    if (deflateInit(&stream_, Z_BEST_SPEED) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void begin(std::string& out) {
    deflateReset(&stream_);
    out_ = &out;
  }
  // Compresses `size` more bytes.
  void feed(const std::uint8_t* data, std::size_t size) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    // Z_BUF_ERROR only says that this round had nothing to do.
    do {
      if (drain(Z_NO_FLUSH) == Z_STREAM_ERROR) throw std::bad_alloc();
    } while (stream_.avail_out == 0);
  }
  // Ends the stream.
  void finish() {
    int rc = Z_OK;
    while (rc == Z_OK) rc = drain(Z_FINISH);
    // With fresh output room every round only a lack of memory can fail.
    if (rc != Z_STREAM_END) throw std::bad_alloc();
  }

 private:
  int drain(int flush) {
    Bytef chunk[16384];
    stream_.next_out = chunk;
    stream_.avail_out = sizeof chunk;
    const int rc = deflate(&stream_, flush);
    out_->append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream_.avail_out);
    return rc;
  }

  z_stream stream_{};
  std::string* out_ = nullptr;
};

// Sub of one row. A dot is 1 (black, sample 0) or 0 (white, sample 255), so
// the sample is dot - 1 modulo 256 and the "- 1" cancels between neighbours:
// Sub(x) = dot(x) - dot(x - 1), and Sub(0) = dot(0) - 1 against the zero left
// of the row. One subtraction per byte, with no dependency between bytes.
std::uint8_t* sub_filtered_row(const std::uint8_t* dots, std::size_t w, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(dots[0] - 1);
  for (std::size_t x = 1; x < w; ++x) out[x] = static_cast<std::uint8_t>(dots[x] - dots[x - 1]);
  return out + w;
}

// Each row: the filter byte, then every sample minus its left neighbour;
// filtered a band of rows at a time so that a large label needs no second copy.
std::string compressed_rows(const LabelImage& image) {
  thread_local Deflater deflater;
  thread_local std::vector<std::uint8_t> band;
  constexpr std::size_t kBandBytes = 32768;
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  const std::size_t rows_per_band = std::max<std::size_t>(1, kBandBytes / (w + 1));
  std::string out;
  deflater.begin(out);
  for (std::size_t y0 = 0; y0 < h; y0 += rows_per_band) {
    const std::size_t y1 = std::min(h, y0 + rows_per_band);
    band.resize((y1 - y0) * (w + 1));
    std::uint8_t* p = band.data();
    for (std::size_t y = y0; y < y1; ++y) {
      *p++ = kFilterSub;
      if (w > 0) p = sub_filtered_row(image.pixels.data() + y * w, w, p);
    }
    deflater.feed(band.data(), band.size());
  }
  deflater.finish();
  return out;
}

}  // namespace

std::string encode_png(const LabelImage& image) {
  std::string png(kSignature);
  put_chunk(png, "IHDR", header(image));
  put_chunk(png, "IDAT", compressed_rows(image));
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace morvane::label
