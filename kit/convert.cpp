// Conversions between the kit's plain types and Qt's.
#include "kit/convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dnv::kit {

QString qs(std::string_view text) {
    // The length is passed explicitly, so the view need not be NUL-terminated and embedded NULs
    // are kept.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The byte count is passed explicitly, so the string keeps embedded NULs.
std::string utf8(const QString& s) {
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The colour is fully opaque.
QColor qt_color(Color c) { return QColor(c.red, c.green, c.blue); }

QRect qt_rect(Rect r) { return QRect(r.left, r.top, r.width(), r.height()); }

Rect kit_rect(const QRect& r) { return px(r.x(), r.y(), r.width(), r.height()); }

// "\r\n" must be replaced before lone '\r', or each pair would become two breaks; "a\r\nb\rc"
// becomes "a\nb\nc".
QString from_crlf(const QString& s) {
    QString out = s;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QString to_crlf(const QString& s) {
    // Normalising first keeps existing "\r\n" pairs from turning into "\r\r\n".
    QString out = from_crlf(s);
    out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return out;
}

// A trailing lone '&' is dropped, and "&&&x" becomes "&x": the pair gives one '&', and the third
// marks 'x'.
QString strip_prefix(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

Image to_image(const QImage& source) {
    Image out;
    if (source.isNull()) return out;
    // Conversion to ARGB32 makes every pixel one 32-bit word, and copying row by row skips any
    // padding at the end of each scanline.
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    out.width = img.width();
    out.height = img.height();
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        std::copy(line, line + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return out;
}

QImage to_qimage(const Image& image) {
    // The pixel vector is read as width times height words, row by row.
    QImage img(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        std::copy(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width,
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * image.width, line);
    }
    return img;
}

}  // namespace dnv::kit
