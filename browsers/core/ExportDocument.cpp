// The word-processor export: an OpenDocument text (.odt) holding the rows as
// tables, the column titles in the first row of each when wanted. The package
// is written as ODF XML straight into the file as the rows are walked, so a
// long list takes no more memory than a short one. A line break inside a
// value stays inside its cell; memo fields have their tabs and line breaks
// replaced by the definition's characters.
//
// Written so that a word processor opens a long list in a time that grows
// with its rows, not with their square:
// - each table holds the rows one page takes (counted by the lines of their
//   values at a fixed line height) and starts a page of its own, so no table
//   is laid out over a chain of pages; a value that wraps in its column may
//   still push a table over a page, which stays correct;
// - the cells hold their text alone, without a value of their own (a word
//   processor keeps each distinct cell value in one shared pool that it
//   searches from the start for every cell, so a hundred thousand rows of
//   numbers and dates would take hours); the workbook export is the one for
//   reckoning with the values;
// - a cell names no style of its own (its column gives the frame), columns
//   of one width share a style, and tables and columns have fixed widths.
//
// A column is as wide as its longest value in the document's font (a pass
// over the rows of its own before the first row goes out), so that no date
// or number breaks inside; the page turns when the columns need it. Where
// they do not fit even so, the columns give way in turn (columnWidths): texts
// and titles wrap between their words, long words and titles break, a date
// parts from its time, then the type grows smaller, and only then short
// texts break. A table's rows are counted with the lines their values take
// in their columns.

#include "ExportDefinition.h"
#include "ExportProgress.h"
#include "SystemErrorText.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TPacedProgress.h"
#include "ZipPackageWriter.h"
#include "WholeSaveFile.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

using namespace ExportDefinition;

namespace {

constexpr qsizetype kFlushBytes = 1 << 16;
// Every line of text is kLineCm high whatever font the word processor finds,
// so a row's height is known: the least height of a row holds one line with
// the cell's padding and frame, each further line of a value adds a line.
constexpr double kLineCm = 0.5;
constexpr double kRowCm = 0.65;
constexpr double kMarginCm = 1.5;
// The document's font, in which the columns are measured, and the smallest
// size its type takes where the columns need less of it to keep short values
// whole.
const char *const kFontFamily = "Liberation Sans";
constexpr double kFontPt = 10;
constexpr double kLeastFontPt = 7;
// What a cell takes besides its text: the padding and the frame on both
// sides, and room for the word processor's rounding.
constexpr double kCellPaddingCm = 0.05;
constexpr double kCellExtraCm = 2 * kCellPaddingCm + 2 * 0.5 / 72 * 2.54 + 0.08;
constexpr double kCmPerPt = 2.54 / 72;

const char *const kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>\n";

const char *const kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " office:version=\"1.2\"";

// A4 with margins of 1.5 cm, landscape when the table has many columns.
struct Page {
    bool landscape;
    double widthCm() const { return landscape ? 29.7 : 21; }
    double heightCm() const { return landscape ? 21 : 29.7; }
    double bodyWidthCm() const { return widthCm() - 2 * kMarginCm; }
    double bodyHeightCm() const { return heightCm() - 2 * kMarginCm; }
};

// The height of a row whose values take at most the lines given.
double rowHeightCm(int lines) { return kRowCm + (lines - 1) * kLineCm; }

QString centimetres(double cm) { return QString::number(cm, 'f', 3) + QLatin1String("cm"); }

QByteArray stylesXml(const Page &page, double fontPt)
{
    const bool landscape = page.landscape;
    const QByteArray width = centimetres(page.widthCm()).toLatin1(), height = centimetres(page.heightCm()).toLatin1();
    const QByteArray family(kFontFamily);
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") + kNamespaces
        + "><office:font-face-decls><style:font-face style:name=\"" + family + "\" svg:font-family=\"'" + family
        + "'\" style:font-family-generic=\"swiss\" style:font-pitch=\"variable\"/></office:font-face-decls>"
          "<office:styles><style:default-style style:family=\"paragraph\"><style:paragraph-properties "
          "fo:line-height=\"" + centimetres(kLineCm).toLatin1() + "\"/><style:text-properties style:font-name=\""
        + family + "\" fo:font-size=\"" + QByteArray::number(fontPt) + "pt\"/></style:default-style></office:styles>"
          "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
          "fo:page-width=\"" + width + "\" fo:page-height=\"" + height + "\" style:print-orientation=\""
        + (landscape ? "landscape" : "portrait")
        + "\" fo:margin-top=\"1.5cm\" fo:margin-bottom=\"1.5cm\" fo:margin-left=\"1.5cm\" fo:margin-right=\"1.5cm\"/>"
          "</style:page-layout></office:automatic-styles><office:master-styles><style:master-page "
          "style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles></office:document-styles>\n";
}

// The characters of a text as they may stand in XML: the markup characters
// escaped, characters XML cannot hold left out; line breaks, tabs and runs of
// spaces as the elements of a paragraph. Answers the lines the text takes.
int appendText(QString &out, const QString &text)
{
    int lines = 1;
    int spaces = 0;
    const auto flushSpaces = [&](bool atStart) {
        if (spaces == 0)
            return;
        // One space stays a space, except at the start of a paragraph or line.
        if (spaces == 1 && !atStart)
            out += u' ';
        else
            out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(spaces);
        spaces = 0;
    };
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u' ') {
            ++spaces;
            continue;
        }
        flushSpaces(lineStart);
        lineStart = false;
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += QLatin1String("<text:line-break/>");
            lineStart = true;
            ++lines;
        } else if (c == u'\t') {
            out += QLatin1String("<text:tab/>");
        } else if (c == u'&') {
            out += QLatin1String("&amp;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else if (c == u'>') {
            out += QLatin1String("&gt;");
        } else if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            // not a character XML can hold
        } else {
            out += c;
        }
    }
    flushSpaces(true);
    return lines;
}

// Widths of texts in the document's font, in centimetres: each character's
// advance as this computer's font gives it (with the word processor's
// kerning a line only gets narrower). Without a windowing system, an advance
// wide enough for digits and most letters.
class TextGauge {
public:
    explicit TextGauge(bool bold)
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        QFont font(QString::fromLatin1(kFontFamily));
        font.setPixelSize(kEm);
        font.setBold(bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::PreferOutline);
        m_metrics.emplace(font);
    }
    // The widest line of the text.
    double lineCm(QStringView text) { return widest(text, false); }
    // The widest run of the text that a line cannot break: a line breaks at
    // a blank, and after a hyphen that a letter follows ("Dvořáková-Horáková").
    double wordCm(QStringView text) { return widest(text, true); }
    // The size of the type the lines are counted in (the widths are always
    // measured at the document's usual size).
    void setPt(double pt) { m_pt = pt; }
    // The lines the text takes in a width: its words one after another on a
    // line while they fit, a word wider than a line over as many as it needs.
    int linesIn(QStringView text, double widthCm)
    {
        const double width = widthCm / (m_pt * kCmPerPt);
        if (width <= 0)
            return 1;
        int lines = 1;
        double line = 0, word = 0, blanks = 0;
        const auto endWord = [&] {
            if (word <= 0)
                return;
            if (line > 0 && line + blanks + word > width) {
                ++lines;
                line = 0;
            } else if (line > 0) {
                line += blanks;
            }
            // A word wider than a line breaks inside.
            while (word > width) {
                word -= width;
                ++lines;
            }
            line += word;
            word = 0;
            blanks = 0;
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\n' || c == u'\r') {
                endWord();
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                ++lines;
                line = 0;
                blanks = 0;
            } else if (c == u' ' || c == u'\t') {
                endWord();
                blanks += advance(c);
            } else {
                word += advance(c);
                if (c == u'-' && i + 1 < text.size() && text[i + 1].isLetter())
                    endWord();
            }
        }
        endWord();
        return lines;
    }

private:
    static constexpr int kEm = 1000;
    double widest(QStringView text, bool words)
    {
        double widest = 0, run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\n' || c == u'\r' || (words && (c == u' ' || c == u'\t'))) {
                run = 0;
                continue;
            }
            run += advance(c);
            widest = std::max(widest, run);
            if (words && c == u'-' && i + 1 < text.size() && text[i + 1].isLetter())
                run = 0;
        }
        return widest * kFontPt * kCmPerPt;
    }
    // In ems.
    double advance(QChar c)
    {
        if (!m_metrics)
            return 0.65;
        if (c.isSurrogate())
            return 0.6; // a pair: about the width of one wide character
        const char16_t u = c.unicode();
        double *known = u < m_latin.size() ? &m_latin[u] : nullptr;
        if (known && *known >= 0)
            return *known;
        auto other = m_other.constFind(u);
        if (other != m_other.cend())
            return *other;
        const double em = m_metrics->horizontalAdvance(c) / kEm;
        if (known)
            *known = em;
        else
            m_other.insert(u, em);
        return em;
    }
    std::optional<QFontMetricsF> m_metrics;
    double m_pt = kFontPt;
    std::array<double, 0x250> m_latin = [] {
        std::array<double, 0x250> a;
        a.fill(-1);
        return a;
    }();
    QHash<char16_t, double> m_other;
};

// What a column needs: the width that shows each value and the title on one
// line, the least width at which no value breaks inside (a text between its
// words), and the least at which the title does not (its longest word). A
// rigid column (dates, times, numbers) never gives way below its least, but
// a date with its time, which may part at its blank: its parted width keeps
// the date and the time whole on a line each. All at the document's usual
// type size; each holds the cell's padding and frame, which do not shrink
// with the type.
struct ColumnNeed {
    double whole = kCellExtraCm, least = kCellExtraCm, parted = kCellExtraCm, title = kCellExtraCm;
    bool rigid = false;
    void take(double lineCm, double wordCm)
    {
        whole = std::max(whole, lineCm + kCellExtraCm);
        least = std::max(least, wordCm + kCellExtraCm);
        parted = std::max(parted, wordCm + kCellExtraCm);
    }
    void takeTitle(double lineCm, double wordCm)
    {
        whole = std::max(whole, lineCm + kCellExtraCm);
        title = std::max(title, wordCm + kCellExtraCm);
    }
    // The least width with the title whole.
    double withTitle() const { return std::max(least, title); }
};

// A value that must not break between its parts: anything but a text.
bool unbreakable(const TField &field)
{
    return !isTextType(field.dataType()) && !field.isBlob();
}

// The form of a type's values, which its column holds even when empty.
QString formOf(const TField &field)
{
    const auto &fs = TScriptFormatSettings::defaults();
    const QString date = QStringLiteral("00") + fs.dateSeparator + QStringLiteral("00") + fs.dateSeparator
        + QStringLiteral("0000");
    const QString time = QStringLiteral("00") + fs.timeSeparator + QStringLiteral("00") + fs.timeSeparator
        + QStringLiteral("00");
    switch (field.dataType()) {
    case TFieldType::Date: return date;
    case TFieldType::Time: return time;
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: return date + u' ' + time;
    default: return QStringLiteral("000");
    }
}

// The least widths, each column given the room left in proportion to what
// it needs more for its values to stand on one line.
QList<double> spread(const std::vector<ColumnNeed> &needs, double body)
{
    double whole = 0, least = 0;
    for (const ColumnNeed &n : needs) {
        whole += std::max(n.whole, n.least);
        least += n.least;
    }
    QList<double> widths;
    for (const ColumnNeed &n : needs) {
        const double w = std::max(n.whole, n.least);
        widths << (whole > least ? n.least + (body - least) * (w - n.least) / (whole - least) : n.least);
    }
    return widths;
}

double leastSum(const std::vector<ColumnNeed> &needs)
{
    double least = 0;
    for (const ColumnNeed &n : needs)
        least += n.least;
    return least;
}

// The one width down to which the widest of the leasts chosen give way so
// that the columns fill the body: the narrower keep theirs, the others share
// the room the rest leave. None without one chosen or a room for them.
std::optional<double> commonWidth(const std::vector<ColumnNeed> &needs, double body,
                                  const std::function<bool(const ColumnNeed &)> &gives)
{
    double fixed = 0;
    std::vector<double> giving;
    for (const ColumnNeed &n : needs) {
        if (gives(n))
            giving.push_back(n.least);
        else
            fixed += n.least;
    }
    const double room = body - fixed;
    if (giving.empty() || room <= 0)
        return std::nullopt;
    std::sort(giving.begin(), giving.end());
    double kept = 0;
    for (size_t i = 0; i < giving.size(); ++i) {
        const double share = (room - kept) / double(giving.size() - i);
        if (giving[i] > share)
            return share;
        kept += giving[i];
    }
    return room / double(giving.size());
}

// The needs at a smaller type: what the text takes shrinks with it, the
// cell's padding and frame do not.
std::vector<ColumnNeed> atScale(std::vector<ColumnNeed> needs, double scale)
{
    const auto shrink = [scale](double cm) { return kCellExtraCm + (cm - kCellExtraCm) * scale; };
    for (ColumnNeed &n : needs) {
        n.whole = shrink(n.whole);
        n.least = shrink(n.least);
        n.parted = shrink(n.parted);
        n.title = shrink(n.title);
    }
    return needs;
}

struct ColumnLayout {
    QList<double> widths;
    double fontPt = kFontPt;
};

// Each title no wider than the cap, or than its values where they need more.
std::vector<ColumnNeed> titlesCapped(std::vector<ColumnNeed> needs, double cap)
{
    for (ColumnNeed &n : needs)
        n.least = std::max(n.least, std::min(n.title, cap));
    return needs;
}

// Each text no wider than the cap.
std::vector<ColumnNeed> textsCapped(std::vector<ColumnNeed> needs, double cap)
{
    for (ColumnNeed &n : needs)
        if (!n.rigid)
            n.least = std::min(n.least, cap);
    return needs;
}

// The widths at which the columns fit the body with their values' words
// whole, giving way as little as they can: the titles whole, else broken
// inside their words down to one common width (never below what their
// values need), else the texts whose words are longer than a short text
// broken inside them down to one common width no narrower than a short text.
std::optional<QList<double>> fitted(const std::vector<ColumnNeed> &needs, double body, double shortTextCm)
{
    double widestTitle = 0;
    for (const ColumnNeed &n : needs)
        widestTitle = std::max(widestTitle, n.title);
    if (const auto titled = titlesCapped(needs, widestTitle); leastSum(titled) <= body)
        return spread(titled, body);
    if (leastSum(needs) <= body) {
        double fits = 0, fitsNot = widestTitle;
        for (int i = 0; i < 40; ++i) {
            const double cap = (fits + fitsNot) / 2;
            (leastSum(titlesCapped(needs, cap)) <= body ? fits : fitsNot) = cap;
        }
        return spread(titlesCapped(needs, fits), body);
    }
    const auto longWords = [shortTextCm](const ColumnNeed &n) { return !n.rigid && n.least > shortTextCm; };
    if (const auto cap = commonWidth(needs, body, longWords); cap && *cap >= shortTextCm - 1e-9)
        return spread(textsCapped(needs, *cap), body);
    return std::nullopt;
}

// The widths of the columns on the page's body, and the size of the type:
// each column as its longest value and its title need, the room left shared
// in proportion. Where the columns need more than the body, they give way in
// turn, each only as far as needed (fitted):
// 1. the texts and titles wrap between their words;
// 2. titles break inside their words, and texts with words longer than a
//    short text (a long name, a path, an e-mail) break inside them;
// 3. a date with its time parts between the two, and 2. again;
// 4. the type grows smaller, down to kLeastFontPt, and 2. again;
// 5. the other texts break inside their words, down to one common width.
// A short text (a birth number, a card code), a date, a time and a number
// thus stay whole as long as the page can hold them at the smallest type.
// Only rigid columns that alone need more than the body are shrunk. A column
// without values takes what its title needs.
ColumnLayout columnWidths(std::vector<ColumnNeed> needs, double body, double shortTextCm)
{
    ColumnLayout layout;
    double whole = 0;
    for (const ColumnNeed &n : needs)
        whole += n.whole;
    if (whole <= body) {
        for (const ColumnNeed &n : needs)
            layout.widths << n.whole * body / whole;
        return layout;
    }
    if (auto widths = fitted(needs, body, shortTextCm)) {
        layout.widths = *widths;
        return layout;
    }
    for (ColumnNeed &n : needs)
        n.least = n.parted;
    if (auto widths = fitted(needs, body, shortTextCm)) {
        layout.widths = *widths;
        return layout;
    }
    // The largest type, in whole tenths of a point, that holds the columns
    // with their long words at a short text.
    double texts = 0, cells = 0;
    for (const ColumnNeed &n : textsCapped(needs, shortTextCm)) {
        texts += n.least - kCellExtraCm;
        cells += kCellExtraCm;
    }
    const double fits = texts > 0 ? (body - cells) / texts * kFontPt : kFontPt;
    layout.fontPt = std::max(kLeastFontPt, std::min(kFontPt, std::floor(fits * 10 + 1e-6) / 10));
    const double scale = layout.fontPt / kFontPt;
    const std::vector<ColumnNeed> scaled = atScale(needs, scale);
    if (auto widths = fitted(scaled, body, kCellExtraCm + (shortTextCm - kCellExtraCm) * scale)) {
        layout.widths = *widths;
        return layout;
    }
    // The table's width: at the smallest type, the other texts break.
    if (const auto cap = commonWidth(scaled, body, [](const ColumnNeed &n) { return !n.rigid; })) {
        layout.widths = spread(textsCapped(scaled, *cap), body);
        return layout;
    }
    const double least = leastSum(scaled);
    for (const ColumnNeed &n : scaled)
        layout.widths << n.least * body / least;
    return layout;
}

} // namespace

bool TExportWriter::writeDocument(const TGConfigurationContainer &definitionGiven, const QString &fileName,
                                  TAbstractProgress *progress)
{
    const auto definition = exportedDefinition(definitionGiven);
    const QList<Column> columns = columnsOf(*definition);
    const TExportSettings s = TExportSettings::read(*definition);

    m_dataSet.disableControls();
    const TBookmark start = m_dataSet.getBookmark();
    auto restore = qScopeGuard([&] {
        if (!start.isNull() && m_dataSet.bookmarkValid(start))
            m_dataSet.gotoBookmark(start);
        m_dataSet.enableControls();
    });

    QSaveFile file(fileName);
    const auto failed = [&](const QString &reason) {
        return TExportException(QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n%2").arg(fileName, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed(fileErrorInWords(file));
    // The columns whose values are measured: a date or time takes its type's
    // form (digits are as wide as one another), the others their longest
    // value; a column without a value, its title alone.
    QList<int> measured;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field)
            measured << i;
    // A cancel drops the save file, and its temporary file with it. The rows
    // are walked twice where values are measured: measured, then written.
    const long walk = columns.isEmpty() ? 0 : exportRowsToWalk(m_mover);
    TPacedProgress rows(progress, walk < 0 ? -1 : (measured.isEmpty() ? 1 : 2) * walk);

    const auto cellText = [&](const TField &f) {
        QString text = textFileValue(f);
        if (f.isBlob()) {
            text.replace(u'\t', s.wordTabReplacement);
            text.replace(QLatin1String("\r\n"), QString(s.wordLineBreakReplacement));
            text.replace(u'\n', s.wordLineBreakReplacement);
            text.replace(u'\r', s.wordLineBreakReplacement);
        }
        return text;
    };
    TextGauge gauge(false), titleGauge(true);
    std::vector<ColumnNeed> needs(size_t(columns.size()));
    // The form of a column's type, taken once the column shows a value.
    std::vector<bool> shown(size_t(columns.size()), false);
    const auto takeForm = [&](int i) {
        const TField *f = columns[i].field;
        const QString form = f ? formOf(*f) : QStringLiteral("000");
        const double line = gauge.lineCm(form);
        ColumnNeed &need = needs[size_t(i)];
        need.take(line, line);
        // A date with its time: each of the two whole on a line of its own.
        if (f && (f->dataType() == TFieldType::DateTime || f->dataType() == TFieldType::TimeStamp))
            need.parted = gauge.wordCm(form) + kCellExtraCm;
        shown[size_t(i)] = true;
    };
    for (int i = 0; i < columns.size(); ++i) {
        const TField *f = columns[i].field;
        needs[size_t(i)].rigid = f && unbreakable(*f);
        if (!f)
            takeForm(i); // a column the definition leaves empty keeps a little room
        if (f && s.wordTitles)
            needs[size_t(i)].takeTitle(titleGauge.lineCm(f->displayLabel()), titleGauge.wordCm(f->displayLabel()));
    }
    if (!measured.isEmpty())
        for (m_mover.First(); !m_mover.Eof(); m_mover.Next()) {
            for (int i : measured) {
                const TField &f = *columns[i].field;
                if (f.isNull())
                    continue;
                if (!shown[size_t(i)])
                    takeForm(i);
                if (isDateTimeType(f.dataType()))
                    continue;
                const QString text = cellText(f);
                const double line = gauge.lineCm(text);
                ColumnNeed &need = needs[size_t(i)];
                // A word is no wider than its line: words are measured only where they may need more.
                const bool words = !unbreakable(f) && line + kCellExtraCm > need.least;
                need.take(line, unbreakable(f) ? line : words ? gauge.wordCm(text) : 0);
            }
            if (!rows.advance())
                return false;
        }
    double needed = 0;
    for (const ColumnNeed &n : needs)
        needed += n.whole;
    const Page page{needed > Page{false}.bodyWidthCm()};
    // One column style per width; runs of columns of one width repeat it.
    QStringList columnWidthTexts;
    // A short text: as wide as fifteen digits.
    const double shortTextCm = gauge.lineCm(QStringLiteral("000000000000000")) + kCellExtraCm;
    const ColumnLayout layout = columnWidths(needs, page.bodyWidthCm(), shortTextCm);
    const QList<double> &columnCm = layout.widths;
    for (double w : columnCm)
        columnWidthTexts << centimetres(w);
    gauge.setPt(layout.fontPt);
    titleGauge.setPt(layout.fontPt);
    const std::vector<ColumnNeed> typeset = atScale(needs, layout.fontPt / kFontPt);
    // The lines of a value in a column narrower than its values' lines, so
    // that each table holds what its page does.
    const auto linesOf = [&](TextGauge &g, int column, const QString &text, int breaks) {
        const double inner = columnCm[column] - kCellExtraCm;
        return columnCm[column] + 1e-9 < typeset[size_t(column)].whole ? std::max(breaks, g.linesIn(text, inner))
                                                                         : breaks;
    };
    QStringList widths;
    for (const QString &w : columnWidthTexts)
        if (!widths.contains(w))
            widths << w;
    QString tableColumns;
    for (int i = 0; i < columnWidthTexts.size();) {
        int run = 1;
        while (i + run < columnWidthTexts.size() && columnWidthTexts[i + run] == columnWidthTexts[i])
            ++run;
        tableColumns += QStringLiteral("<table:table-column table:style-name=\"Sloupec%1\"%2 "
                                       "table:default-cell-style-name=\"Bunka\"/>")
                            .arg(widths.indexOf(columnWidthTexts[i]) + 1)
                            .arg(run > 1 ? QStringLiteral(" table:number-columns-repeated=\"%1\"").arg(run) : QString());
        i += run;
    }
    // The heading is the first row of each table, as each table is a page.
    QString headingRow;
    int headingLines = 0;
    if (s.wordTitles) {
        headingRow = QStringLiteral("<table:table-row table:style-name=\"Radek\">");
        for (int i = 0; i < columns.size(); ++i) {
            const QString title = columns[i].field ? columns[i].field->displayLabel() : QString();
            headingRow += QLatin1String("<table:table-cell><text:p text:style-name=\"Titul\">");
            headingLines = std::max(headingLines, linesOf(titleGauge, i, title, appendText(headingRow, title)));
            headingRow += QLatin1String("</text:p></table:table-cell>");
        }
        headingRow += QLatin1String("</table:table-row>");
    }

    try {
        ZipPackageWriter zip(file);
        zip.beginEntry(QStringLiteral("mimetype"), false);
        zip.write("application/vnd.oasis.opendocument.text");
        zip.beginEntry(QStringLiteral("META-INF/manifest.xml"));
        zip.write(kManifest);
        zip.beginEntry(QStringLiteral("styles.xml"));
        zip.write(stylesXml(page, layout.fontPt));
        zip.beginEntry(QStringLiteral("content.xml"));

        QString xml;
        const auto flush = [&](bool always) {
            if (always || xml.size() > kFlushBytes) {
                zip.write(xml.toUtf8());
                xml.clear();
            }
        };
        xml += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
            + QLatin1String(kNamespaces) + QLatin1String("><office:automatic-styles>");
        const QString tableWidth = centimetres(page.bodyWidthCm());
        xml += QStringLiteral("<style:style style:name=\"Tabulka\" style:family=\"table\">"
                              "<style:table-properties style:width=\"%1\" table:align=\"left\"/></style:style>"
                              "<style:style style:name=\"DalsiTabulka\" style:family=\"table\">"
                              "<style:table-properties style:width=\"%1\" table:align=\"left\" "
                              "fo:break-before=\"page\"/></style:style>")
                   .arg(tableWidth);
        xml += QStringLiteral("<style:style style:name=\"Radek\" style:family=\"table-row\">"
                              "<style:table-row-properties style:min-row-height=\"%1\"/></style:style>")
                   .arg(centimetres(kRowCm));
        xml += QStringLiteral("<style:style style:name=\"Bunka\" style:family=\"table-cell\">"
                              "<style:table-cell-properties fo:border=\"0.5pt solid #000000\" fo:padding=\"%1\"/>"
                              "</style:style>").arg(centimetres(kCellPaddingCm));
        xml += QLatin1String("<style:style style:name=\"Titul\" style:family=\"paragraph\">"
                             "<style:text-properties fo:font-weight=\"bold\"/></style:style>"
                             "<style:style style:name=\"Cislo\" style:family=\"paragraph\">"
                             "<style:paragraph-properties fo:text-align=\"end\"/></style:style>");
        for (int i = 0; i < widths.size(); ++i)
            xml += QStringLiteral("<style:style style:name=\"Sloupec%1\" style:family=\"table-column\">"
                                  "<style:table-column-properties style:column-width=\"%2\"/></style:style>")
                       .arg(i + 1)
                       .arg(widths[i]);
        xml += QLatin1String("</office:automatic-styles><office:body><office:text>");
        if (!columns.isEmpty()) {
            // Each table takes the rows its page holds: a row as high as the
            // most lines one of its values takes.
            int tables = 0, rowsInTable = 0;
            double heightCm = 0;
            const auto openTable = [&] {
                ++tables;
                xml += tables == 1 ? QStringLiteral("<table:table table:name=\"Export\" table:style-name=\"Tabulka\">")
                                   : QStringLiteral("<table:table table:name=\"Export%1\" "
                                                    "table:style-name=\"DalsiTabulka\">")
                                         .arg(tables);
                xml += tableColumns + headingRow;
                rowsInTable = 0;
                heightCm = headingLines > 0 ? rowHeightCm(headingLines) : 0;
            };
            openTable();
            QString row;
            for (m_mover.First(); !m_mover.Eof(); m_mover.Next()) {
                row = QStringLiteral("<table:table-row table:style-name=\"Radek\">");
                int lines = 1;
                for (int i = 0; i < columns.size(); ++i) {
                    const Column &c = columns[i];
                    if (!c.field || c.field->isNull()) {
                        row += QLatin1String("<table:table-cell/>");
                        continue;
                    }
                    const TField &f = *c.field;
                    const QString text = cellText(f);
                    row += isNumericType(f.dataType()) ? QLatin1String("<table:table-cell><text:p text:style-name=\"Cislo\">")
                                                       : QLatin1String("<table:table-cell><text:p>");
                    lines = std::max(lines, linesOf(gauge, i, text, appendText(row, text)));
                    row += QLatin1String("</text:p></table:table-cell>");
                }
                row += QLatin1String("</table:table-row>");
                const double rowCm = rowHeightCm(lines);
                if (rowsInTable > 0 && heightCm + rowCm > page.bodyHeightCm() + 1e-9) {
                    xml += QLatin1String("</table:table>");
                    openTable();
                }
                ++rowsInTable;
                heightCm += rowCm;
                xml += row;
                flush(false);
                if (!rows.advance())
                    return false;
            }
            xml += QLatin1String("</table:table>");
        }
        if (!rows.finish())
            return false;
        xml += QLatin1String("</office:text></office:body></office:document-content>\n");
        flush(true);
        zip.finish();
    } catch (const TExportException &) {
        throw;
    } catch (const TGException &e) {
        throw failed(file.error() == QFileDevice::NoError ? e.message() : fileErrorInWords(file));
    }
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw failed(failure);
    return true;
}
