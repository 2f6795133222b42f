#pragma once

// A reusable widget that knows a screen.
#include "ui/editor/EditorToolbar.h"
#include "core/platform/Logging.h"
