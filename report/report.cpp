// The report from the data files to the PDF: its content, its pages on the
// locale's paper, the file.
#include "report/report.h"

#include <algorithm>

#include "platform/paper.h"
#include "platform/pdf.h"
#include "report/report_layout.h"

namespace dnv {

ReportOptions report_period_days(int choice_days, VariantTime now) {
    ReportOptions options;
    options.to_day = whole_day(now);
    options.from_day = options.to_day - (std::max(choice_days, 1) - 1);
    return options;
}

int report_write_counted(const std::string& path, const ReportOptions& options, VariantTime now, int& pages,
                         std::string* why) {
    ReportContent content;
    if (!report_content(options, now, content, why)) return 0;
    const PdfDocument document = report_layout(content, locale_paper());
    if (!pdf_write(path, document, why)) return 0;
    pages = static_cast<int>(document.pages.size());
    return 1;
}

int report_write(const std::string& path, const ReportOptions& options, VariantTime now, std::string* why) {
    int pages = 0;
    return report_write_counted(path, options, now, pages, why);
}

}  // namespace dnv
