// Product code that takes a test helper.
#include "platform/keyboard.h"
#include "platform/win32/harness/wine.h"
