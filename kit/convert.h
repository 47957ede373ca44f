// Inside the kit: conversions between the kit's plain types and Qt's.
// Included by the kit's own .cpp files (and the test support) only.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

#include "kit/canvas.h"
#include "kit/geometry.h"

namespace dnv::kit {

// UTF-8 text to and from Qt's.
QString qs(std::string_view utf8);
std::string utf8(const QString& s);

QColor qt_color(Color c);
QRect qt_rect(Rect r);
Rect kit_rect(const QRect& r);

// "\r\n" to "\n" (and a lone "\r" to "\n"), and back to "\r\n".
QString from_crlf(const QString& s);
QString to_crlf(const QString& s);

// The mnemonic convention of the program's texts: "&&" shows '&', a single
// '&' is dropped.
QString strip_prefix(const QString& s);

// Pixels of a Qt image as the kit's Image (0xAARRGGBB rows), and back.
Image to_image(const QImage& image);
QImage to_qimage(const Image& image);

}  // namespace dnv::kit
