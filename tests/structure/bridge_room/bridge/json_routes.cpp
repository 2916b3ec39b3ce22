// The bridge reaching up into the shell that starts it.
#include "bridge/json_routes.h"

#include "core/json_text.h"
#include "platform/observe.h"
#include "shell/app.h"
#include "text/utf8.h"
