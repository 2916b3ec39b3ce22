/*
 * Joins the two texts for the box with a blank line, left out when the message is empty.
 */
#include "core/fatal.h"

#include <string>

#include "core/product.h"
#include "platform/thread.h"

namespace morvane {

void fatal(std::string_view message, std::string_view for_user) {
  std::string text(for_user);
  if (!message.empty()) text += "\n\n" + std::string(message);
  platform::fatal(message, {product::kTitle, text});
}

}  // namespace morvane
