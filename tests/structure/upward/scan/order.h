// Includes the table allows: a subsystem it calls, and lower floors.
#pragma once

#include "core/record.h"
#include "printing/print_job_run.h"
#include "wbdb/lookup.h"
