/*
 * Computes the top-left point that centres a window over its owner and then clamps that point
 * inside the work area.
 */
#include "base/PlaceOver.h"

QPoint PlaceOverPosition(const QRect& window, const QRect& owner, const QRect& workArea) {
    // Halves truncate toward zero, as integer division does.
    int left = owner.left() + (owner.width() - window.width()) / 2;
    int top = owner.top() + (owner.height() - window.height()) / 2;
    const int workRight = workArea.left() + workArea.width();
    const int workBottom = workArea.top() + workArea.height();
    // The right edge is checked before the left, so a window 200 wide in an area from 0 to 100 is
    // first put at -100 and then clamped to 0.
    if (left + window.width() > workRight) left = workRight - window.width();
    if (left < workArea.left()) left = workArea.left();
    if (top + window.height() > workBottom) top = workBottom - window.height();
    if (top < workArea.top()) top = workArea.top();
    return {left, top};
}
