// What becomes of an Ozon acceptance that passed the field rules: nothing (a
// resend), a repeat row, a skip of an already received item, a test-mode
// report, or a print request (with a skip row and status when refused).
#pragma once

#include <string>
#include <string_view>

#include "core/core.h"
#include "ozon/ozon_event.h"

namespace morvane::ozon {

void handle_ozon_event(Core& core, const OzonEvent& event);

}  // namespace morvane::ozon
