// Verifying a 100 MiB update, prehashed ("ED") and legacy ("Ed"), against
// the raw BLAKE2b-512 and SHA-512 of the same bytes in the same run; the
// goal is at least 90 % of the raw hash speed.
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/harness.h"
#include "support/build_tree.h"
#include "support/test_world.h"
#include "updates/minisign.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBytes = 100u << 20;
constexpr int kRounds = 5;

// The best of kRounds, in MB/s (MiB counted as 1,048,576 bytes).
double rate(const std::function<void()>& run) {
  // Starts above any real round, so the first round replaces it; keeping the shortest time leaves
  // out rounds slowed by other load.
  double best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  // With 100 MiB and a best time of 0.05 s this gives 100 / 0.05 = 2000.
  return (kBytes / 1048576.0) / best;
}

std::string base64_of_file(const std::string& path) {
  std::string bytes = *morvane::platform::read_file(path);
  // The encoded length counts the terminating NUL that sodium_bin2base64 writes, so the buffer
  // must hold it and pop_back then drops it from the string.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

}  // namespace

int main() {
  // A return of 1 means already initialised, so only a negative result is a failure.
  if (sodium_init() < 0) return 1;
  morvane::testing::TestWorld world(false);
  const std::string fixtures = morvane::testing::update_fixtures_dir();
  const std::string file = world.root() + "/update.bin";
  std::string bytes(kBytes, '\0');
  // The fixed seed gives the same bytes on every run.
  std::mt19937_64 rng(7);
  // kBytes is a multiple of 8, so 13,107,200 draws fill the buffer with no tail left over.
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    auto v = rng();
    std::memcpy(bytes.data() + i, &v, 8);
  }
  // minisign signs this copy on disk, while the hashes and the verification read the same bytes
  // from memory.
  if (!morvane::platform::write_file(file, bytes)) return 1;

  std::string key = base64_of_file(fixtures + "/vendor.pub");
  std::string sig[2];
  const char* names[2] = {"ED (prehashed)", "Ed (legacy)"};
  for (int legacy = 0; legacy < 2; ++legacy) {
    std::string out = file + (legacy ? ".legacy.minisig" : ".minisig");
    // The version in the trusted comment must match the "2.2.0" passed to verify_minisign below.
    std::vector<std::string> args = {"-S", "-s", fixtures + "/vendor.key", "-m", file, "-x", out, "-t", "version:2.2.0"};
    if (legacy) args.push_back("-l");
    auto signed_ = morvane::platform::run_process("/usr/bin/minisign", args, "");
    if (!signed_ || signed_->exit_code != 0) {
      std::fprintf(stderr, "minisign failed\n");
      return 1;
    }
    // Index 0 is prehashed and 1 legacy, the order of `names` and of the loop that verifies.
    sig[legacy] = base64_of_file(out);
  }

  // 64 bytes, which asks BLAKE2b for its 512-bit digest and also holds a SHA-512 one.
  unsigned char hash[crypto_generichash_BYTES_MAX];
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  double blake = rate([&] { crypto_generichash(hash, sizeof hash, data, bytes.size(), nullptr, 0); });
  double sha = rate([&] { crypto_hash_sha512(hash, data, bytes.size()); });
  std::printf("raw BLAKE2b-512: %8.1f MB/s\nraw SHA-512:     %8.1f MB/s\n", blake, sha);
  for (int legacy = 0; legacy < 2; ++legacy) {
    bool ok = true;
    // After one failure `ok` stays false and later rounds skip the verification, so the rate means
    // nothing on a line marked as failed.
    double r = rate([&] { ok = ok && morvane::verify_minisign(bytes, sig[legacy], key, "2.2.0").has_value(); });
    double raw = legacy ? sha : blake;
    std::printf("verify %-15s %8.1f MB/s = %5.1f %% of raw %s (goal >= 90 %%)%s\n", names[legacy], r,
                100.0 * r / raw, legacy ? "SHA-512" : "BLAKE2b-512", ok ? "" : "  VERIFICATION FAILED");
  }
  return 0;
}
