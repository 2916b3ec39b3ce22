// The scan consumer: takes every code the keyboard hook finishes, in arrival
// order, normalises it, stops it outright (mandatory update pending, a WB
// database that cannot tell acceptance from issue) or as a repeat, and
// otherwise numbers it and hands it to a worker of its own.
#pragma once

#include <memory>
#include <string>

#include "core/channel.h"

namespace morvane {

struct Core;

// The consumer thread's body; returns once the channel is closed and drained.
void wb_scan_consumer(Channel<std::string>::Receiver codes, std::shared_ptr<Core> core);

// One received text, steps trim to worker start (the loop body, for tests).
void consume_scan(const std::shared_ptr<Core>& core, const std::string& received);

// Trims the received text and decodes a corner-QR code.
std::string normalize_scan(const std::string& received);

}  // namespace morvane
