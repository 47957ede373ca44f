// The About screen (dialog 143): the version and the credits, the product
// logo, the tips symbol (the main help) and "OK".
#pragma once

namespace dnv {

constexpr int ABOUT_DIALOG = 143;
constexpr int ABOUT_TEXT = 1035;
constexpr int ABOUT_OK = 1030;
constexpr int ABOUT_TIPS_AREA = 1300;  // the tips symbol as a control (kit::area)

void about_screen();

}  // namespace dnv
