// Canvas operations on a QPainter, and images.
#include "kit/canvas.h"

#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

#include "kit/convert.h"
#include "kit/fonts.h"
#include "kit/pictures.h"
#include "kit/qt_internal.h"

namespace dnv::kit {

// Pixels are stored row by row, so (x, y) sits at y*width+x; for a width of 240, (3, 2) is entry
// 483. The index is worked out in size_t, and the top (alpha) byte is dropped from the colour.
Color Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return BLACK;
    const std::uint32_t v = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return {static_cast<std::uint8_t>((v >> 16) & 0xff), static_cast<std::uint8_t>((v >> 8) & 0xff),
            static_cast<std::uint8_t>(v & 0xff)};
}

Image paint_image(int width, int height, const std::function<void(Canvas&)>& paint) {
    // The application has to exist before a QPainter can load fonts on the image.
    ensure_app();
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished painting before to_image
        // reads the pixels. A null paint function leaves the image plain white.
        QPainter p(&img);
        Canvas c{&p};
        if (paint) paint(c);
    }
    return to_image(img);
}

bool save_png(const Image& image, const std::string& path) {
    // An empty image is turned down before Qt is touched.
    if (image.empty()) return false;
    ensure_app();
    QImageWriter writer(qs(path), "png");
    return writer.write(to_qimage(image));
}

void fill_rect(Canvas& c, Rect r, Color color) {
    if (r.empty()) return;
    c.painter->fillRect(qt_rect(r), qt_color(color));
}

void fill_white(Canvas& c, Rect r) { fill_rect(c, r, WHITE); }

void frame_rect(Canvas& c, Rect r, Color color) {
    if (r.empty()) return;
    const QColor q = qt_color(color);
    QPainter& p = *c.painter;
    // Each edge is a one-pixel strip inside r; right and bottom are exclusive, so for left 0 and
    // right 10 the right strip lies at x 9.
    p.fillRect(QRect(r.left, r.top, r.width(), 1), q);
    p.fillRect(QRect(r.left, r.bottom - 1, r.width(), 1), q);
    p.fillRect(QRect(r.left, r.top, 1, r.height()), q);
    p.fillRect(QRect(r.right - 1, r.top, 1, r.height()), q);
}

void draw_box(Canvas& c, Rect r) {
    fill_white(c, r);
    frame_rect(c, r, BLACK);
}

// Dashes of three pixels on, two off, counted from the line's start, so a
// box's corners are always drawn.
static void dashed_span(QPainter& p, const QColor& q, Point from, Point to) {
    // The sign of each axis' direction is -1, 0 or 1; from x 5 to x 2 gives 0 - 1 = -1.
    const int dx = (to.x > from.x) - (to.x < from.x);
    const int dy = (to.y > from.y) - (to.y < from.y);
    // Span length is the longer axis, so a straight span covers from up to, but not including, to.
    const int length = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    // A slanted line gets the pen's dash pattern instead, and it ends one step before to, as
    // straight spans do.
    if (dx != 0 && dy != 0) {  // a slanted line: solid pieces along it
        QPen pen(q);
        pen.setWidth(1);
        pen.setCosmetic(true);
        pen.setDashPattern({3, 2});
        p.setPen(pen);
        p.drawLine(QPoint(from.x, from.y), QPoint(to.x - dx, to.y - dy));
        return;
    }
    for (int i = 0; i < length; ++i) {
        // The pattern is counted from the span's start, so for a length of 10 the pixels 0-2 and
        // 5-7 are set.
        if (i % 5 < 3) p.fillRect(QRect(from.x + dx * i, from.y + dy * i, 1, 1), q);
    }
}

void draw_dashed_line(Canvas& c, Point from, Point to, Color color) {
    dashed_span(*c.painter, qt_color(color), from, to);
}

void draw_dashed_box(Canvas& c, Rect r) {
    if (r.empty()) return;
    fill_white(c, r);
    const QColor q = qt_color(BLACK);
    QPainter& p = *c.painter;
    // Each of the four spans starts at a corner, so every corner falls on an "on" pixel; the
    // bottom and right spans sit one pixel inside r's exclusive edges.
    dashed_span(p, q, {r.left, r.top}, {r.right, r.top});
    dashed_span(p, q, {r.left, r.bottom - 1}, {r.right, r.bottom - 1});
    dashed_span(p, q, {r.left, r.top}, {r.left, r.bottom});
    dashed_span(p, q, {r.right - 1, r.top}, {r.right - 1, r.bottom});
}

void draw_line(Canvas& c, Point from, Point to, Color color) {
    const int dx = (to.x > from.x) - (to.x < from.x);
    const int dy = (to.y > from.y) - (to.y < from.y);
    // A zero-length line draws nothing, and stepping back by dx and dy leaves out the end point.
    if (dx == 0 && dy == 0) return;
    QPen pen(qt_color(color));
    pen.setWidth(1);
    pen.setCosmetic(true);
    // save and restore keep the pen and antialiasing setting from carrying over into later calls.
    c.painter->save();
    c.painter->setRenderHint(QPainter::Antialiasing, false);
    c.painter->setPen(pen);
    c.painter->drawLine(QPoint(from.x, from.y), QPoint(to.x - dx, to.y - dy));
    c.painter->restore();
}

void invert_rect(Canvas& c, Rect r) {
    if (r.empty()) return;
    QPainter& p = *c.painter;
    p.save();
    // XOR with white flips every colour bit, turning white into black and (0, 0, 100) into (255,
    // 255, 155).
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(qt_rect(r), Qt::white);
    p.restore();
}

static int qt_text_flags(unsigned flags) {
    int f = 0;
    // Centre takes precedence over right, and left is the default; the vertical flags work the
    // same way with top as the default.
    if (flags & TEXT_CENTER)
        f |= Qt::AlignHCenter;
    else if (flags & TEXT_RIGHT)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    if (flags & TEXT_VCENTER)
        f |= Qt::AlignVCenter;
    else if (flags & TEXT_BOTTOM)
        f |= Qt::AlignBottom;
    else
        f |= Qt::AlignTop;
    if (flags & TEXT_SINGLE_LINE) f |= Qt::TextSingleLine;
    if (flags & TEXT_WORD_BREAK) f |= Qt::TextWordWrap;
    if (flags & TEXT_NO_CLIP) f |= Qt::TextDontClip;
    return f;
}

static QString prepared_text(std::string_view text, unsigned flags) {
    QString t = from_crlf(qs(text));
    // Mnemonic markers are removed after the line-break conversion; in a single line, any breaks
    // that remain become blanks.
    if (!(flags & TEXT_NO_PREFIX)) t = strip_prefix(t);
    if (flags & TEXT_SINGLE_LINE) t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

void draw_text(Canvas& c, std::string_view text, Rect r, unsigned flags, const FontSpec& font, Color color) {
    QPainter& p = *c.painter;
    p.save();
    p.setFont(qt_font(font));
    p.setPen(qt_color(color));
    p.drawText(qt_rect(r), qt_text_flags(flags), prepared_text(text, flags));
    p.restore();
}

int text_width(std::string_view text, const FontSpec& font) {
    ensure_app();
    // The text is measured after the same preparation as a single-line draw_text, so '&' markers
    // add no width.
    return QFontMetrics(qt_font(font)).horizontalAdvance(prepared_text(text, TEXT_SINGLE_LINE));
}

void draw_title_bar(Canvas& c, std::string_view title, Rect bar) {
    fill_rect(c, bar, TITLE_BLUE);
    draw_text(c, title, bar, TEXT_CENTER | TEXT_VCENTER | TEXT_SINGLE_LINE, FONT_A, WHITE);
}

void draw_tips_symbol(Canvas& c, Point at) { draw_picture(c, 112, at); }

void draw_toggle_cell(Canvas& c, Rect cell, std::string_view label, bool chosen, const FontSpec& font) {
    fill_rect(c, cell, chosen ? TITLE_BLUE : WHITE);
    draw_text(c, label, cell, TEXT_CENTER | TEXT_VCENTER | TEXT_SINGLE_LINE | TEXT_NO_CLIP, font,
              chosen ? WHITE : BLACK);
}

void draw_picture_part(Canvas& c, int number, Rect source, Point at, RasterOp op) {
    QPainter& p = *c.painter;
    // The picture is fetched at the pixel ratio of the painter's device.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QImage& img = picture_qimage(number, dpr);
    if (img.isNull() || source.empty()) return;
    const qreal ratio = img.devicePixelRatio();
    // The source is in logical pixels and is scaled by the image's own ratio, so at ratio 2 the
    // source (16, 0, 16, 16) reads (32, 0, 32, 32), while the target keeps the logical size.
    const QRectF from(source.left * ratio, source.top * ratio, source.width() * ratio, source.height() * ratio);
    p.save();
    if (op == INVERT) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(QRectF(at.x, at.y, source.width(), source.height()), img, from);
    p.restore();
}

void draw_picture(Canvas& c, int number, Point at, RasterOp op) {
    const Size size = picture_size(number);
    // A width of zero or less marks an unknown picture number, so nothing is drawn.
    if (size.width <= 0) return;
    draw_picture_part(c, number, px(0, 0, size.width, size.height), at, op);
}

}  // namespace dnv::kit
