// Process entry: the program's main calls run, which never returns.
#include "app/run.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  morvane::platform::set_command_line(argc, argv);
  morvane::run();
}
