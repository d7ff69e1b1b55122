#pragma once
// Moved to the configuration layer; this path keeps existing includes working.
#include "config/redis_key.h"
