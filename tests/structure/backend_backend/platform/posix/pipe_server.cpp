// A posix body that reaches into the Win32 backend; its own backend's header is fine.
#include "platform/posix/pipe_path.h"
#include "platform/win32/overlapped_io.h"
