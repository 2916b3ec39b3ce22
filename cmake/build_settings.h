// Settings fixed when the program is built (CMake cache variables
// MORVANE_UPDATE_ENDPOINT, MORVANE_UPDATE_PUBLIC_KEY, MORVANE_UPDATE_CA_FILE);
// the download host is the endpoint's host, the trust anchor the PEM text
// that MORVANE_UPDATE_CA_FILE held when the build was configured. They live
// in a library of their own (cmake/build_settings.cmake), so that a program
// of the tests that trusts a test vendor differs from the one users get only
// in which of the two libraries it links.
#pragma once

namespace morvane::build_settings {

extern const char* const kUpdateEndpoint;
extern const char* const kUpdatePublicKey;
extern const char* const kUpdateHost;
extern const char* const kUpdateTrustAnchor;

}  // namespace morvane::build_settings
