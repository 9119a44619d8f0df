/*
 * Draws the tree and tool bar icons in code with QPainter and keeps them in ImageList, which hands
 * them out by index. Each drawing function paints on a 16 x 16 unit square, and Render runs it at
 * 16 and 32 pixels and stores both pixmaps in one QIcon. MakeTree and MakeToolbar add pictures in
 * the order of the TreeIcon and ToolbarIcon enums. TreeIcons and ToolbarIcons build each list
 * once, on first use. Overlaid and Draw compose and paint the stored icons at the list's size on
 * 1x and 2x devices.
 */
#include "definitions/ui/ImageList.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Every picture is drawn on a 16 x 16 unit square and rendered at 1x and 2x.
using Picture = std::function<void(QPainter&)>;

QIcon Render(const Picture& draw) {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling by size / 16 lets every drawing use the same 16-unit coordinates: one unit is
        // one pixel at 16 and two pixels at 32.
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // The painter is ended before the pixmap is handed to the icon, so the drawing is complete
        // when it is added.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

const QColor kOutline(40, 40, 40);

// The .5 coordinates put 1-unit pens on pixel centres at 1x. An invalid colour, such as the
// QColor() that MakeToolbar passes, skips the three text lines at y 7, 9 and 11.
void Page(QPainter& p, const QColor& lines) {
    QPainterPath path;
    path.moveTo(3, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(13, 4.5);
    path.lineTo(13, 14.5);
    path.lineTo(3, 14.5);
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(10, 1.5), QPointF(10, 4.5));
    p.drawLine(QPointF(10, 4.5), QPointF(13, 4.5));
    if (lines.isValid()) {
        p.setPen(QPen(lines, 1));
        for (int y = 7; y <= 12; y += 2) p.drawLine(QPointF(5, y), QPointF(11, y));
    }
}

// open draws a lighter front flap over the closed folder body.
void Folder(QPainter& p, bool open) {
    p.setPen(QPen(QColor(130, 100, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    if (open) {
        p.setBrush(QColor(250, 225, 130));
        QPolygonF front{{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}};
        p.drawPolygon(front);
    }
}

void Radio(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(4.5, 4.5, 7, 11), 1.5, 1.5);
    p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 0.5));
    p.setBrush(QColor(150, 220, 150));
    p.drawRect(QRectF(5.5, 6, 5, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(5.5 + i * 1.7, 10.5, 1.2, 1.2));
}

// Squares are drawn back to front, i from 2 to 0, each 2 units further up and left. The rear ones
// use lighter shades (factors 170 and 150), and the front one uses the given colour.
void Bank(QPainter& p, const QColor& colour) {
    p.setPen(QPen(kOutline, 1));
    for (int i = 2; i >= 0; --i) {
        p.setBrush(i == 0 ? colour : colour.lighter(130 + 20 * i));
        p.drawRect(QRectF(1.5 + i * 2, 1.5 + i * 2, 10, 10));
    }
    p.setPen(QPen(Qt::white, 1.2));
    for (int y = 5; y <= 9; y += 2) p.drawLine(QPointF(3.5, y + 0.5), QPointF(9.5, y + 0.5));
}

void WarnTriangle(QPainter& p) {
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(QPolygonF{{8, 1}, {15.5, 15}, {0.5, 15}});
    p.setPen(QPen(Qt::black, 1.8));
    p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
    p.drawPoint(QPointF(8, 13));
}

void ErrorCross(QPainter& p) {
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(220, 20, 20));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2.2));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
}

void Floppy(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(50, 90, 170));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

// number is drawn as text to the right of the plug body, which gives the four numbered tool bar
// variants.
void Plug(QPainter& p, int number) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(200, 200, 210));
    p.drawRoundedRect(QRectF(0.5, 3.5, 9, 9), 1.5, 1.5);
    p.setBrush(QColor(60, 60, 60));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(2.5 + i * 2.2, 6.5, 1, 3));
    p.setPen(QPen(QColor(0, 90, 180), 1));
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(9, 6, 7, 10), Qt::AlignCenter, QString::number(number));
}

// The down arrow mirrors each point about y = 6 (y becomes 12 - y), so the up arrow's span from 1
// to 11 flips to 11 to 1.
void Arrow(QPainter& p, bool down, const QColor& colour) {
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    const QPolygonF up{{11.5, 1}, {15.5, 6}, {13, 6}, {13, 11}, {10, 11}, {10, 6}, {7.5, 6}};
    if (!down) {
        p.drawPolygon(up);
    } else {
        QPolygonF d;
        for (const QPointF& pt : up) d << QPointF(pt.x(), 12 - pt.y());
        p.drawPolygon(d);
    }
}

// Shifting left 3 units frees the right side for the arrow drawn over it. save and restore keep
// the shift from reaching the arrow.
void CloneRadio(QPainter& p) {
    p.save();
    p.translate(-3, 0);
    Radio(p);
    p.restore();
}

void Info(QPainter& p) {
    p.setPen(QPen(QColor(0, 50, 130), 1));
    p.setBrush(QColor(40, 110, 210));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2));
    p.drawPoint(QPointF(8, 4.5));
    p.drawLine(QPointF(8, 7), QPointF(8, 12));
}

void Pen(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(240, 190, 60));
    p.drawPolygon(QPolygonF{{11, 1.5}, {14.5, 5}, {5, 14.5}, {1.5, 14.5}, {1.5, 11}});
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(QPolygonF{{1.5, 11}, {5, 14.5}, {1.5, 14.5}});
}

void Fill(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(2.5, 4.5, 11, 8));
}

void Slider(QPainter& p) {
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(kOutline);
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
    p.drawLine(QPointF(8, 2), QPointF(8, 14));
    p.drawPolygon(QPolygonF{{1, 8}, {4, 6}, {4, 10}});
    p.drawPolygon(QPolygonF{{15, 8}, {12, 6}, {12, 10}});
    p.drawPolygon(QPolygonF{{8, 1}, {6, 4}, {10, 4}});
    p.drawPolygon(QPolygonF{{8, 15}, {6, 12}, {10, 12}});
}

// Add order must follow the TreeIcon enum, since Icon looks pictures up by position. There are 10
// entries, with the rig first and the two marks at 8 and 9.
ImageList MakeTree() {
    ImageList l(16);
    l.Add(Render(Radio));
    l.Add(Render([](QPainter& p) { Folder(p, false); }));
    l.Add(Render([](QPainter& p) { Page(p, QColor(120, 120, 120)); }));
    l.Add(Render([](QPainter& p) { Page(p, QColor(40, 100, 200)); }));
    l.Add(Render([](QPainter& p) { Bank(p, QColor(110, 110, 110)); }));
    l.Add(Render([](QPainter& p) { Bank(p, QColor(40, 140, 60)); }));
    l.Add(Render([](QPainter& p) { Bank(p, QColor(40, 90, 190)); }));
    l.Add(Render([](QPainter& p) { Bank(p, QColor(0, 160, 170)); }));
    l.Add(Render(WarnTriangle));
    l.Add(Render(ErrorCross));
    return l;
}

// Add order must follow the ToolbarIcon enum. There are 13 entries, with the numbered plugs at 3
// to 6 and the clone arrows, down then up, at 7 and 8.
ImageList MakeToolbar() {
    ImageList l(16);
    l.Add(Render([](QPainter& p) { Page(p, QColor()); }));
    l.Add(Render([](QPainter& p) { Folder(p, true); }));
    l.Add(Render(Floppy));
    for (int n = 1; n <= 4; ++n) l.Add(Render([n](QPainter& p) { Plug(p, n); }));
    l.Add(Render([](QPainter& p) {
        CloneRadio(p);
        Arrow(p, true, QColor(40, 170, 60));
    }));
    l.Add(Render([](QPainter& p) {
        CloneRadio(p);
        Arrow(p, false, QColor(210, 60, 40));
    }));
    l.Add(Render(Info));
    l.Add(Render(Pen));
    l.Add(Render(Fill));
    l.Add(Render(Slider));
    return l;
}

}  // namespace

QIcon ImageList::Icon(int index) const {
    // An out-of-range index yields a null QIcon instead of failing.
    if (index < 0 || index >= Count()) return {};
    return icons_[static_cast<size_t>(index)];
}

QIcon ImageList::Overlaid(int index, int overlay) const {
    const QIcon base = Icon(index);
    if (overlay < 0) return base;
    QIcon combined;
    for (int scale : {1, 2}) {
        QPixmap pm(size_ * scale, size_ * scale);
        pm.fill(Qt::transparent);
        // With the device pixel ratio set, painting uses logical size_ units while the pixmap
        // holds size_ * scale pixels.
        pm.setDevicePixelRatio(scale);
        QPainter p(&pm);
        base.paint(&p, QRect(0, 0, size_, size_));
        // The overlay covers a square of size_ / 2 + 1 in the lower right corner; with size 16
        // that is 9 units starting at (7,7).
        const int half = size_ / 2 + 1;
        Icon(overlay).paint(&p, QRect(size_ - half, size_ - half, half, half));
        p.end();
        combined.addPixmap(pm);
    }
    return combined;
}

void ImageList::Draw(QPainter& painter, const QPoint& at, int index) const {
    if (index < 0 || index >= Count()) return;
    // The device's pixel ratio picks the matching pixmap; with no device, 1x is used.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = icons_[static_cast<size_t>(index)].pixmap(QSize(size_, size_), dpr);
    painter.drawPixmap(QRect(at, QSize(size_, size_)), pm);
}

const ImageList& TreeIcons() {
    // Built once, on the first call, and reused by every later call.
    static const ImageList list = MakeTree();
    return list;
}

const ImageList& ToolbarIcons() {
    static const ImageList list = MakeToolbar();
    return list;
}
