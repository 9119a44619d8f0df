#pragma once
// The drawing logic of the character editor, without widgets: the shown,
// committed and overlay dot arrays of one 5 x 8 user character, the three
// tools (pen, rectangle, shift) and the strokes of the mouse buttons.
// Arrays are row-major: dot (x, y) is element x + y * width.
#include <string>
#include <vector>

class CharacterPattern {
public:
    enum Tool { kPen = 0, kRectangle = 1, kShift = 2 };
    // How overlay and committed give the shown pattern.
    enum Combine { kOr = 0, kAndNot = 1, kOverlayOnly = 2 };

    // dots: width x height characters "0"/"1", row-major; anything else
    // (a short or damaged text) reads as clear dots.
    CharacterPattern(int width, int height, const std::string& dots);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Tool CurrentTool() const { return tool_; }
    void SetTool(Tool tool) { tool_ = tool; }

    bool Shown(int x, int y) const { return shown_[Index(x, y)] != 0; }
    // Row-major "0"/"1" text of the shown pattern.
    std::string ShownDots() const;

    // Mouse events at a dot position (outside positions allowed).
    void ButtonDown(int x, int y, bool left, bool right);
    void Move(int x, int y, bool leftHeld, bool rightHeld);
    void ButtonUp(int x, int y, bool leftHeld, bool rightHeld);

    // Clears the committed pattern (after the user confirmed).
    void Clear();
    // Takes the running stroke into the committed pattern.
    void Commit();

    // Dots whose shown value changed since the last call (for repainting).
    std::vector<int> TakeChanged();

private:
    int Index(int x, int y) const { return x + y * width_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void Redraw(bool force);

    int width_;
    int height_;
    std::vector<char> shown_;
    std::vector<char> committed_;
    std::vector<char> overlay_;
    std::vector<int> changed_;
    Combine combine_ = kOr;
    Tool tool_ = kPen;
    int anchorX_ = 0;
    int anchorY_ = 0;
    bool leftDown_ = false;
    bool rightDown_ = false;
};
