/*
 * Keeps three equally sized dot arrays: committed holds finished strokes, overlay holds the stroke
 * in progress, and shown is derived from both through the combine mode. A press commits any
 * earlier stroke and sets the anchor, each move rebuilds the overlay (the pen writes committed
 * directly) and redraws, and a release commits. Redraw records every index whose shown value it
 * set, and TakeChanged hands that list over and empties it, so the caller repaints only those
 * dots.
 */
#include "shell/CharacterPattern.h"

#include <algorithm>

// Sizes below 1 are raised to 1, so no array is ever empty and Index stays valid for (0, 0).
CharacterPattern::CharacterPattern(int width, int height, const std::string& dots)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    shown_.assign(n, 0);
    overlay_.assign(n, 0);
    // Only '1' sets a dot; dots past the end of a short text stay clear, and characters past width
    // * height are ignored.
    for (size_t i = 0; i < n && i < dots.size(); ++i) shown_[i] = dots[i] == '1' ? 1 : 0;
    // Shown and committed start equal and the overlay clear, so a first Redraw reports no changes.
    committed_ = shown_;
}

std::string CharacterPattern::ShownDots() const {
    std::string out;
    out.reserve(shown_.size());
    for (char v : shown_) out.push_back(v ? '1' : '0');
    return out;
}

// With force every index is listed as changed; otherwise only those whose combined value differs
// from what is shown. The list grows across calls until TakeChanged empties it.
void CharacterPattern::Redraw(bool force) {
    for (size_t i = 0; i < shown_.size(); ++i) {
        char v = 0;
        switch (combine_) {
            case kOr: v = committed_[i] | overlay_[i]; break;
            // A set overlay dot clears the committed dot; the rectangle tool uses this for the
            // right button.
            case kAndNot: v = committed_[i] & !overlay_[i]; break;
            case kOverlayOnly: v = overlay_[i]; break;
        }
        if (force || v != shown_[i]) {
            shown_[i] = v;
            changed_.push_back(static_cast<int>(i));
        }
    }
}

// Redraw runs first so shown holds the current combination before it becomes committed; the
// overlay is then cleared so the same stroke is not combined in a second time.
void CharacterPattern::Commit() {
    Redraw(false);
    committed_ = shown_;
    std::fill(overlay_.begin(), overlay_.end(), 0);
}

void CharacterPattern::Clear() {
    std::fill(committed_.begin(), committed_.end(), 0);
    std::fill(overlay_.begin(), overlay_.end(), 0);
    combine_ = kOr;
    Redraw(false);
}

std::vector<int> CharacterPattern::TakeChanged() {
    std::vector<int> out;
    out.swap(changed_);
    return out;
}

// Both flags are cleared first, so a press outside the grid leaves no button held and the
// following Move draws nothing.
void CharacterPattern::ButtonDown(int x, int y, bool left, bool right) {
    leftDown_ = rightDown_ = false;
    if (!Inside(x, y)) return;
    leftDown_ = left;
    rightDown_ = right;
    if (leftDown_ || rightDown_) {
        Commit();  // a second button while the first is held ends that stroke first
        anchorX_ = x;
        anchorY_ = y;
    }
    // The press itself draws: a pen dot, or a one-dot rectangle at the anchor.
    Move(x, y, left, right);
}

void CharacterPattern::Move(int x, int y, bool leftHeld, bool rightHeld) {
    // A button stays held only while it was pressed inside the grid and is still reported down.
    leftDown_ = leftDown_ && leftHeld;
    rightDown_ = rightDown_ && rightHeld;
    if (!leftDown_ && !rightDown_) return;
    // The overlay is rebuilt from nothing on every move, so a rectangle follows the pointer
    // instead of accumulating.
    std::fill(overlay_.begin(), overlay_.end(), 0);
    switch (tool_) {
        case kPen:
            combine_ = kOr;
            // The pen writes committed at once, setting with the left button and clearing with the
            // right; points outside the grid are skipped.
            if (Inside(x, y)) committed_[Index(x, y)] = leftDown_ ? 1 : 0;
            break;
        case kRectangle: {
            combine_ = leftDown_ ? kOr : kAndNot;
            // The pointer is clamped, so dragging outside still reaches the edge: on 5 x 8 with
            // anchor (1, 2) and pointer (9, -3) the rectangle covers columns 1..4 and rows 0..2.
            const int cx = std::clamp(x, 0, width_ - 1);
            const int cy = std::clamp(y, 0, height_ - 1);
            for (int i = std::min(anchorY_, cy); i <= std::max(anchorY_, cy); ++i)
                for (int j = std::min(anchorX_, cx); j <= std::max(anchorX_, cx); ++j) overlay_[Index(j, i)] = 1;
            break;
        }
        case kShift: {
            combine_ = kOverlayOnly;
            // Remainders keep the dividend's sign, as the positions far
            // outside the grid wrap by whole pattern widths.
            const int dx = x % width_;
            const int dy = y % height_;
            for (int i = 0; i < height_; ++i) {
                for (int j = 0; j < width_; ++j) {
                    // Dot j shows committed column anchorX + j - dx, wrapped; the outer "+ width_)
                    // % width_" keeps negative sums in range. Width 5, anchorX 1, x 3: dx 3, so j
                    // = 0 reads column (5 + 1 - 3) % 5 = 3 and the pattern moves right by 2.
                    const int sx = (((width_ + anchorX_ + j - dx) % width_) + width_) % width_;
                    const int sy = (((height_ + anchorY_ + i - dy) % height_) + height_) % height_;
                    overlay_[Index(j, i)] = committed_[Index(sx, sy)];
                }
            }
            break;
        }
    }
    Redraw(false);
}

// The release always commits, and the mode returns to kOr so that, with the overlay now empty,
// later redraws show committed as it is.
void CharacterPattern::ButtonUp(int x, int y, bool leftHeld, bool rightHeld) {
    leftDown_ = leftDown_ && leftHeld;
    rightDown_ = rightDown_ && rightHeld;
    Commit();
    combine_ = kOr;
}
