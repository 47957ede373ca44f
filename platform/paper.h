// The paper size of the person's locale: Letter in the countries that use
// it (the United States, Canada, Mexico, the Philippines, Chile, Colombia,
// Venezuela and the others of Central America), A4 everywhere else.
#pragma once

#include <string>

namespace dnv {

enum class PaperSize { A4, LETTER };

// The paper of a locale name as the environment gives it
// ("en_US.UTF-8", "es_MX@euro", "C.UTF-8"): Letter for a territory that
// uses it, A4 for any other and for a name without a territory.
PaperSize paper_of_locale(const std::string& locale_name);

// The paper of this process's locale for paper (the first set of LC_ALL,
// LC_PAPER and LANG, as the C library chooses).
PaperSize locale_paper();

}  // namespace dnv
