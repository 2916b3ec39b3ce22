// Nothing above the platform layer may need more than this.
#pragma once

namespace fixture {

long process_id();

}  // namespace fixture
