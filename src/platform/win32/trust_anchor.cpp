// Trust anchors with CryptoAPI (crypt32.dll): CryptStringToBinaryA for the
// PEM blocks, CertGetCertificateChain over the server's certificates and the
// anchors, CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL) for the
// host name.
#include "platform/win32/trust_anchor.h"

#include <winhttp.h>

#include <cstring>
#include <vector>

namespace morvane::platform::win32 {

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

}  // namespace

std::optional<TrustAnchor> TrustAnchor::from_pem(std::string_view pem) {
  TrustAnchor anchor;
  anchor.store_.reset(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!anchor.store_) return std::nullopt;
  int count = 0;
  for (std::size_t at = pem.find(kBegin); at != std::string_view::npos; at = pem.find(kBegin, at)) {
    std::size_t end = pem.find(kEnd, at);
    if (end == std::string_view::npos) return std::nullopt;
    end += kEnd.size();
    const std::string_view block = pem.substr(at, end - at);
    DWORD size = 0;
    if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr))
      return std::nullopt;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr) ||
        !CertAddEncodedCertificateToStore(anchor.store_.get(), X509_ASN_ENCODING, der.data(), size,
                                          CERT_STORE_ADD_ALWAYS, nullptr))
      return std::nullopt;
    ++count;
    at = end;
  }
  if (count == 0) return std::nullopt;
  return anchor;
}

bool TrustAnchor::holds(PCCERT_CONTEXT cert) const {
  for (PCCERT_CONTEXT a = CertEnumCertificatesInStore(store_.get(), nullptr); a;
       a = CertEnumCertificatesInStore(store_.get(), a)) {
    if (a->cbCertEncoded == cert->cbCertEncoded &&
        std::memcmp(a->pbCertEncoded, cert->pbCertEncoded, cert->cbCertEncoded) == 0) {
      CertFreeCertificateContext(a);
      return true;
    }
  }
  return false;
}

bool TrustAnchor::verify(PCCERT_CONTEXT server, const std::wstring& host) const {
  // What the chain is built from beyond the system's stores: the
  // certificates the server sent and the anchors.
  UniqueStore pool(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (!pool || !CertAddStoreToCollection(pool.get(), store_.get(), 0, 0) ||
      (server->hCertStore && !CertAddStoreToCollection(pool.get(), server->hCertStore, 0, 0)))
    return false;

  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {server_auth};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT built = nullptr;
  if (!CertGetCertificateChain(nullptr, server, nullptr, pool.get(), &para, CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL,
                               nullptr, &built))
    return false;
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree> chain(built);

  // One simple chain (no trust list), whose last element is an anchor.
  if (chain->cChain != 1 || chain->rgpChain[0]->cElement == 0) return false;
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  if (!holds(simple->rgpElement[simple->cElement - 1]->pCertContext)) return false;

  // The root is not the system's, which is why its error alone is allowed;
  // the policy is told so, or it would stop there and never check the name.
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status) ||
      status.dwError != 0)
    return false;
  const DWORD others = chain->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
  return others == 0;
}

}  // namespace morvane::platform::win32
