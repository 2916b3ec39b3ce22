/*
 * Compares printed pages as black and white pixels. One side is built from a dot image stretched
 * into the layout's area, the other is PostScript rendered by Ghostscript and parsed from PGM.
 * unexplained_pixels then counts the pixels that differ by more than a small shift.
 */
#include "support/printed_page.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/fs.h"
#include "platform/harness.h"
#include "support/wait_limits.h"

namespace morvane::testing {

namespace {

// Grey levels 0 to 127 count as black, so antialiased edges fall to one side.
bool black(std::uint8_t v) { return v < 128; }

bool black_at(const GrayPage& p, long x, long y) {
  // Outside the page is white, which lets pages of different sizes be compared and the slack
  // window reach over an edge.
  if (x < 0 || y < 0 || x >= static_cast<long>(p.width) || y >= static_cast<long>(p.height)) return false;
  return black(p.pixels[static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)]);
}

// Pixels of `a` whose colour `b` lacks within `slack`.
std::size_t unexplained_one_way(const GrayPage& a, const GrayPage& b, int slack) {
  std::size_t count = 0;
  for (long y = 0; y < static_cast<long>(a.height); ++y)
    for (long x = 0; x < static_cast<long>(a.width); ++x) {
      const bool want = black_at(a, x, y);
      bool found = false;
      // With slack 1 the window is 3 by 3 pixels around the same place, and one pixel of the
      // wanted colour is enough.
      for (long dy = -slack; dy <= slack && !found; ++dy)
        for (long dx = -slack; dx <= slack && !found; ++dx) found = black_at(b, x + dx, y + dy) == want;
      if (!found) ++count;
    }
  return count;
}

// A binary PGM ("P5"), 8 bits; `at` moves past the page.
std::expected<GrayPage, std::string> read_pgm(const std::string& bytes, std::size_t& at) {
  // Skips white space and # comments, then reads decimal digits. Returns -1 when no digit follows,
  // which the header check rejects.
  auto number = [&]() -> long {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    long n = -1;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
      n = (n < 0 ? 0 : n * 10) + (bytes[at++] - '0');
    return n;
  };
  if (bytes.compare(at, 2, "P5") != 0) return std::unexpected("not a binary PGM page");
  at += 2;
  // The three calls run in the order written, which is the order of the fields in the header.
  const long w = number(), h = number(), max = number();
  if (w <= 0 || h <= 0 || max != 255 || at >= bytes.size()) return std::unexpected("bad PGM header");
  ++at;  // the one white-space byte before the samples
  const auto size = static_cast<std::size_t>(w * h);
  // `at` is at most bytes.size() here, because the check above ran before the increment, so the
  // unsigned subtraction cannot wrap.
  if (bytes.size() - at < size) return std::unexpected("PGM samples cut short");
  GrayPage page{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                          bytes.begin() + static_cast<long>(at + size))};
  at += size;
  return page;
}

}  // namespace

GrayPage stretched_page(const std::vector<std::uint8_t>& dots, std::uint32_t dots_w, std::uint32_t dots_h,
                        const PageLayout& l) {
  // The page starts all white, so whatever the area does not cover stays white. Parts of the area
  // past the right or bottom edge are cut off.
  GrayPage page{static_cast<std::uint32_t>(l.page_w), static_cast<std::uint32_t>(l.page_h),
                std::vector<std::uint8_t>(static_cast<std::size_t>(l.page_w) * l.page_h, 255)};
  for (int y = 0; y < l.area_h && y + l.area_y < l.page_h; ++y)
    for (int x = 0; x < l.area_w && x + l.area_x < l.page_w; ++x) {
      // Samples at the pixel's centre: 2 dots over 4 pixels give 0, 0, 1, 1 (for x = 2, 5 * 2 / 8
      // = 1). The result stays below dots_w, since 2x + 1 is less than 2 * area_w. The long long
      // factor keeps the product from overflowing an int.
      const auto sx = static_cast<std::size_t>((2LL * x + 1) * dots_w / (2LL * l.area_w));
      const auto sy = static_cast<std::size_t>((2LL * y + 1) * dots_h / (2LL * l.area_h));
      page.pixels[static_cast<std::size_t>(y + l.area_y) * l.page_w + static_cast<std::size_t>(x + l.area_x)] =
          dots[sy * dots_w + sx] ? 0 : 255;
    }
  return page;
}

std::expected<std::vector<GrayPage>, std::string> render_postscript(const std::string& ps_path, int dpi) {
  auto dir = platform::create_private_temp_dir("morvane-gs-");
  if (!dir) return std::unexpected(dir.error().text());
  const std::string pgm = platform::path_join(*dir, "pages.pgm");
  // Ghostscript runs as a host program and needs host paths, while this program reads the same
  // file back through its own path `pgm`.
  auto host_ps = platform::host_path(ps_path);
  auto host_dir = platform::host_path(*dir);
  if (!host_ps || !host_dir) return std::unexpected("no host path for " + ps_path);
  // One file of all pages, one after the other.
  auto run = platform::run_host_program(
      "/usr/bin/gs", {"-q", "-sDEVICE=pgmraw", "-r" + std::to_string(dpi), "-o", *host_dir + "/pages.pgm", *host_ps},
      wait_limit(std::chrono::seconds(30)));
  if (!run) return std::unexpected("gs did not run: " + run.error().text());
  if (run->exit_code != 0) return std::unexpected("gs failed (" + std::to_string(run->exit_code) + "): " + run->out);
  // Read before the folder is removed, but checked after, so a failed read still cleans up. The
  // error code keeps a failed removal from throwing.
  auto bytes = platform::read_file(pgm);
  std::error_code ec;
  std::filesystem::remove_all(*dir, ec);
  if (!bytes) return std::unexpected("gs wrote no pages: " + bytes.error().text());
  std::vector<GrayPage> pages;
  // read_pgm moves `at` past each page. One bad page fails the whole result, and an empty file
  // gives no pages.
  for (std::size_t at = 0; at < bytes->size();) {
    auto page = read_pgm(*bytes, at);
    if (!page) return std::unexpected(page.error());
    pages.push_back(std::move(*page));
  }
  return pages;
}

std::size_t unexplained_pixels(const GrayPage& a, const GrayPage& b, int slack) {
  // Both directions are needed. A lone black dot in b over white in a is missed from a's side with
  // slack 1, as each white pixel finds white nearby, but b's side counts it. With slack 0 and
  // equal sizes, each differing pixel counts twice.
  return unexplained_one_way(a, b, slack) + unexplained_one_way(b, a, slack);
}

std::size_t black_pixels(const GrayPage& page) {
  return static_cast<std::size_t>(std::count_if(page.pixels.begin(), page.pixels.end(), black));
}

}  // namespace morvane::testing
