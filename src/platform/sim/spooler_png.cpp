// Simulation (platform/sim) of platform/spooler.h: pages as PNG (libpng, zlib).
// PNG pages of the simulated printer: 8-bit greyscale, one IDAT chunk.
#include <png.h>
#include <zlib.h>


#include "platform/fs.h"
#include "platform/sim/spooler_sim.h"

namespace morvane::platform::sim {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void put_u32(std::string& out, std::uint32_t v) {
  // Most significant byte first, as PNG requires: 0x01020304 is written as 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers type and data together, which is why
// both are joined in body first. An empty chunk such as IEND still takes 12 bytes.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  const auto* bytes = reinterpret_cast<const Bytef*>(body.data());
  put_u32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(body.size()))));
}

}  // namespace

std::expected<void, std::string> write_gray_png(const std::string& path, const GrayImage& image) {
  std::string raw;
  raw.reserve((image.width + 1) * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Every PNG row starts with a filter byte, here 0 for unfiltered, so a 3 × 2 image gives 8 raw
    // bytes. The pixels must hold width × height bytes.
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(image.pixels.data()) + std::size_t{y} * image.width,
               image.width);
  }
  // compress2 reads packed_size as the room available and overwrites it with the bytes used, so
  // packed is cut to that length afterwards.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK)
    return std::unexpected("zlib: compression failed");
  packed.resize(packed_size);

  std::string ihdr;
  put_u32(ihdr, image.width);
  put_u32(ihdr, image.height);
  // Depth 8, greyscale, no interlacing. The explicit length is needed because the literal contains
  // zero bytes.
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  std::string out(reinterpret_cast<const char*>(kSignature), 8);
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", "");
  if (auto r = write_file(path, out); !r) return std::unexpected(r.error().text());
  return {};
}

// libpng's simplified reader: any PNG it can read comes out as 8-bit grey.
std::expected<GrayImage, std::string> read_gray_png(const std::string& path) {
  auto file = read_file(path);
  if (!file) return std::unexpected(file.error().text());
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file->data(), file->size()))
    return std::unexpected(std::string("PNG: ") + png.message);
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which computes the buffer from it. The later read then converts to one grey byte per pixel.
  png.format = PNG_FORMAT_GRAY;
  GrayImage img;
  img.width = png.width;
  img.height = png.height;
  img.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    return std::unexpected("PNG: " + message);
  }
  return img;
}

}  // namespace morvane::platform::sim
