/*
 * Chooses the endpoint template and puts values into its placeholders. The version is encoded
 * once, before it is inserted; the other values are constants.
 */
#include "updates/update_endpoint.h"

#include <cstdio>

#include "platform/env.h"

namespace morvane {

namespace {

void replace_all(std::string& s, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a value that contains the pattern cannot make
  // the loop endless.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

std::string encoded_version(std::string_view v) {
  std::string out;
  for (char c : v) {
    // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control characters;
    // they are copied as they are.
    auto u = static_cast<unsigned char>(c);
    if (c == '+' || u < 0x20 || u == 0x7F) {
      char buf[4];
      // Writes three characters and the end zero, such as "%2B" for '+', which fills `buf`
      // exactly.
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string update_endpoint_text(std::string_view built_in) {
  if (auto v = platform::env_nonempty("MORVANE_UPDATE_URL")) return *v;
  return std::string(built_in);
}

std::string fill_update_endpoint(std::string_view url, std::string_view current_version) {
  std::string s(url);
  const std::string version = encoded_version(current_version);
  const std::pair<std::string_view, std::string_view> fills[] = {
      {"current_version", version}, {"target", "windows"}, {"arch", "x86_64"}, {"bundle_type", "nsis"}};
  for (const auto& [name, value] : fills) replace_all(s, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : fills) replace_all(s, "{{" + std::string(name) + "}}", value);
  return s;
}

}  // namespace morvane
