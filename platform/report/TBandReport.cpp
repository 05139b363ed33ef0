/*
 * Builds, copies and searches the tree of a band report, in which the report owns its pages, a
 * page its bands and a band its objects. Copying goes down the whole tree, so a copy shares no
 * page or band with its source. Searches go down the same way and hand out plain pointers that the
 * tree still owns. Names are compared without regard to case throughout. Bands are placed in
 * report units, while paper and margins stay in millimetres until the printable size is asked for.
 */
#include "TBandReport.h"

#include "ReportUnits.h"

#include <QRegularExpression>
#include <algorithm>

// The fields are listed by hand, so a field added to the band must be added here too or copies
// lose it. The objects are cloned one by one because the vector owns them.
TReportBand::TReportBand(const TReportBand &other)
    : kind(other.kind), name(other.name), top(other.top), height(other.height), stretched(other.stretched),
      visible(other.visible), condition(other.condition), footer(other.footer), dataSet(other.dataSet), startNewPage(other.startNewPage),
      onBeforePrint(other.onBeforePrint)
{
    for (const auto &o : other.objects)
        objects.push_back(o->clone());
}

QString TReportBand::kindName(TBandKind kind)
{
    switch (kind) {
    case TBandKind::ReportTitle: return QStringLiteral("ReportTitle");
    case TBandKind::PageHeader: return QStringLiteral("PageHeader");
    case TBandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case TBandKind::GroupHeader: return QStringLiteral("GroupHeader");
    case TBandKind::MasterData: return QStringLiteral("MasterData");
    case TBandKind::GroupFooter: return QStringLiteral("GroupFooter");
    case TBandKind::ReportSummary: return QStringLiteral("ReportSummary");
    case TBandKind::PageFooter: return QStringLiteral("PageFooter");
    }
    // Reached only by a value outside the kinds above; the result is a null string.
    return {};
}

bool TReportBand::kindOfName(const QString &name, TBandKind &kind)
{
    // This list must keep step with the cases of kindName: a kind named there but left out here
    // could not be found again by its name. On false, kind is unchanged.
    for (TBandKind k : {TBandKind::ReportTitle, TBandKind::PageHeader, TBandKind::ColumnHeader, TBandKind::GroupHeader,
                        TBandKind::MasterData, TBandKind::GroupFooter, TBandKind::ReportSummary,
                        TBandKind::PageFooter})
        if (kindName(k).compare(name, Qt::CaseInsensitive) == 0) {
            kind = k;
            return true;
        }
    return false;
}

TReportObject *TReportBand::findObject(const QString &objectName) const
{
    for (const auto &o : objects)
        if (o->name.compare(objectName, Qt::CaseInsensitive) == 0)
            return o.get();
    return nullptr;
}

TReportPage::TReportPage(const TReportPage &other)
    : name(other.name), paperSize(other.paperSize), paperWidth(other.paperWidth), paperHeight(other.paperHeight),
      portrait(other.portrait), leftMargin(other.leftMargin), topMargin(other.topMargin),
      rightMargin(other.rightMargin), bottomMargin(other.bottomMargin), columns(other.columns)
{
    for (const auto &b : other.bands)
        bands.push_back(std::make_unique<TReportBand>(*b));
}

void TReportPage::setPaperSize(int code)
{
    QSizeF size;
    // An unknown code leaves the page wholly as it was, so code and measures never disagree
    // through this call.
    if (!ReportUnits::paperSizeOfCode(code, size))
        return;
    paperSize = code;
    paperWidth = size.width();
    paperHeight = size.height();
}

double TReportPage::printableWidth() const
{
    // A sheet 210 mm wide with side margins of 10 mm leaves 190 mm, about 718.1 units.
    return ReportUnits::fromMm(sheetWidthMm() - leftMargin - rightMargin);
}

double TReportPage::printableHeight() const
{
    return ReportUnits::fromMm(sheetHeightMm() - topMargin - bottomMargin);
}

TReportBand &TReportPage::addBand(TBandKind kind, const QString &bandName)
{
    auto band = std::make_unique<TReportBand>();
    band->kind = kind;
    band->name = bandName;
    // The lowest edge is sought over all bands, since the last one added need not be the lowest.
    // Bands at 0 with height 20 and at 21 with height 30 give 51, so the new band starts at 52.
    double bottom = 0;
    for (const auto &b : bands)
        bottom = std::max(bottom, b->top + b->height);
    band->top = bands.empty() ? 0 : bottom + 1;
    bands.push_back(std::move(band));
    return *bands.back();
}

TReportBand *TReportPage::findBand(const QString &bandName) const
{
    for (const auto &b : bands)
        if (b->name.compare(bandName, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

std::vector<TReportBand *> TReportPage::bandsInOrder() const
{
    std::vector<TReportBand *> result;
    for (const auto &b : bands)
        result.push_back(b.get());
    // A stable sort keeps bands with the same top in the order they are stored. Only the list of
    // pointers is sorted, not the page's own bands.
    std::stable_sort(result.begin(), result.end(), [](TReportBand *a, TReportBand *b) { return a->top < b->top; });
    return result;
}

TBandReport::TBandReport() : scriptText(emptyScript()) {}

TBandReport::TBandReport(const TBandReport &other)
    : name(other.name), scriptText(other.scriptText), scriptLanguage(other.scriptLanguage),
      createDate(other.createDate), lastChangeDate(other.lastChangeDate), variables(other.variables),
      queries(other.queries)
{
    for (const auto &p : other.pages)
        pages.push_back(std::make_unique<TReportPage>(*p));
}

QString TBandReport::emptyScript()
{
    return QStringLiteral("begin\r\n\r\nend.");
}

void TBandReport::setVariable(const QString &varName, const QString &value)
{
    // An existing variable keeps its place and the spelling of its name; only the value changes.
    for (TReportVariable &v : variables)
        if (v.name.compare(varName, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    variables.push_back({varName, value});
}

// The pointer leads into the list itself, so don't hold it while variables are added.
const TReportVariable *TBandReport::findVariable(const QString &varName) const
{
    for (const TReportVariable &v : variables)
        if (v.name.compare(varName, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

TReportPage &TBandReport::addPage()
{
    pages.push_back(std::make_unique<TReportPage>());
    pages.back()->name = uniqueName(QStringLiteral("Page"));
    return *pages.back();
}

TReportObject *TBandReport::findObject(const QString &objectName) const
{
    for (const auto &p : pages)
        for (const auto &b : p->bands)
            if (TReportObject *o = b->findObject(objectName))
                return o;
    return nullptr;
}

TReportBand *TBandReport::findBand(const QString &bandName) const
{
    for (const auto &p : pages)
        if (TReportBand *b = p->findBand(bandName))
            return b;
    return nullptr;
}

// Objects, bands and pages share one set of names here; variables are not looked at. Counting
// starts at 1 each time, so gaps are filled: with Page1 and page3 taken, "Page" gives Page2.
QString TBandReport::uniqueName(const QString &prefix) const
{
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        bool taken = findObject(candidate) || findBand(candidate);
        for (const auto &p : pages)
            taken = taken || p->name.compare(candidate, Qt::CaseInsensitive) == 0;
        if (!taken)
            return candidate;
    }
}

bool TBandReport::hasScript() const
{
    // White space includes line breaks, so the text from emptyScript counts as no script, as does
    // a blank one. A comment between begin and end already makes it a script.
    static const QRegularExpression emptyProgram(QStringLiteral("^\\s*begin\\s*end\\s*\\.\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    return !scriptText.trimmed().isEmpty() && !emptyProgram.match(scriptText).hasMatch();
}
