#pragma once

// Reaches up into the engines.
#include "core/engines/RepairEngines.h"
