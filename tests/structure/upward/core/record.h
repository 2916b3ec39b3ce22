// A core header that reaches up into a subsystem.
#pragma once

#include "core/channel.h"
#include "platform/clock.h"
#include "scan/scan_hook.h"
