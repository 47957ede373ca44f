// The program's fonts on Linux.
#include "kit/fonts.h"

#include <QFontMetrics>
#include <QStringList>

#include <map>
#include <string>
#include <tuple>

namespace dnv::kit {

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
    if (face.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0) {
        families = {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("serif")};
    } else if (face.isEmpty() || face.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0 ||
               face.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0) {
        families = {QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif")};
    } else {
        families = {face};
    }
    QFont font;
    font.setFamilies(families);
    font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    font.setStyleStrategy(QFont::PreferAntialias);
    // The height is the character cell (ascent + descent): take the largest
    // pixel size whose line height fits it.
    const int cell = spec.height > 0 ? spec.height : 13;
    int size = cell;
    for (; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= cell) break;
    }
    font.setPixelSize(size);
    cache.emplace(key, font);
    return font;
}

}  // namespace dnv::kit
