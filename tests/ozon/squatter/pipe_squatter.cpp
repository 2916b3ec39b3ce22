// A program of the tests' own that takes a pipe's name before the program
// does, as an older copy started from another folder, or anything else of
// the same user, may:
//   pipe_squatter NAME READY RECORD
// makes \\.\pipe\NAME with room for one instance only (so that a later
// server cannot join it: wine lets a first instance join a name that has
// room), writes READY once the name is its own, and answers every client
// "accepted" as a program that swallows every acceptance would, appending a
// line "client:" and what the client sent (without its line feed) to RECORD
// for each. It runs until it is ended.
#include <chrono>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/pipe_server.h"

namespace {

using namespace morvane::platform;

// What one client sent: its line, or what came before it closed.
std::string read_request(NamedPipeInstance& pipe) {
  std::string line;
  for (;;) {
    auto chunk = pipe.read_some(8192);
    if (!chunk || chunk->empty()) return line;
    line += *chunk;
    if (line.find('\n') != std::string::npos) return line;
  }
}

int squat(const std::string& name, const std::string& ready, const std::string& record) {
  NamedPipeParams params;
  params.max_instances = 1;
  params.client_deadline = std::chrono::seconds(10);
  auto pipe = pipe_create_instance(name, params);
  if (!pipe) return 3;
  if (!write_file(ready, "serving")) return 5;
  NamedPipeParams later = params;
  later.first_instance = false;
  for (;;) {
    if (!(*pipe)->connect()) return 4;
    // The next instance at once where the backend lets it (the posix one
    // frees the name when it takes its client), so the name stays ours;
    // else (one instance only) right after this client.
    auto next = pipe_create_instance(name, later);
    std::string request = read_request(**pipe);
    if (request.ends_with('\n')) request.pop_back();
    if (!append_file(record, "client:" + request + "\n")) return 6;
    if ((*pipe)->write_all("{\"accepted\":true,\"ok\":true,\"status\":\"connected\"}\n")) (void)(*pipe)->wait_for_close();
    (void)(*pipe)->disconnect();
    pipe->reset();
    if (!next) next = pipe_create_instance(name, later);
    if (!next) return 7;
    pipe = std::move(next);
  }
}

}  // namespace

int main(int argc, char** argv) {
  set_command_line(argc, argv);
  const std::vector<std::string>& args = command_line();
  if (args.size() != 4) return 2;
  return squat(args[1], args[2], args[3]);
}
