#pragma once

// A widget in the core, and a view.
#include <QWidget>
#include "ui/widgets/PageControl.h"
