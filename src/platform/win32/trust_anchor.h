// A caller's trust anchor for the WinHTTP body: the CA certificates of a PEM
// text in an in-memory CryptoAPI store, and the check that a server's chain
// ends at exactly one of them. WinHTTP has no option that names a CA, so the
// handshake is let through its unknown-root error only and this check runs on
// the server's certificate before any of the body is read. Private to the
// win32 backend.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <optional>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::platform::win32 {

struct StoreClose {
  void operator()(void* store) const { CertCloseStore(store, 0); }
};
using UniqueStore = std::unique_ptr<void, StoreClose>;

class TrustAnchor {
 public:
  // Every "BEGIN CERTIFICATE" block of `pem`; none without one, or with one
  // that is no certificate.
  static std::optional<TrustAnchor> from_pem(std::string_view pem);

  // The chain of `server` (built from what the server sent and the anchors,
  // nothing fetched) must end at one of the anchors, byte for byte, have no
  // fault but the unknown root, and pass the SSL server policy for `host`.
  bool verify(PCCERT_CONTEXT server, const std::wstring& host) const;

 private:
  bool holds(PCCERT_CONTEXT cert) const;
  UniqueStore store_;
};

}  // namespace morvane::platform::win32
