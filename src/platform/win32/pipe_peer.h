// Who serves a pipe we opened as a client. Private to the win32 backend.
#pragma once

#include <windows.h>

#include <string>

#include "platform/call_table.h"
#include "platform/fs.h"
#include "platform/win32/user_sid.h"

namespace morvane::platform::win32 {

// Whether the server of the pipe whose client end is `client` runs as the
// user of this process: GetNamedPipeServerProcessId, OpenProcess with
// PROCESS_QUERY_LIMITED_INFORMATION (granted across integrity levels),
// OpenProcessToken, its TokenUser and EqualSid with ours. False when any
// step fails: a server that cannot be vouched for is not ours. A pipe name
// is the machine's, so an account that made the name first would otherwise
// receive what we send and answer for our program.
bool pipe_served_by_our_user(HANDLE client);

// The program file of the server of the pipe whose client end is `client`:
// GetNamedPipeServerProcessId, OpenProcess with
// PROCESS_QUERY_LIMITED_INFORMATION and QueryFullProcessImageNameW in its
// Win32 form.
OsResult<std::string> pipe_server_program_path(HANDLE client);

// The call that reads the server's user, replaceable
// (platform/call_table.h) so that a test can play a server of another
// account (platform/pipe_faults.h).
struct PipePeerCalls {
  GetTokenInformationCall GetTokenInformation;
};
CallTable<PipePeerCalls>& pipe_peer_calls();

}  // namespace morvane::platform::win32
