// PNG pages of the simulated printer: 8-bit greyscale, one IDAT chunk.
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "platform/fs.h"
#include "platform/posix/spooler_sim.h"

namespace morvane::platform::posix {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Most significant byte first, as PNG stores its integers: 258 goes out as 00 00 01 02.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::uint32_t get_u32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended over the bits already gathered
  // in v. The caller makes sure that four bytes exist from `at`.
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers type and data but not the length, so these two are joined first; the
  // length written above counts the data alone.
  std::string body = std::string(type, 4) + data;
  out += body;
  const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
  put_u32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(body.size()))));
}

// Picks the neighbour (left a, above b, upper left c) closest to a + b - c, ties going to a, then
// b. With a=10, b=20, c=12, p is 18 and the distances are 8, 2 and 6, so b is returned.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the per-row filters of a one-byte-per-pixel image.
bool unfilter(const std::string& raw, GrayImage& img) {
  const std::size_t stride = img.width;
  // Each row carries one filter byte before its pixels, so a 3x2 image needs exactly 8 bytes. This
  // check keeps the raw indexing below in range.
  if (raw.size() != (stride + 1) * img.height) return false;
  img.pixels.assign(stride * img.height, 0);
  for (std::size_t y = 0; y < img.height; ++y) {
    const auto filter = static_cast<unsigned char>(raw[y * (stride + 1)]);
    for (std::size_t x = 0; x < stride; ++x) {
      const int v = static_cast<unsigned char>(raw[y * (stride + 1) + 1 + x]);
      // Neighbours come from pixels already restored, not from raw, so rows must run top down and
      // left to right. Those outside the image count as 0.
      const int a = x > 0 ? img.pixels[y * stride + x - 1] : 0;
      const int b = y > 0 ? img.pixels[(y - 1) * stride + x] : 0;
      const int c = (x > 0 && y > 0) ? img.pixels[(y - 1) * stride + x - 1] : 0;
      int pred = 0;
      switch (filter) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: pred = paeth(a, b, c); break;
        default: return false;
      }
      // Filter arithmetic is modulo 256: v=250 with pred=10 gives 4.
      img.pixels[y * stride + x] = static_cast<std::uint8_t>((v + pred) & 0xFF);
    }
  }
  return true;
}

}  // namespace

std::expected<void, std::string> write_gray_png(const std::string& path, const GrayImage& image) {
  std::string raw;
  raw.reserve((image.width + 1) * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Filter type 0 stores the row unchanged, so the pixels can be appended directly.
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(image.pixels.data()) + std::size_t{y} * image.width,
               image.width);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK)
    return std::unexpected("zlib: compression failed");
  // compress2 replaced the capacity in packed_size with the length really used; the unused tail
  // must not enter the IDAT chunk.
  packed.resize(packed_size);

  std::string ihdr;
  put_u32(ihdr, image.width);
  put_u32(ihdr, image.height);
  // The explicit length is needed because a plain C string would end at the first zero byte.
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  std::string out(reinterpret_cast<const char*>(kSignature), 8);
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", "");
  if (auto r = write_file(path, out); !r) return std::unexpected(r.error().text());
  return {};
}

std::expected<GrayImage, std::string> read_gray_png(const std::string& path) {
  auto file = read_file(path);
  if (!file) return std::unexpected(file.error().text());
  const std::string& in = *file;
  if (in.size() < 8 || std::memcmp(in.data(), kSignature, 8) != 0)
    return std::unexpected("not a PNG file");
  GrayImage img;
  std::string idat;
  // A chunk takes 12 bytes besides its data: length, type and checksum, four each.
  for (std::size_t at = 8; at + 12 <= in.size();) {
    const std::uint32_t len = get_u32(in, at);
    if (at + 12 + len > in.size()) return std::unexpected("truncated PNG chunk");
    const std::string type = in.substr(at + 4, 4);
    const std::string data = in.substr(at + 8, len);
    if (type == "IHDR") {
      // The length is tested first, so the indexes into data are valid. Interlaced images are
      // refused because unfilter expects plain consecutive rows.
      if (len != 13 || data[8] != 8 || data[9] != 0 || data[12] != 0)
        return std::unexpected("not an 8-bit greyscale PNG");
      img.width = get_u32(data, 0);
      img.height = get_u32(data, 4);
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // unpacking.
      idat += data;
    }
    at += 12 + len;
  }
  uLongf raw_size = static_cast<uLongf>((std::size_t{img.width} + 1) * img.height);
  std::string raw(raw_size, '\0');
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                 reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK)
    return std::unexpected("damaged PNG data");
  // A stream that unpacks to fewer bytes than expected still succeeds above; shrinking raw to the
  // real size lets unfilter refuse it.
  raw.resize(raw_size);
  if (!unfilter(raw, img)) return std::unexpected("damaged PNG rows");
  return img;
}

}  // namespace morvane::platform::posix
