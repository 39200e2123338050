// The small rules of the main window's controls, kept apart from the widgets:
// the checks of the option boxes, the prompts of the collection modes and
// the shape of the borderless window.
#pragma once

#include <QPolygon>
#include <QString>

namespace rivulo {

// The message a box's check shows for `text`, or "" when the text passes.
// Checked boxes: Text14 (decimal places), Text13 (price percentage), Text15
// (uniform stock), Text1 (CSV path); any other control passes.
QString ControlCheckMessage(const QString& control, const QString& text);

// The prompt that choosing a collection mode puts into the address box; ""
// for a text that is no mode.
QString ModePrompt(const QString& mode);

// The outline of the window in its normal state, w x h pixels: the top-left
// corner cut by 3 pixels each way, the top-right by 3 across and 4 down.
QPolygon WindowShape(int width, int height);

// The smallest window, in pixels (4444 x 2222 twips).
constexpr int kMinimumWindowWidth = 296;
constexpr int kMinimumWindowHeight = 148;

}  // namespace rivulo
