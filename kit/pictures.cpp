// The program's pictures, drawn in code at their fixed sizes (see
// kit/pictures.h). Each is painted once into an opaque image and kept.
#include "kit/pictures.h"

#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <map>

#include "kit/convert.h"
#include "kit/qt_internal.h"

namespace dnv::kit {
namespace {

// The colours used by several pictures; kButtonEdge has the same value as kNavy but is kept apart
// for button outlines.
const QColor kNavy(0, 0, 100);
const QColor kButtonFace(226, 234, 246);
const QColor kButtonEdge(0, 0, 100);
const QColor kGreen(0, 160, 60);

// Width and height in logical pixels at scale 1; render multiplies them by the pixel ratio to size
// the image.
struct PictureInfo {
    int width;
    int height;
};

// Built once on first call and keyed by picture number. Every public call checks this table first:
// a number missing here gets a 0 x 0 size, a null image and no place in picture_numbers(). A
// number listed here but absent from render's switch comes out as a plain white image of the
// listed size.
const std::map<int, PictureInfo>& table() {
    static const std::map<int, PictureInfo> t = {
        {104, {75, 19}}, {105, {75, 18}}, {106, {75, 18}}, {107, {75, 19}}, {110, {30, 17}},
        {111, {160, 1}}, {112, {20, 20}}, {114, {16, 16}}, {115, {23, 16}}, {118, {16, 14}},
        {120, {16, 14}}, {123, {20, 20}}, {130, {209, 41}}, {131, {184, 81}}, {133, {62, 62}},
        {142, {75, 19}}, {143, {75, 18}}, {144, {75, 19}}, {145, {75, 19}}, {146, {75, 18}},
        {147, {18, 18}}, {150, {64, 64}}, {151, {136, 34}},
    };
    return t;
}

// Pixel size rather than point size keeps text in step with the picture's fixed pixel layout
// whatever the screen's DPI; Qt tries the families in the order given.
QFont sans(int pixels, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QFont serif(int pixels, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("serif")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A rounded button with its label; pressed: dark blue with white text.
void paint_button(QPainter& p, QSize size, const QString& label, bool pressed, const QColor& text_color) {
    // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing draws it
    // along the outer ring of pixels instead of blurring it over two; for 75 x 19 the rectangle
    // runs from 0.5 to 74.5 across and from 0.5 to 18.5 down.
    const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    p.setPen(QPen(kButtonEdge, 1));
    p.setBrush(pressed ? kNavy : kButtonFace);
    p.drawRoundedRect(r, 6, 6);
    p.setFont(sans(12, true));
    p.setPen(pressed ? QColor(Qt::white) : text_color);
    // The label is centred on the whole picture, not on the inset rectangle; an empty label
    // (picture 145) leaves only the pressed face.
    p.drawText(QRect(0, 0, size.width(), size.height()), Qt::AlignCenter, label);
}

// The "i" in a circle of the tips symbol.
void paint_tips(QPainter& p, QSize size, bool on_dark) {
    // The two variants swap the same two colours between background, disc and letter; the 15-pixel
    // disc starts at 2.5, leaving 2.5 pixels on each side of 20.
    const QColor back = on_dark ? kNavy : QColor(Qt::white);
    p.fillRect(QRect(QPoint(0, 0), size), back);
    const QRectF circle(2.5, 2.5, 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(on_dark ? QColor(Qt::white) : kNavy);
    p.drawEllipse(circle);
    p.setPen(on_dark ? kNavy : QColor(Qt::white));
    p.setFont(serif(13, true));
    p.drawText(circle, Qt::AlignCenter, QStringLiteral("i"));
}

void paint_arrow(QPainter& p, QSize size, bool up) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(236, 236, 236));
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
    // Only the horizontal centre follows the size; the vertical points assume the 14-pixel height
    // of pictures 118 and 120.
    const double cx = size.width() / 2.0;
    QPolygonF tri;
    if (up)
        tri << QPointF(cx, 3.5) << QPointF(cx + 5, 10) << QPointF(cx - 5, 10);
    else
        tri << QPointF(cx, 10.5) << QPointF(cx + 5, 4) << QPointF(cx - 5, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(tri);
}

// Drawn for 16 x 16 only (picture 114): the frame's far edge at 15.5 does not follow any size.
void paint_drop_arrow(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    QPolygonF tri;
    tri << QPointF(4, 6) << QPointF(12, 6) << QPointF(8, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(tri);
}

void paint_keyboard(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(240, 240, 240));
    p.drawRoundedRect(QRectF(0.5, 1.5, 21, 13), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col) p.drawRect(QRectF(3 + col * 3.6, 4 + row * 3, 2, 2));
    p.drawRect(QRectF(6, 10.5, 10, 1.6));
}

void paint_green_dots(QPainter& p) {
    // Cell 0 stays blank; cell 1 carries the dot.
    p.setPen(QPen(QColor(0, 110, 40), 1));
    p.setBrush(kGreen);
    // The offset of 15 moves the dot into the second 15 x 17 cell of the strip, so the first cell
    // keeps render's white fill.
    p.drawEllipse(QRectF(15 + 2.5, 3.5, 10, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 230, 170));
    p.drawEllipse(QRectF(15 + 5, 5.5, 3.5, 3.5));
}

void paint_title(QPainter& p) {
    // A two-tone capsule, then the name.
    p.save();
    // The capsule is built around the origin, then turned by -35 degrees about (20, 21), the
    // vertical middle of the 41-pixel height. Each half is a straight edge to 8.5 from the centre
    // line plus a half circle 13 across, swept in opposite directions. save/restore keep the
    // rotation off the text.
    p.translate(20, 21);
    p.rotate(-35);
    QPainterPath lp;
    lp.moveTo(0, -6.5);
    lp.lineTo(-8.5, -6.5);
    lp.arcTo(QRectF(-15, -6.5, 13, 13), 90, 180);
    lp.lineTo(0, 6.5);
    lp.closeSubpath();
    QPainterPath rp;
    rp.moveTo(0, -6.5);
    rp.lineTo(8.5, -6.5);
    rp.arcTo(QRectF(2, -6.5, 13, 13), 90, -180);
    rp.lineTo(0, 6.5);
    rp.closeSubpath();
    p.setPen(QPen(kNavy, 1));
    p.setBrush(QColor(200, 40, 40));
    p.drawPath(lp);
    p.setBrush(Qt::white);
    p.drawPath(rp);
    p.restore();
    p.setPen(kNavy);
    p.setFont(serif(30, true));
    // The text box starts at 42, clear of the capsule, and is 167 wide, so it ends at the
    // picture's right edge (209).
    p.drawText(QRect(42, 0, 167, 41), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Dosanova"));
}

void paint_banner_background(QPainter& p) {
    // The gradient spans the full 81-pixel height, from top to bottom.
    QLinearGradient g(0, 0, 0, 81);
    g.setColorAt(0, QColor(246, 249, 255));
    g.setColorAt(1, QColor(226, 234, 248));
    p.setPen(QPen(QColor(120, 140, 190), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, 183, 80), 10, 10);
}

// A blue six-armed star with a white staff: the medical symbol.
void paint_medical(QPainter& p) {
    const QPointF c(31, 31);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 190));
    // Three 15 x 58 bars turned by 0, 60 and 120 degrees about the centre cross to form six arms;
    // each arm reaches 29 from the centre, leaving a 2-pixel margin in the 62-pixel square.
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(c);
        p.rotate(60.0 * i);
        p.drawRect(QRectF(-7.5, -29, 15, 58));
        p.restore();
    }
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(31, 12), QPointF(31, 50));
    QPainterPath snake;
    snake.moveTo(27, 46);
    snake.cubicTo(38, 42, 38, 38, 31, 35);
    snake.cubicTo(24, 32, 24, 28, 34, 24);
    snake.cubicTo(37, 22, 35, 18, 31, 18);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(snake);
}

void paint_menu_symbol(QPainter& p) {
    p.setPen(QPen(kNavy, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    // Three 2-pixel bars at 4.5, 8.5 and 12.5, centred in the 18-pixel frame.
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(4, 4.5 + i * 4, 10, 2));
}

// The same two-tone capsule as paint_title, larger and turned by -40 degrees about the centre of
// the 64-pixel square.
void paint_logo(QPainter& p) {
    p.setPen(QPen(kNavy, 2));
    p.setBrush(QColor(226, 234, 246));
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.save();
    p.translate(32, 32);
    p.rotate(-40);
    QPainterPath lp;
    lp.moveTo(0, -10);
    lp.lineTo(-14, -10);
    lp.arcTo(QRectF(-24, -10, 20, 20), 90, 180);
    lp.lineTo(0, 10);
    lp.closeSubpath();
    QPainterPath rp;
    rp.moveTo(0, -10);
    rp.lineTo(14, -10);
    rp.arcTo(QRectF(4, -10, 20, 20), 90, -180);
    rp.lineTo(0, 10);
    rp.closeSubpath();
    p.setPen(QPen(kNavy, 1.5));
    p.setBrush(QColor(200, 40, 40));
    p.drawPath(lp);
    p.setBrush(Qt::white);
    p.drawPath(rp);
    p.restore();
}

// `cell` is the top-left corner of a 34-pixel cell. The rounded body and the tail polygon are
// united into one path, so a single outline surrounds both with no line where they join.
void paint_bubble(QPainter& p, const QRectF& cell, const QString& mark) {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(cell.x() + 2.5, cell.y() + 2.5, 29, 23), 8, 8);
    QPolygonF tail;
    tail << QPointF(cell.x() + 9, cell.y() + 24) << QPointF(cell.x() + 7, cell.y() + 32)
         << QPointF(cell.x() + 16, cell.y() + 24);
    QPainterPath tail_path;
    tail_path.addPolygon(tail);
    bubble = bubble.united(tail_path);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(QColor(235, 242, 255));
    p.drawPath(bubble);
    p.setPen(kNavy);
    p.setFont(serif(20, true));
    p.drawText(QRectF(cell.x() + 2.5, cell.y() + 2.5, 29, 23), Qt::AlignCenter, mark);
}

void paint_prompt_icons(QPainter& p) {
    // Icon i is drawn at x offset i * s: 0, 34, 68 and 102, filling the 136-pixel strip (4 x 34)
    // listed in the table.
    const double s = PROMPT_ICON_SIZE;
    // 0: error, a red circle with a white cross.
    p.setPen(QPen(QColor(140, 0, 0), 1));
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QRectF(2.5, 2.5, 29, 29));
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 11), QPointF(23, 23));
    p.drawLine(QPointF(23, 11), QPointF(11, 23));
    // 1: information, a speech bubble with "i".
    paint_bubble(p, QRectF(s, 0, s, s), QStringLiteral("i"));
    // 2: warning, a yellow triangle with "!".
    QPolygonF tri;
    tri << QPointF(2 * s + 17, 3) << QPointF(2 * s + 32, 31) << QPointF(2 * s + 2, 31);
    p.setPen(QPen(QColor(120, 90, 0), 1.2));
    p.setBrush(QColor(250, 205, 20));
    p.drawPolygon(tri);
    p.setPen(Qt::black);
    p.setFont(sans(20, true));
    p.drawText(QRectF(2 * s, 8, s, 24), Qt::AlignCenter, QStringLiteral("!"));
    // 3: question, a speech bubble with "?".
    paint_bubble(p, QRectF(3 * s, 0, s, s), QStringLiteral("?"));
}

// At a device pixel ratio above 1 (a scaled desktop window) the picture is
// drawn with that many pixels per logical pixel, so it stays sharp.
QImage render(int number, PictureInfo info, qreal dpr) {
    // The image size is rounded at the ratio, so a 75 x 19 button at 1.25 becomes 94 x 24 pixels.
    // Setting the ratio lets the paint functions keep working in scale-1 coordinates. RGB32 with a
    // white fill makes every picture opaque.
    QImage img(qRound(info.width * dpr), qRound(info.height * dpr), QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QSize size(info.width, info.height);
    switch (number) {
    case 104: paint_button(p, size, QStringLiteral("Meds"), false, kNavy); break;
    case 142: paint_button(p, size, QStringLiteral("Meds"), true, kNavy); break;
    case 105: paint_button(p, size, QStringLiteral("Schedule"), false, kNavy); break;
    case 146: paint_button(p, size, QStringLiteral("Schedule"), true, kNavy); break;
    case 106: paint_button(p, size, QStringLiteral("911"), false, QColor(190, 0, 0)); break;
    case 143: paint_button(p, size, QStringLiteral("911"), true, QColor(190, 0, 0)); break;
    case 107: paint_button(p, size, QStringLiteral("Log"), false, kNavy); break;
    case 144: paint_button(p, size, QStringLiteral("Log"), true, kNavy); break;
    case 145: paint_button(p, size, QString(), true, kNavy); break;
    case 110: paint_green_dots(p); break;
    case 111: p.fillRect(0, 0, info.width, 1, QColor(100, 100, 100)); break;
    case 112: paint_tips(p, size, true); break;
    case 123: paint_tips(p, size, false); break;
    case 114: paint_drop_arrow(p); break;
    case 115: paint_keyboard(p); break;
    case 118: paint_arrow(p, size, true); break;
    case 120: paint_arrow(p, size, false); break;
    case 130: paint_title(p); break;
    case 131: paint_banner_background(p); break;
    case 133: paint_medical(p); break;
    case 147: paint_menu_symbol(p); break;
    case 150: paint_logo(p); break;
    case 151: paint_prompt_icons(p); break;
    // Reached only for a number in the table but not handled here; the image is left white.
    default: break;
    }
    return img;
}

}  // namespace

const QImage& picture_qimage(int number, qreal dpr) {
    // Keyed by number and ratio in hundredths, so ratios that round alike share one image. Entries
    // are never removed, and map nodes do not move, so returned references stay valid as more
    // pictures are cached.
    static std::map<std::pair<int, int>, QImage> cache;  // by number and ratio in hundredths
    static const QImage none;
    const auto info = table().find(number);
    if (info == table().end()) return none;
    // The negated test also catches NaN: any ratio below 1, or NaN, is drawn at 1.
    if (!(dpr >= 1.0)) dpr = 1.0;
    const auto key = std::make_pair(number, qRound(dpr * 100));
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Painting text with QFont needs the Qt application object, so it is made before the first
        // picture is drawn.
        ensure_app();
        it = cache.emplace(key, render(number, info->second, dpr)).first;
    }
    return it->second;
}

// The size at scale 1, straight from the table, whatever ratio any cached image was drawn at.
Size picture_size(int number) {
    const auto info = table().find(number);
    if (info == table().end()) return {};
    return {info->second.width, info->second.height};
}

// Uses ratio 1, so the image's pixels match picture_size().
Image picture_image(int number) { return to_image(picture_qimage(number)); }

// std::map iterates in key order, so the numbers come out ascending.
std::vector<int> picture_numbers() {
    std::vector<int> out;
    for (const auto& [number, info] : table()) out.push_back(number);
    return out;
}

}  // namespace dnv::kit
