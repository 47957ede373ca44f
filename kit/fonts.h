// Inside the kit: the program's fonts (FontSpec, kit/canvas.h) as Qt
// fonts.
#pragma once

#include <QFont>

#include "kit/canvas.h"

namespace dnv::kit {

// "Times New Roman" resolves to Liberation Serif, "Tahoma" (and "System") to
// Liberation Sans; a face ending in " Bold" is that face in bold. The pixel
// size is the largest whose line height fits the font's cell height.
QFont qt_font(const FontSpec& spec);

// The pixel size for `font` in a cell of `cell` pixels as found by
// measuring the font size after size, which qt_font does for faces other
// than the two it knows the metrics of.
int measured_pixel_size(QFont font, int cell);

}  // namespace dnv::kit
