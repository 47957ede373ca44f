// The locale's paper from the locale's name: the name is there even when
// the locale itself is not installed, and the territories that use Letter
// are few and fixed.
#include "platform/paper.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace dnv {
namespace {

// The territories whose locales print on Letter.
constexpr std::array<std::string_view, 15> LETTER_TERRITORIES = {
    "US", "CA", "MX", "PH", "CL", "CO", "VE", "CR", "GT", "NI", "PA", "PR", "SV", "DO", "BZ"};

}  // namespace

PaperSize paper_of_locale(const std::string& locale_name) {
    // language[_TERRITORY][.codeset][@modifier]
    const size_t underscore = locale_name.find('_');
    if (underscore == std::string::npos) return PaperSize::A4;
    const size_t end = locale_name.find_first_of(".@", underscore);
    const std::string_view territory =
        std::string_view(locale_name).substr(underscore + 1, end == std::string::npos ? std::string::npos
                                                                                      : end - underscore - 1);
    for (std::string_view t : LETTER_TERRITORIES)
        if (t == territory) return PaperSize::LETTER;
    return PaperSize::A4;
}

PaperSize locale_paper() {
    for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return paper_of_locale(value);
    }
    return PaperSize::A4;
}

}  // namespace dnv
