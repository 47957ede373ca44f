// The report's pages: its content (report/report_content.h) laid out on
// paper of the locale's size as a neutral page description
// (platform/pdf.h), which the PDF module draws. Text widths are estimated
// from Helvetica's proportions (the module draws Liberation Sans, which has
// the same metrics); the module cuts a text that still does not fit its
// column with an ellipsis.
//
// Every page carries a running header (the title, the person's name, the
// period) and the footer "Page N of M". The first page opens with the
// title, the name, the period and the moment the report was made; then come
// the medications, their adherence with the total, the chart of the daily
// rate, the log entries (the table's heading again on each page it runs
// onto) and, when asked, the emergency information.
#pragma once

#include <string>
#include <vector>

#include "platform/paper.h"
#include "platform/pdf.h"
#include "report/report_content.h"

namespace dnv {

// The program named as the document's creator.
constexpr const char* REPORT_CREATOR = "Dosanova";

// The chart's colours: a day with doses logged shows a grey column (100%)
// with the share taken in green from its foot; a day where none was taken
// shows a red mark at the foot of its column; a day with nothing logged
// shows nothing at all.
constexpr std::uint32_t CHART_SLOT_RGB = 0xDDDDDD;
constexpr std::uint32_t CHART_BAR_RGB = 0x2E7D32;
constexpr std::uint32_t CHART_NONE_TAKEN_RGB = 0xC62828;

// The estimated width of a UTF-8 text in points at `size` points.
double text_width_estimate(const std::string& utf8, double size);

// A text broken into lines at most `width` points wide at `size` points, at
// blanks where it can, inside a word where one word is wider. An empty text
// is one empty line.
std::vector<std::string> wrap_text(const std::string& utf8, double size, double width);

PdfDocument report_layout(const ReportContent& content, PaperSize paper);

}  // namespace dnv
