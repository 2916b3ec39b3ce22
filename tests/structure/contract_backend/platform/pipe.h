// A contract that reaches into one backend.
#pragma once

#include "platform/fs.h"
#include "platform/posix/pipe_path.h"
