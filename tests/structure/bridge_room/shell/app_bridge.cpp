// Includes the layering allows: the shell starts the bridge.
#include "bridge/bridge.h"
#include "platform/desktop.h"
#include "shell/app.h"
