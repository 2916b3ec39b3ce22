// The Ozon browser extension as the program knows it: the text of its
// manifest.json compiled in at build time, the version read from it, and the
// build machine's folder that holds the extension's sources.
#pragma once

#include <string>
#include <string_view>

namespace morvane::ozon {

// The exact bytes of ozon-extension/manifest.json (CRLF line ends).
std::string_view embedded_extension_manifest();

// The embedded manifest's "version" ("1.2.0"); empty when the text does not
// parse to an object whose "version" is a string.
std::string bundled_extension_version();
// The same rule for any manifest text.
std::string manifest_version_of(std::string_view manifest_text);

// The folder that holds "ozon-extension" when the installed copy is missing:
// $MORVANE_EXTENSION_SOURCE, which only the tests set (to the
// source tree); "" otherwise, so a release build has no fallback.
std::string extension_fallback_dir();

}  // namespace morvane::ozon
