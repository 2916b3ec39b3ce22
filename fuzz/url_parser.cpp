// The URL parser: any bytes give a URL or an error text, and a URL's normal
// form reads back as the same parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = morvane::platform::parse_url(text);
  if (!url) return 0;
  auto again = morvane::platform::parse_url(url->text());
  if (!again || again->text() != url->text() || again->host() != url->host() || again->port() != url->port() ||
      again->target() != url->target())
    std::abort();
  return 0;
}
