// A subsystem that calls one the library table does not give it.
#pragma once

#include "core/record.h"
#include "scan/scan_order.h"
