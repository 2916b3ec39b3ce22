/*
 * Builds a comparable state of the file from its attributes and the first 28 bytes, without
 * opening a database connection.
 */
#include "wbdb/wb_file_state.h"

#include "platform/fs.h"

namespace morvane {

namespace {

constexpr std::size_t kCounterOffset = 24;  // big-endian, four bytes

}  // namespace

std::optional<WbFileState> wb_file_state(const std::string& path) {
  auto attrs = platform::file_attributes_followed(path);
  if (!attrs || attrs->is_directory) return std::nullopt;
  auto header = platform::read_file_at_most(path, kCounterOffset + 4);
  if (!header || header->size() < kCounterOffset + 4) return std::nullopt;
  WbFileState state;
  state.path = path;
  // The highest byte comes first: 00 00 01 02 gives 258. The unsigned cast keeps bytes from 0x80
  // up from being sign-extended over the others.
  for (std::size_t i = 0; i < 4; ++i)
    state.change_counter = (state.change_counter << 8) | static_cast<unsigned char>((*header)[kCounterOffset + i]);
  state.size = attrs->size;
  state.last_write = attrs->last_write;
  return state;
}

bool wb_journal_exists(const std::string& path) {
  return platform::file_attributes(path + "-journal").has_value();
}

}  // namespace morvane
