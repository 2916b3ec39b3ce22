// One release that the vendor service offers this computer.
#pragma once

#include <string>

#include "platform/http.h"

namespace morvane {

struct FoundUpdate {
  std::string version;  // canonical form, leading "v" characters gone
  std::string notes;
  std::string pub_date;       // "" when the manifest has none
  platform::Url download_url;  // chosen for this platform
  std::string signature;       // base64 of a minisign signature file
  bool mandatory = false;      // "mandatory": true; any other value counts as false
};

}  // namespace morvane
