#pragma once
// The one way the system asks the user for a colour: a modal colour selection
// dialog opened on `initial`. The handler is replaceable: the Qt layer shows a
// real dialog, tests answer it.
#include "platform/core/ColorRef.h"
#include "platform/core/MessageBox.h"  // IDOK

#include <functional>

// Returns IDOK with the colour picked in `chosen`, or IDCANCEL (2; chosen untouched).
using ColorDialogHandler = std::function<int(COLORREF initial, COLORREF& chosen)>;

int ShowColorDialog(COLORREF initial, COLORREF& chosen);

// Installs `handler` (an empty one restores the default, which cancels);
// returns the previous handler.
ColorDialogHandler SetColorDialogHandler(ColorDialogHandler handler);
