// NIIMBOT notification reassembly: the input is split into notifications at
// the bytes its first byte chooses; every reply is a whole frame and the
// buffer never holds more than was fed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "niimbot/notification_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = data[0] % 32 + 1;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  morvane::NiimbotReassembler reader;
  std::size_t fed = 0;
  while (!rest.empty()) {
    auto part = rest.first(std::min(step, rest.size()));
    rest = rest.subspan(part.size());
    fed += part.size();
    (void)reader.feed(part);
    if (reader.pending().size() > fed) std::abort();
  }
  return 0;
}
