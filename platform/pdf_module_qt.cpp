// The PDF module: the neutral page description (platform/pdf.h) drawn with
// QPainter on a QPdfWriter into memory.
//
// The writer works at 1200 dots an inch and the description's points are
// scaled to its dots here (not by the painter, whose fonts would then be
// laid out at a few dots and their advances rounded to whole dots).
// Fonts need a QGuiApplication: the program has one; a command-line tool
// has none, and the module then makes one on the "offscreen" platform,
// which needs no display.
//
// The same description gives the same bytes but for the creation date:
// the XMP metadata is ours (Qt's own carries the moment and a random
// document id), the fonts are embedded in the same order each time (Qt's
// hash seed fixed while the document is written), and a document id in the
// trailer (Qt 6.4 writes none, later versions a random one) is replaced by a
// digest of the rest of the file.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFont>
#include <QGlyphRun>
#include <QHashFunctions>
#include <QList>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QRawFont>
#include <QString>
#include <QtGlobal>

#include <deque>

#include "platform/pdf_module_qt.h"

namespace dnv {
namespace {

// The typeface of every text: Liberation Sans (package fonts-liberation2),
// with Helvetica's metrics; fontconfig picks a sans serif without it.
constexpr const char* FAMILY = "Liberation Sans";

// The writer's dots an inch, and its dots in a point.
constexpr int DPI = 1200;
constexpr double DOTS = DPI / 72.0;

// Qt's warnings while the offscreen application starts (no runtime folder
// in a bare environment, say) are no concern of the person's.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) qFatal("%s", qPrintable(message));
}

// The application object fonts need, made on the offscreen platform when
// the process has none. It stays for the rest of the process.
bool ensure_gui_application(std::string& why) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app) {
        if (qobject_cast<QGuiApplication*>(app)) return true;
        why = "the PDF writer needs a graphical application object";
        return false;
    }
    static int argc = 3;
    static char name[] = "dosanova-pdf";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    const QtMessageHandler before = qInstallMessageHandler(quiet);
    new QGuiApplication(argc, argv);  // kept: Qt's fonts live as long as it does
    qInstallMessageHandler(before);
    return true;
}

QString escaped(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toHtmlEscaped(); }

// Fixed XMP metadata: the title and the creator, no moment and no id.
QByteArray xmp_of(const PdfDocument& document) {
    const QString xmp = QStringLiteral(
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
        " xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
        "<xmp:CreatorTool>%2</xmp:CreatorTool>\n"
        "</rdf:Description>\n"
        "</rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end='w'?>\n").arg(escaped(document.title), escaped(document.creator));
    return xmp.toUtf8();
}

// The extent of `key`'s value "(...)" after `from`: [open, close] of its
// parentheses, or false.
bool value_span(const QByteArray& pdf, const QByteArray& key, qsizetype& open, qsizetype& close) {
    const qsizetype at = pdf.indexOf(key);
    if (at < 0) return false;
    open = pdf.indexOf('(', at + key.size());
    close = open < 0 ? -1 : pdf.indexOf(')', open);
    return open >= 0 && close > open;
}

// The trailer's document id, "/ID [<hex> <hex>]" as Qt writes it, becomes a
// digest of the file without it and without the creation date: the same
// pages give the same id. Each hex string keeps its length, so no offset of
// the file moves.
void stable_document_id(QByteArray& pdf) {
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    if (trailer < 0) return;
    const qsizetype id = pdf.indexOf("/ID", trailer);
    if (id < 0) return;
    const qsizetype end = pdf.indexOf(']', id);
    if (end < 0) return;

    QByteArray content = pdf.left(id) + pdf.mid(end + 1);
    qsizetype open = 0, close = 0;
    if (value_span(content, "/CreationDate", open, close)) content.remove(open, close - open + 1);
    const QByteArray digest = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();

    for (qsizetype at = id; at < end;) {
        const qsizetype lt = pdf.indexOf('<', at);
        if (lt < 0 || lt > end) break;
        const qsizetype gt = pdf.indexOf('>', lt);
        if (gt < 0 || gt > end) break;
        for (qsizetype k = lt + 1; k < gt; ++k) pdf[k] = digest[(k - lt - 1) % digest.size()];
        at = gt + 1;
    }
}

QFont font_of(double size, bool bold) {
    QFont font(QString::fromLatin1(FAMILY));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(size > 0 ? size : 10);
    font.setBold(bold);
    font.setKerning(false);
    return font;
}

// The fonts of a document, made once for each size and weight: a report
// draws many thousands of texts in a handful of fonts. Texts are drawn as
// glyph runs of the font's own glyphs and advances (no kerning, no
// ligatures: what the layout's estimate assumes), which spares Qt's text
// shaping on every one of them.
struct Fonts {
    struct Entry {
        double size;
        bool bold;
        QRawFont raw;
        quint32 ellipsis;
        double ellipsis_width;
    };
    std::deque<Entry> made;  // a deque: entries stay where they are as more are made
    const Entry& of(const PdfText& t) {
        for (const Entry& e : made)
            if (e.size == t.size && e.bold == t.bold) return e;
        QRawFont raw = QRawFont::fromFont(font_of(t.size, t.bold));
        raw.setPixelSize((t.size > 0 ? t.size : 10) * DOTS);
        const QList<quint32> dots = raw.glyphIndexesForString(QStringLiteral("\u2026"));
        const quint32 ellipsis = dots.isEmpty() ? 0 : dots.front();
        const QList<QPointF> advance = raw.advancesForGlyphIndexes(QList<quint32>{ellipsis});
        made.push_back({t.size, t.bold, raw, ellipsis, advance.isEmpty() ? 0.0 : advance.front().x()});
        return made.back();
    }
};

void draw_text(QPainter& painter, const Fonts::Entry& f, const PdfText& t) {
    const QString text = QString::fromUtf8(t.text.data(), static_cast<qsizetype>(t.text.size()));
    QList<quint32> glyphs = f.raw.glyphIndexesForString(text);
    QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs);
    double width = 0;
    for (const QPointF& a : advances) width += a.x();
    // Too wide: glyphs off the end until the rest and an ellipsis fit.
    if (t.max_width > 0 && width > t.max_width * DOTS) {
        while (!glyphs.isEmpty() && width + f.ellipsis_width > t.max_width * DOTS) {
            width -= advances.back().x();
            glyphs.pop_back();
            advances.pop_back();
        }
        glyphs.push_back(f.ellipsis);
        advances.push_back(QPointF(f.ellipsis_width, 0));
        width += f.ellipsis_width;
    }
    QList<QPointF> positions;
    positions.reserve(advances.size());
    double at = 0;
    for (const QPointF& a : advances) {
        positions.push_back(QPointF(at, 0));
        at += a.x();
    }
    double x = t.x * DOTS;
    if (t.align != TextAlign::LEFT) x -= t.align == TextAlign::RIGHT ? width : width / 2;
    QGlyphRun run;
    run.setRawFont(f.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(x, t.y * DOTS), run);
}

void draw_page(QPainter& painter, Fonts& fonts, const PdfPage& page) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PdfRect& r : page.rects) {
        const QRectF rect(r.x * DOTS, r.y * DOTS, r.width * DOTS, r.height * DOTS);
        if (r.filled) painter.fillRect(rect, QColor(QRgb(r.fill_rgb)));
        if (r.stroked) {
            painter.setPen(QPen(QColor(QRgb(r.stroke_rgb)), 0.5 * DOTS));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
        }
    }
    for (const PdfLine& l : page.lines) {
        painter.setPen(QPen(QColor(QRgb(l.rgb)), l.width * DOTS));
        painter.drawLine(QPointF(l.x1 * DOTS, l.y1 * DOTS), QPointF(l.x2 * DOTS, l.y2 * DOTS));
    }
    painter.setPen(QPen(Qt::black));
    for (const PdfText& t : page.texts) {
        if (!t.text.empty()) draw_text(painter, fonts.of(t), t);
    }
}

int render(const PdfDocument& document, std::string& bytes, std::string& why) {
    if (!ensure_gui_application(why)) return 0;
    // The writer keeps the fonts it embeds in a hash and writes them in
    // the hash's order: with Qt's random seed, in another order each run.
    // The seed is fixed while the document is written, and random again
    // afterwards for everything else.
    struct FixedSeed {
        FixedSeed() { QHashSeed::setDeterministicGlobalSeed(); }
        ~FixedSeed() { QHashSeed::resetRandomGlobalSeed(); }
    } fixed_seed;
    QByteArray pdf;
    // Room for a long report at once, rather than growing it step by step.
    pdf.reserve(static_cast<qsizetype>(document.pages.size()) * 8192 + 65536);
    {
        QBuffer buffer(&pdf);
        if (!buffer.open(QIODevice::WriteOnly)) {
            why = "the PDF could not be started in memory";
            return 0;
        }
        QPdfWriter writer(&buffer);
        writer.setResolution(DPI);
        writer.setCreator(QString::fromUtf8(document.creator.c_str()));
        writer.setTitle(QString::fromUtf8(document.title.c_str()));
        writer.setDocumentXmpMetadata(xmp_of(document));
        const QPageSize size(QSizeF(document.width, document.height), QPageSize::Point, QString(),
                             QPageSize::FuzzyMatch);
        writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

        Fonts fonts;
        QPainter painter;
        if (!painter.begin(&writer)) {
            why = "the PDF could not be drawn";
            return 0;
        }
        for (size_t k = 0; k < document.pages.size(); ++k) {
            if (k > 0 && !writer.newPage()) {
                why = "the PDF could not be drawn";
                return 0;
            }
            draw_page(painter, fonts, document.pages[k]);
        }
        if (!painter.end()) {
            why = "the PDF could not be finished";
            return 0;
        }
    }
    stable_document_id(pdf);
    bytes.assign(pdf.constData(), static_cast<size_t>(pdf.size()));
    return 1;
}

const PdfModule MODULE = {render};

}  // namespace
}  // namespace dnv

extern "C" __attribute__((visibility("default"))) const dnv::PdfModule* dnv_pdf_module_v1() { return &dnv::MODULE; }
