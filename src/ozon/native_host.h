// Native-messaging host mode: the browser starts this program for the Ozon
// extension; every length-prefixed message on standard input is relayed as one
// line over the running instance's named pipe, and its one-line reply comes
// back on standard output in the same framing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace morvane {

// True when the command line (program path first) asks for host mode.
bool is_native_host_invocation(const std::vector<std::string>& args);

// Where the host reads its messages and writes its replies: standard input
// and output in the program, a byte string in a fuzz target.
struct NativeHostIo {
  // Up to `n` bytes; fewer only at the end of the input.
  std::function<platform::OsResult<std::string>(std::size_t n)> read_exact;
  std::function<platform::OsResult<void>(std::string_view bytes)> write_flush;
};

// Serves the exchange until it ends; returns the process exit code:
// 0 input closed, 2 bad length, 3 short body, 4 output failed.
int native_host_serve(const NativeHostIo& io);
// The same on standard input and output.
int native_host_main();

// One message: the reply to send for a request body (exposed for tests).
std::string native_host_reply(const std::string& body);

}  // namespace morvane
