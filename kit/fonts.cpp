// The program's fonts on Linux.
#include "kit/fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace dnv::kit {
namespace {

// The vertical metrics, in font units, of the faces the program's fonts
// resolve to (fonts-liberation2): the same for their regular and bold
// styles, and fixed by design, since the faces are metric-compatible with
// Arial and Times New Roman.
struct FaceMetrics {
    const char* family;
    int ascent;
    int descent;
    int units_per_em;
};
constexpr FaceMetrics LIBERATION_SANS{"Liberation Sans", 1854, 434, 2048};
constexpr FaceMetrics LIBERATION_SERIF{"Liberation Serif", 1825, 443, 2048};

// An ascent or a descent in whole pixels at a pixel size, as Qt takes it
// from a scalable font's metrics: scaled to 64ths of a pixel, then rounded
// to the pixel.
int scaled_pixels(int units, const FaceMetrics& face, int pixel_size) {
    const long long sixty_fourths = std::llround(static_cast<double>(units) * pixel_size * 64.0 / face.units_per_em);
    return static_cast<int>((sixty_fourths + 32) / 64);
}

int computed_ascent(const FaceMetrics& face, int pixel_size) { return scaled_pixels(face.ascent, face, pixel_size); }
int computed_descent(const FaceMetrics& face, int pixel_size) { return scaled_pixels(face.descent, face, pixel_size); }

// The size rule: the largest pixel size from the cell down to 7 whose line
// height fits the cell, else 6; a cell of 6 pixels or less is taken as is.
template <typename LineHeight>
int fitting_size(int cell, LineHeight line_height) {
    if (cell <= 6) return cell;
    for (int size = cell; size > 6; --size)
        if (line_height(size) <= cell) return size;
    return 6;
}

// The pixel size for `font` (its families and weight set) in a cell of
// `cell` pixels. For a face whose metrics are known the size is computed,
// and the one font loaded at that size is checked to be that face with
// that ascent and descent; any other face is measured size after size, as
// is a known one that fails the check.
int pixel_size(QFont& font, int cell, const FaceMetrics* face) {
    if (face) {
        const int size = fitting_size(
            cell, [face](int s) { return computed_ascent(*face, s) + computed_descent(*face, s); });
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (QFontInfo(font).family() == QLatin1String(face->family) &&
            metrics.ascent() == computed_ascent(*face, size) && metrics.descent() == computed_descent(*face, size))
            return size;
    }
    return measured_pixel_size(font, cell);
}

}  // namespace

int measured_pixel_size(QFont font, int cell) {
    return fitting_size(cell, [&font](int size) {
        font.setPixelSize(size);
        return QFontMetrics(font).height();
    });
}

QFont qt_font(const FontSpec& spec) {
    static std::map<std::tuple<std::string, int, int>, QFont> cache;
    const auto key = std::make_tuple(std::string(spec.face ? spec.face : ""), spec.height, spec.weight);
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    QString face = QString::fromUtf8(spec.face ? spec.face : "");
    int weight = spec.weight;
    if (face.endsWith(QLatin1String(" Bold"))) {
        face.chop(5);
        if (weight < 700) weight = 700;
    }
    QStringList families;
    const FaceMetrics* metrics = nullptr;
    if (face.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0) {
        families = {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("serif")};
        metrics = &LIBERATION_SERIF;
    } else if (face.isEmpty() || face.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0 ||
               face.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0) {
        families = {QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif")};
        metrics = &LIBERATION_SANS;
    } else {
        families = {face};
    }
    QFont font;
    font.setFamilies(families);
    font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    font.setStyleStrategy(QFont::PreferAntialias);
    // The height is the character cell (ascent + descent).
    font.setPixelSize(pixel_size(font, spec.height > 0 ? spec.height : 13, metrics));
    cache.emplace(key, font);
    return font;
}

}  // namespace dnv::kit
