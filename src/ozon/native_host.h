// Native-messaging host mode: the browser starts this program for the Ozon
// extension; every length-prefixed message on standard input is relayed as one
// line over the running instance's named pipe, and its one-line reply comes
// back on standard output in the same framing.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// True when the command line (program path first) asks for host mode.
bool is_native_host_invocation(const std::vector<std::string>& args);

// Serves the exchange until it ends; returns the process exit code:
// 0 input closed, 2 bad length, 3 short body, 4 output failed.
int native_host_main();

// One message: the reply to send for a request body (exposed for tests).
std::string native_host_reply(const std::string& body);

}  // namespace morvane
