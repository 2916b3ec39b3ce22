// The floor of host mode: the same relay as the program's host mode in an
// executable that links only what relaying needs.
#include "ozon/native_host.h"

int main() { return morvane::native_host_main(); }
