// Laying the report out: a flow down the page that starts a new page when
// the next block does not fit, then the page numbers once the count is
// known.
#include "report/report_layout.h"

#include <algorithm>
#include <array>
#include <functional>

#include "log/log_view.h"
#include "platform/time_format.h"

namespace dnv {
namespace {

// Helvetica's advance widths in thousandths of an em, for ' ' .. '~'.
constexpr std::array<int, 95> HELVETICA = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,   // ' ' .. '/'
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,   // '0' .. '?'
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // '@' .. 'O'
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // 'P' .. '_'
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // '`' .. 'o'
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // 'p' .. '~'
// char_width gives this to any byte outside ' ' .. '~'. A multi-byte character is measured by its
// lead byte only, so it counts 600 units, or 5.7 pt at 9.5 pt.
constexpr int OTHER_WIDTH = 600;  // a character beyond ASCII: a wide guess

// The page's frame.
constexpr double MARGIN = 42;
// Page coordinates run down from the page's top edge: the running header's baseline sits here, its
// rule 4 pt lower, and the flow starts at TOP.
constexpr double HEADER_BASELINE = 26;
constexpr double TOP = 50;
constexpr double BOTTOM_GAP = 46;  // from the page's foot to the last line
constexpr double FOOTER_FROM_FOOT = 24;

// Sizes in points; a line advances by a multiple of its size, e.g. a body line by 9.5 × 1.3 =
// 12.35 pt.
constexpr double TITLE_SIZE = 18;
constexpr double HEADING_SIZE = 13;
constexpr double BODY_SIZE = 9.5;
constexpr double TABLE_SIZE = 8;
constexpr double SMALL_SIZE = 7.5;
// The plot's height in points: 0% at its foot, 100% at its top.
constexpr double CHART_HEIGHT = 140;

constexpr std::uint32_t RULE_RGB = 0x888888;

// Bytes of one UTF-8 character starting with `lead`.
size_t char_length(unsigned char lead) {
    // Follows the UTF-8 lead-byte patterns. A continuation or invalid byte counts as 1, so the
    // callers' loops still move forward.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Width in thousandths of an em of the character starting at byte `at`. Only its lead byte is
// read, so every non-ASCII character and every control byte gets OTHER_WIDTH.
int char_width(const std::string& text, size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c <= 0x7E) return HELVETICA[c - 0x20];
    return OTHER_WIDTH;
}

// A flow of blocks down the pages of a document.
struct Flow {
    // The flow draws on the document's last page and appends pages to it, so the document must
    // hold a page before the flow is used; report_layout adds the first.
    PdfDocument& doc;
    double left;
    double right;
    // The lowest y a block may reach; need() compares against it.
    double bottom;
    // Top of the next line, measured down from the page's top; each new page resets it to TOP.
    double y = TOP;
    // Called on each page the flow starts after the first (a table's
    // heading repeated).
    std::function<void()> on_new_page;

    PdfPage& page() { return doc.pages.back(); }
    double width() const { return right - left; }

    // The callback runs after y is reset, so a repeated table heading lands at the top of the new
    // page.
    void new_page() {
        doc.pages.emplace_back();
        y = TOP;
        if (on_new_page) on_new_page();
    }
    // Room for `height` points more, on a new page when this one has not.
    void need(double height) {
        // A new page starts only when this one already holds something below TOP. A block taller
        // than a fresh page is placed anyway instead of starting blank page after blank page. E.g.
        // y 700, height 60, bottom 750: 760 > 750 starts a page.
        if (y + height > bottom && y > TOP) new_page();
    }
    // A line of text at x on the current line (y is the line's top).
    void text(double x, double size, bool bold, const std::string& s, double max_width = 0,
              TextAlign align = TextAlign::LEFT) {
        // Empty strings add nothing, so blank table cells cost no PdfText.
        if (s.empty()) return;
        PdfText t;
        t.x = x;
        // PdfText is placed by its baseline, 0.85 of the size below the line's top: 8.075 pt for
        // body text.
        t.y = y + size * 0.85;
        t.size = size;
        t.bold = bold;
        t.align = align;
        t.max_width = max_width;
        t.text = s;
        page().texts.push_back(std::move(t));
    }
    void rule(double x1, double x2, double at, double width = 0.5, std::uint32_t rgb = RULE_RGB) {
        page().lines.push_back({x1, at, x2, at, width, rgb});
    }
    void heading(const std::string& s) {
        // Reserves 13 × 1.6 + 9.5 × 3 = 49.3 pt, so a heading is not left alone at a page's foot;
        // the heading itself takes 6 + 16.25 + 5 = 27.25 pt.
        need(HEADING_SIZE * 1.6 + BODY_SIZE * 3);
        y += 6;
        text(left, HEADING_SIZE, true, s);
        y += HEADING_SIZE * 1.25;
        rule(left, right, y);
        y += 5;
    }
    // A paragraph wrapped to the width from x.
    void paragraph(double x, double size, bool bold, const std::string& s) {
        // Room is asked line by line, so a long paragraph may go on across a page break.
        for (const std::string& line : wrap_text(s, size, right - x)) {
            need(size * 1.3);
            text(x, size, bold, line, right - x);
            y += size * 1.3;
        }
    }
};

// ---- The sections ----

void title_block(Flow& f, const ReportContent& c) {
    // Runs first, at the top of the first page, so it asks for no room.
    f.text(f.left, TITLE_SIZE, true, c.title, f.width());
    f.y += TITLE_SIZE * 1.4;
    if (!c.person.empty()) {
        f.text(f.left, 12, true, c.person, f.width());
        f.y += 12 * 1.4;
    }
    f.text(f.left, BODY_SIZE, false, "Period: " + c.period, f.width());
    f.y += BODY_SIZE * 1.35;
    f.text(f.left, BODY_SIZE, false, "Made on " + c.made, f.width());
    // The extra 6 pt separate the title block from the first heading.
    f.y += BODY_SIZE * 1.35 + 6;
}

// Between two facts on one line.
constexpr const char* SEPARATOR = "   \u00B7   ";

// "Label: value" lines of a medication, those with something to say.
std::vector<std::string> medication_lines(const ReportMedication& m) {
    // Each add() call makes one line from its pairs. Pairs with an empty value are skipped and the
    // rest joined with SEPARATOR; if all are empty there is no line. E.g. an empty "With" and a
    // purpose "pain" give "For: pain".
    std::vector<std::string> lines;
    auto add = [&](const std::vector<std::pair<const char*, std::string>>& parts) {
        std::string line;
        for (const auto& [label, value] : parts) {
            if (value.empty()) continue;
            line += (line.empty() ? "" : SEPARATOR) + std::string(label) + ": " + value;
        }
        if (!line.empty()) lines.push_back(line);
    };
    add({{"Dose", m.dose}});
    add({{"Times", m.times}});
    add({{"Repeat", m.repeat}});
    add({{"With", m.take_with}, {"For", m.purpose}});
    add({{"Rx number", m.rx_number}, {"Doctor", m.doctor}});
    add({{"Pharmacy", m.pharmacy_phone}});
    add({{"Pill count", m.pill_count}, {"Days of supply", m.days_supply}, {m.refill_label.c_str(), m.refill_date}});
    return lines;
}

void medications(Flow& f, const ReportContent& c) {
    f.heading("Medications");
    if (c.medications.empty()) {
        f.paragraph(f.left, BODY_SIZE, false, "No medications in the list.");
        return;
    }
    // Details are indented 12 pt under the bold 11-pt name.
    const double indent = f.left + 12;
    for (const ReportMedication& m : c.medications) {
        std::vector<std::string> wrapped;
        // All lines are wrapped first so that need() can reserve the name and every detail
        // together: three wrapped lines need 14.85 + 3 × 12.35 + 4 = 55.9 pt.
        for (const std::string& line : medication_lines(m))
            for (std::string& part : wrap_text(line, BODY_SIZE, f.right - indent)) wrapped.push_back(std::move(part));
        // A medication stays on one page.
        f.need(11 * 1.35 + static_cast<double>(wrapped.size()) * BODY_SIZE * 1.3 + 4);
        f.text(f.left, 11, true, m.name, f.width());
        f.y += 11 * 1.35;
        for (const std::string& line : wrapped) {
            f.text(indent, BODY_SIZE, false, line, f.right - indent);
            f.y += BODY_SIZE * 1.3;
        }
        f.y += 4;
    }
}

void adherence(Flow& f, const ReportContent& c) {
    f.heading("Adherence");
    // The three number columns are right-aligned, 60 pt apart, the last at the right margin. The
    // name column stops 50 pt short of the Taken column's right edge.
    const double rate_x = f.right;
    const double logged_x = f.right - 60;
    const double taken_x = f.right - 120;
    const double name_width = taken_x - 50 - f.left;
    const double line = BODY_SIZE * 1.45;
    auto header = [&] {
        f.text(f.left, BODY_SIZE, true, "Medication");
        f.text(taken_x, BODY_SIZE, true, "Taken", 0, TextAlign::RIGHT);
        f.text(logged_x, BODY_SIZE, true, "Logged", 0, TextAlign::RIGHT);
        f.text(rate_x, BODY_SIZE, true, "Rate", 0, TextAlign::RIGHT);
        f.y += line;
    };
    auto row = [&](const ReportAdherence& a, bool bold, const std::string& name) {
        f.text(f.left, BODY_SIZE, bold, name, name_width);
        f.text(taken_x, BODY_SIZE, bold, std::to_string(a.taken), 0, TextAlign::RIGHT);
        f.text(logged_x, BODY_SIZE, bold, std::to_string(a.logged), 0, TextAlign::RIGHT);
        f.text(rate_x, BODY_SIZE, bold, report_rate_text(a.taken, a.logged), 0, TextAlign::RIGHT);
        f.y += line;
    };
    // The heading row is kept with at least two rows (3 × 13.775 pt).
    f.need(line * 3);
    header();
    // Set only after the first header is drawn. If it were set before the need() above, a page
    // break there would draw the header twice. Every later break inside the table repeats it.
    f.on_new_page = header;
    for (const ReportAdherence& a : c.adherence) {
        f.need(line);
        // Medications no longer in the list keep their row, marked by the suffix.
        row(a, false, a.listed ? a.name : a.name + " (no longer in the list)");
    }
    // The total row and the 3 pt for the rule above it are kept together.
    f.need(line + 3);
    f.rule(f.left, f.right, f.y + 1);
    f.y += 3;
    row(c.total, true, "Total: " + c.total.name);
    // Cleared before the closing note and the later sections, so their page breaks do not draw
    // this header.
    f.on_new_page = nullptr;
    if (c.total.logged == 0) f.paragraph(f.left, BODY_SIZE, false, "No doses were logged in this period.");
}

void chart(Flow& f, const ReportContent& c) {
    f.heading("Daily rate");
    const double axis_width = 28;
    // 28 pt left of the plot hold the percent labels.
    const double plot_left = f.left + axis_width;
    const double plot_width = f.right - plot_left;
    // Reserves the 140-pt plot plus 40 pt for the date labels and the caption's start. The plot is
    // drawn from top and foot, and f.y is not moved over it until the labels.
    f.need(CHART_HEIGHT + 40);
    const double top = f.y + 4;
    const double foot = top + CHART_HEIGHT;

    // The axis: 0%, 50%, 100%, with faint lines across.
    for (int pct : {0, 50, 100}) {
        // E.g. the 50% line lies 70 pt above the foot.
        const double at = foot - CHART_HEIGHT * pct / 100.0;
        const double saved = f.y;
        // f.y is moved so that text()'s baseline falls at at − 3.375 + 6.375 = at + 3, just below
        // the line. It is then restored, since the flow's position must not change here.
        f.y = at - SMALL_SIZE * 0.45;
        f.text(plot_left - 4, SMALL_SIZE, false, std::to_string(pct) + "%", 0, TextAlign::RIGHT);
        f.y = saved;
        f.rule(plot_left, f.right, at, pct == 0 ? 0.6 : 0.3, pct == 0 ? 0x444444 : 0xBBBBBB);
    }

    const size_t n = c.days.size();
    // With no days, slot falls back to the whole width, which avoids dividing by zero; the loop
    // draws nothing.
    const double slot = n ? plot_width / static_cast<double>(n) : plot_width;
    // Columns lose 20% of their slot to a gap unless the slot is under 4 pt. E.g. 483 pt over 30
    // days: slot 16.1, gap 3.22, column 12.88 pt, starting 1.61 pt into its slot.
    const double gap = slot >= 4 ? slot * 0.2 : 0;
    for (size_t k = 0; k < n; ++k) {
        const ReportDay& d = c.days[k];
        if (d.logged == 0) continue;  // nothing logged: no column at all
        const double x = plot_left + slot * static_cast<double>(k) + gap / 2;
        const double w = slot - gap;
        // The full-height grey background goes first, so the share drawn next lies on top of it.
        f.page().rects.push_back({x, top, w, CHART_HEIGHT, CHART_SLOT_RGB, true, false, 0});
        // compliance_percent is scaled as a percent: 75 gives 105 pt of the 140.
        const double h = CHART_HEIGHT * compliance_percent(d.taken, d.logged) / 100.0;
        // A share of zero still shows, as a 3-pt red mark at the foot.
        if (h > 0)
            f.page().rects.push_back({x, foot - h, w, h, CHART_BAR_RGB, true, false, 0});
        else
            f.page().rects.push_back({x, foot - 3, w, 3, CHART_NONE_TAKEN_RGB, true, false, 0});
    }

    // The first and last day under the plot, and the middle one for a
    // period long enough to leave room.
    f.y = foot + 3;
    if (n) {
        f.text(plot_left, SMALL_SIZE, false, format_picture(c.days.front().day, "M/d/yy"));
        f.text(f.right, SMALL_SIZE, false, format_picture(c.days.back().day, "M/d/yy"), 0, TextAlign::RIGHT);
        // The middle label is centred under its column; for 30 days mid is 15, at 15.5 slots. With
        // fewer than three days it would crowd the end labels.
        if (n >= 3) {
            const size_t mid = n / 2;
            f.text(plot_left + slot * (static_cast<double>(mid) + 0.5), SMALL_SIZE, false,
                   format_picture(c.days[mid].day, "M/d/yy"), 0, TextAlign::CENTER);
        }
    }
    f.y += SMALL_SIZE * 1.6;
    f.paragraph(f.left, SMALL_SIZE, false,
                "One column a day: grey for a day with doses logged, green to the share taken; a red mark at "
                "its foot where none was taken (0%). No column: nothing logged that day.");
    f.y += 4;
}

void log_table(Flow& f, const ReportContent& c) {
    f.heading("Log");
    if (c.log.empty()) {
        f.paragraph(f.left, BODY_SIZE, false, "No doses were logged in this period.");
        return;
    }
    // Columns: their left ends and widths.
    struct Column {
        const char* title;
        double width;
    };
    const double total = f.width();
    const std::array<Column, 7> columns = {{{"Date", 40},
                                            {"Due", 40},
                                            {"Taken", 40},
                                            {"Medication", 0},  // takes a share of what is left
                                            {"Status", 38},
                                            {"Reason", 70},
                                            {"Notes", 0}}};
    // The five fixed columns take 228 pt; what is left goes 45% to Medication and 55% to Notes.
    // E.g. 511 pt in all leaves 283: 127.35 and 155.65 pt.
    const double fixed = 40 + 40 + 40 + 38 + 70;
    const double name_width = (total - fixed) * 0.45;
    const double notes_width = total - fixed - name_width;
    std::array<double, 7> x{};
    std::array<double, 7> w{};
    double at = f.left;
    for (size_t k = 0; k < columns.size(); ++k) {
        // Width 0 marks a shared column: index 3 is Medication, the other (6) is Notes. x
        // accumulates, so each column starts where the previous one ends and Notes ends at the
        // right margin.
        w[k] = columns[k].width > 0 ? columns[k].width : (k == 3 ? name_width : notes_width);
        x[k] = at;
        at += w[k];
    }
    const double line = TABLE_SIZE * 1.3;
    auto header = [&] {
        for (size_t k = 0; k < columns.size(); ++k) f.text(x[k], TABLE_SIZE, true, columns[k].title);
        f.y += line;
        f.rule(f.left, f.right, f.y, 0.4);
        f.y += 2;
    };
    // Same order as the adherence table: the heading row with two rows of room, then the callback,
    // so the first heading is not drawn twice.
    f.need(line * 3);
    header();
    f.on_new_page = header;
    // Text stops 4 pt short of the next column.
    const double pad = 4;
    for (const ReportLogRow& r : c.log) {
        const std::array<const std::string*, 7> cells = {&r.date,   &r.dose_time, &r.taken_time, &r.name,
                                                         &r.status, &r.reason,    &r.notes};
        std::array<std::vector<std::string>, 7> wrapped;
        size_t lines = 1;
        for (size_t k = 0; k < cells.size(); ++k) {
            // Only Medication and Notes wrap; each other cell stays one line, limited to its
            // column's width less the pad.
            if (k == 3 || k == 6)
                wrapped[k] = wrap_text(*cells[k], TABLE_SIZE, w[k] - pad);
            else
                wrapped[k] = {*cells[k]};
            // The row is as tall as its tallest cell. E.g. a 2-line name and 3-line notes give 3
            // lines, so 31.2 pt are reserved and the row never splits across pages.
            lines = std::max(lines, wrapped[k].size());
        }
        f.need(line * static_cast<double>(lines));
        const double row_top = f.y;
        for (size_t k = 0; k < cells.size(); ++k) {
            // Each column starts again at the row's top.
            f.y = row_top;
            for (const std::string& part : wrapped[k]) {
                f.text(x[k], TABLE_SIZE, false, part, w[k] - pad);
                f.y += line;
            }
        }
        // y goes below the tallest cell, whichever column was drawn last.
        f.y = row_top + line * static_cast<double>(lines);
    }
    f.on_new_page = nullptr;
}

void emergency(Flow& f, const ReportContent& c) {
    f.heading("Emergency information");
    if (c.emergency.empty()) {
        f.paragraph(f.left, BODY_SIZE, false, "No emergency information to show.");
        return;
    }
    for (const std::string& line : c.emergency) {
        if (line.empty()) {
            // A blank line becomes a 7.6 pt gap rather than a line of text.
            f.y += BODY_SIZE * 0.8;
            continue;
        }
        // The view's lines of dashes are drawn as rules.
        if (line.find_first_not_of('-') == std::string::npos) {
            f.need(4);
            f.rule(f.left, f.right, f.y + 2, 0.3);
            f.y += 4;
            continue;
        }
        // A line longer than four characters framed by asterisks is set in bold, written as it
        // stands, asterisks included.
        const bool heading = line.size() > 4 && line.front() == '*' && line.back() == '*';
        f.paragraph(f.left, BODY_SIZE, heading, line);
    }
}

// The running header and the footer of every page.
void page_frames(PdfDocument& doc, const ReportContent& c, double left, double right) {
    // Runs after every section, because only then is the page count known; M is the same on all
    // pages.
    const std::string size = std::to_string(doc.pages.size());
    for (size_t k = 0; k < doc.pages.size(); ++k) {
        PdfPage& page = doc.pages[k];
        const std::string who = c.person.empty() ? c.title : c.title + " - " + c.person;
        // The title is capped at 55% of the width from the left and the period at 43% from the
        // right, so the two do not meet.
        page.texts.push_back({left, HEADER_BASELINE, SMALL_SIZE, false, TextAlign::LEFT, (right - left) * 0.55, who});
        page.texts.push_back({right, HEADER_BASELINE, SMALL_SIZE, false, TextAlign::RIGHT, (right - left) * 0.43,
                              c.period});
        page.lines.push_back({left, HEADER_BASELINE + 4, right, HEADER_BASELINE + 4, 0.4, RULE_RGB});
        // The footer is centred FOOTER_FROM_FOOT pt above the page's foot.
        page.texts.push_back({(left + right) / 2, doc.height - FOOTER_FROM_FOOT, SMALL_SIZE, false, TextAlign::CENTER,
                              0, "Page " + std::to_string(k + 1) + " of " + size});
    }
}

}  // namespace

double text_width_estimate(const std::string& utf8, double size) {
    long units = 0;
    // Steps one character at a time, adding its lead byte's width. E.g. a 556-unit character at 10
    // pt adds 5.56 pt after the size/1000 scaling.
    for (size_t at = 0; at < utf8.size(); at += char_length(static_cast<unsigned char>(utf8[at])))
        units += char_width(utf8, at);
    return static_cast<double>(units) * size / 1000.0;
}

std::vector<std::string> wrap_text(const std::string& utf8, double size, double width) {
    std::vector<std::string> lines;
    std::string line;
    double line_width = 0;
    // The width of the ' ' entry, added whenever two words share a line.
    const double space = HELVETICA[0] * size / 1000.0;
    auto flush = [&] {
        lines.push_back(line);
        line.clear();
        line_width = 0;
    };
    size_t at = 0;
    while (at < utf8.size()) {
        // Runs of blanks are skipped, so words on a line are joined by one space and leading or
        // trailing blanks vanish.
        if (utf8[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = utf8.find(' ', at);
        if (end == std::string::npos) end = utf8.size();
        std::string word = utf8.substr(at, end - at);
        at = end;
        double word_width = text_width_estimate(word, size);
        // A word joins the current line only when the line is not empty and the word fits after
        // one space.
        if (!line.empty() && line_width + space + word_width <= width) {
            line += ' ' + word;
            line_width += space + word_width;
            continue;
        }
        if (!line.empty()) flush();
        // A word wider than the line is broken inside.
        while (word_width > width) {
            // Characters are added greedily while they fit, but always at least one (cut > 0), so
            // a width narrower than one character still moves on. E.g. width 20 at 10 pt with
            // 5.56-pt characters: 16.68 fits, 22.24 does not, so the piece is three characters.
            size_t cut = 0;
            double cut_width = 0;
            while (cut < word.size()) {
                const size_t next = cut + char_length(static_cast<unsigned char>(word[cut]));
                const double w = char_width(word, cut) * size / 1000.0;
                if (cut > 0 && cut_width + w > width) break;
                cut_width += w;
                // The cap keeps a truncated final character from running past the word's end.
                cut = std::min(next, word.size());
            }
            line = word.substr(0, cut);
            flush();
            word = word.substr(cut);
            word_width = text_width_estimate(word, size);
        }
        // The rest of a broken word, or the whole word, opens the next line.
        line = word;
        line_width = word_width;
    }
    // An empty or all-blank text yields one empty line.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

PdfDocument report_layout(const ReportContent& content, PaperSize paper) {
    PdfDocument doc;
    // Any paper other than LETTER gets A4's size.
    doc.width = paper == PaperSize::LETTER ? LETTER_WIDTH_PT : A4_WIDTH_PT;
    doc.height = paper == PaperSize::LETTER ? LETTER_HEIGHT_PT : A4_HEIGHT_PT;
    doc.title = content.person.empty() ? content.title : content.title + " - " + content.person;
    doc.creator = REPORT_CREATOR;
    // The first page must exist before the flow, whose page() reads pages.back().
    doc.pages.emplace_back();

    Flow f{doc, MARGIN, doc.width - MARGIN, doc.height - BOTTOM_GAP, TOP, nullptr};
    // The sections appear in this order, each continuing at the flow's y where the last one
    // stopped.
    title_block(f, content);
    medications(f, content);
    adherence(f, content);
    chart(f, content);
    log_table(f, content);
    if (content.emergency_asked) emergency(f, content);
    // The frames come last, once the page count is final.
    page_frames(doc, content, f.left, f.right);
    return doc;
}

}  // namespace dnv
