#pragma once
// Where a dialog built in code is put: centred over its owner, then moved
// inside the desktop work area.
#include <QPoint>
#include <QRect>

// Top-left position for a window of the size of `window` over `owner`,
// kept inside `workArea` (right and bottom edges first, then left and top).
QPoint PlaceOverPosition(const QRect& window, const QRect& owner, const QRect& workArea);
