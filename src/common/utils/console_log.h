#pragma once
// Moved to the platform layer; this path keeps existing includes working.
#include "platform/console_log.h"
