// A Win32 body including its own backend's headers only.
#include "platform/win32/overlapped_io.h"
