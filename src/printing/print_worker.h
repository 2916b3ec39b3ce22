// The single print thread: takes queued jobs one by one, prints each label and
// records the outcome.
#pragma once

#include <memory>

#include "core/core.h"

namespace morvane {

// Runs until every sender of the queue is gone (in practice: forever).
void print_worker(Channel<PrintJob>::Receiver rx, std::shared_ptr<Core> core);

}  // namespace morvane
