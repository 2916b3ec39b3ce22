// A posix backend file: outside the check, whatever it includes.
#include <sys/socket.h>
#include <unistd.h>

int fixture_socket() { return ::socket(AF_UNIX, SOCK_STREAM, 0); }
