#include "label/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/lease_pool.h"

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

// A compressor kept between images and reset for each: its buffers (a few
// hundred KiB) would otherwise be mapped and unmapped for every preview. (The
// run-length strategy was tried: on label rows it is slower than the fast
// level, whose matches cover a white run as quickly.)
class Deflater {
 public:
  Deflater() {
    if (deflateInit(&stream_, Z_BEST_SPEED) != Z_OK) throw std::bad_alloc();
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The output goes to `out`, which has room for bound() bytes.
  void begin(std::uint8_t* out, std::size_t room) {
    deflateReset(&stream_);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(room);
  }
  std::size_t bound(std::size_t input_size) {
    return deflateBound(&stream_, static_cast<uLong>(input_size));
  }
  void feed(const std::uint8_t* data, std::size_t size) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    // Within the bound the input is always taken whole.
    if (deflate(&stream_, Z_NO_FLUSH) == Z_STREAM_ERROR || stream_.avail_in != 0) throw std::bad_alloc();
  }
  // Ends the stream; returns how many bytes it took.
  std::size_t finish(const std::uint8_t* out) {
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) throw std::bad_alloc();
    return static_cast<std::size_t>(stream_.next_out - out);
  }

 private:
  z_stream stream_{};
};

// Sub of one row. A dot is 1 (black, sample 0) or 0 (white, sample 255), so
// the sample is dot - 1 modulo 256 and the "- 1" cancels between neighbours:
// Sub(x) = dot(x) - dot(x - 1), and Sub(0) = dot(0) - 1 against the zero left
// of the row. Eight bytes are taken at a time: as every dot is below 0x80,
// (a | 0x80) - b never borrows from the next byte, and the top bit flipped
// back gives a - b modulo 256 in each byte.
std::uint8_t* sub_filtered_row(const std::uint8_t* dots, std::size_t w, std::uint8_t* out) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  out[0] = static_cast<std::uint8_t>(dots[0] - 1);
  std::size_t x = 1;
  for (; x + 8 <= w; x += 8) {
    std::uint64_t here, left;
    std::memcpy(&here, dots + x, 8);
    std::memcpy(&left, dots + x - 1, 8);
    const std::uint64_t diff = ((here | kHigh) - left) ^ kHigh;
    std::memcpy(out + x, &diff, 8);
  }
  for (; x < w; ++x) out[x] = static_cast<std::uint8_t>(dots[x] - dots[x - 1]);
  return out + w;
}

// What one encoding keeps for the next: the compressor, the band of filtered
// rows and the output buffer.
struct Compressor {
  Deflater deflater;
  std::vector<std::uint8_t> band;
  std::unique_ptr<std::uint8_t[]> scratch;
  std::size_t scratch_size = 0;
};

// Each row: the filter byte, then every sample minus its left neighbour;
// filtered a band of rows at a time so that a large label needs no second
// copy. The stream goes to `out` (room for `deflater.bound`); returns its size.
std::size_t compress_rows(Compressor& c, const LabelImage& image, std::uint8_t* out, std::size_t room) {
  Deflater& deflater = c.deflater;
  std::vector<std::uint8_t>& band = c.band;
  constexpr std::size_t kBandBytes = 32768;
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  const std::size_t rows_per_band = std::max<std::size_t>(1, kBandBytes / (w + 1));
  deflater.begin(out, room);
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
  return deflater.finish(out);
}

// The compressed rows appended to `png`. zlib writes into a buffer of its
// bound kept with the compressor and never filled in advance, so only the
// bytes it writes are touched, and `png` grows by the stream's real size alone.
void append_compressed_rows(std::string& png, const LabelImage& image) {
  // Never destroyed: detached threads may still encode while the process exits.
  static auto* const compressors = new platform::LeasePool<Compressor>();
  const auto c = compressors->take([] { return std::make_unique<Compressor>(); });
  const std::size_t room = c->deflater.bound(static_cast<std::size_t>(image.height) * (image.width + 1));
  if (c->scratch_size < room) {
    c->scratch = std::make_unique_for_overwrite<std::uint8_t[]>(room);
    c->scratch_size = room;
  }
  const std::size_t size = compress_rows(*c, image, c->scratch.get(), room);
  png.append(reinterpret_cast<const char*>(c->scratch.get()), size);
}

// The IDAT chunk: its length is known once the stream is written.
void put_image_chunk(std::string& png, const LabelImage& image) {
  const std::size_t length_at = png.size();
  put_u32(png, 0);
  const std::size_t crc_from = png.size();
  png.append("IDAT");
  append_compressed_rows(png, image);
  const auto length = static_cast<std::uint32_t>(png.size() - crc_from - 4);
  for (int i = 0; i < 4; ++i) png[length_at + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
  const auto* p = reinterpret_cast<const Bytef*>(png.data() + crc_from);
  put_u32(png, static_cast<std::uint32_t>(crc32_z(0, p, png.size() - crc_from)));
}

}  // namespace

std::string encode_png(const LabelImage& image) {
  std::string png(kSignature);
  put_chunk(png, "IHDR", header(image));
  put_image_chunk(png, image);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace morvane::label
