/*
 * Describes the report's C++ objects to the script engine: which properties and methods a script
 * sees and how each reads or changes the live object behind it. Registration runs once into the
 * global script unit and leaves the resulting classes in a table shared by the lookups below it.
 * Each lookup triggers the registration first, so callers need no set-up order. Series are held
 * through shared pointers, so a script and a chart can work on the same one.
 */
#include "ReportScriptBinding.h"

#include "TBandReport.h"
#include "TScriptClass.h"
#include "TScriptUnit.h"

#include <mutex>

namespace {

// The three handles add no members. They give each series kind a C++ type of its own to register,
// while the kind itself is set in the script constructor.
struct BarSeriesHandle : TReportChartSeriesHandle {};
struct LineSeriesHandle : TReportChartSeriesHandle {};
struct PieSeriesHandle : TReportChartSeriesHandle {};

// Filled by registerAll() and read by classOf() and bandClass() after registerClasses(). The
// pointers are the addresses of what addClass() returned and are not owned here.
struct Classes {
    const TScriptClass *memo = nullptr, *line = nullptr, *picture = nullptr, *chart = nullptr,
                       *barcode = nullptr, *checkBox = nullptr, *richText = nullptr, *band = nullptr;
};
Classes g_classes;

// Registers what the report objects have in common. It is applied to TReportComponent only; the
// other object classes name that class as their parent and do not list these properties again.
template <class T>
void addGeometry(TScriptClass &c)
{
    // Name has a getter and no setter: a script can read it but not assign it.
    c.property<T>(QStringLiteral("Name"), QStringLiteral("String"), [](T &o) { return o.name; });
    c.property<T>(QStringLiteral("Left"), QStringLiteral("Extended"), [](T &o) { return o.left; },
                  [](T &o, const TScriptValue &v) { o.left = v.toDouble(); });
    c.property<T>(QStringLiteral("Top"), QStringLiteral("Extended"), [](T &o) { return o.top; },
                  [](T &o, const TScriptValue &v) { o.top = v.toDouble(); });
    c.property<T>(QStringLiteral("Width"), QStringLiteral("Extended"), [](T &o) { return o.width; },
                  [](T &o, const TScriptValue &v) { o.width = v.toDouble(); });
    c.property<T>(QStringLiteral("Height"), QStringLiteral("Extended"), [](T &o) { return o.height; },
                  [](T &o, const TScriptValue &v) { o.height = v.toDouble(); });
    c.property<T>(QStringLiteral("Visible"), QStringLiteral("Boolean"), [](T &o) { return o.visible; },
                  [](T &o, const TScriptValue &v) { o.visible = v.toBoolean(); });
}

// Registers one series kind under TChartSeries, with a constructor of its own so that the new
// series starts with the right kind. Title, Add, Clear and Count are registered on the parent
// alone.
template <class H>
void addSeriesClass(TScriptUnit &u, const QString &name, TReportChartSeries::Kind kind)
{
    TScriptClass &c = u.addClass<H, TReportChartSeriesHandle>(name, QStringLiteral("TChartSeries"));
    // The kind is captured by value, since the lambda is kept and called long after
    // addSeriesClass() has returned. AOwner is part of the script's signature but is not used.
    c.addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [kind](TScriptCall &) -> void * {
        auto *h = new H;
        h->series->kind = kind;
        return h;
    });
}

// A class is registered after the parent it names, so TReportComponent comes before the objects
// and TChartSeries before its kinds. The series classes alone get a constructor here. A new object
// class needs its pointer stored in g_classes and a case in classOf().
void registerAll(TScriptUnit &u)
{
    using O = TReportObject;
    TScriptClass &component = u.addClass<O>(QStringLiteral("TReportComponent"), QStringLiteral("TObject"));
    addGeometry<O>(component);

    using M = TReportMemo;
    TScriptClass &memo = u.addClass<M, O>(QStringLiteral("TReportMemo"), QStringLiteral("TReportComponent"));
    memo.property<M>(QStringLiteral("Text"), QStringLiteral("String"), [](M &m) { return m.text; },
                     [](M &m, const TScriptValue &v) { m.text = v.toString(); });
    // With this a script can switch a memo between text with expressions and plain text; the
    // setter changes the flag only and leaves Text as it is.
    memo.property<M>(QStringLiteral("AllowExpressions"), QStringLiteral("Boolean"),
                     [](M &m) { return m.allowExpressions; },
                     [](M &m, const TScriptValue &v) { m.allowExpressions = v.toBoolean(); });
    memo.property<M>(QStringLiteral("FontSize"), QStringLiteral("Extended"), [](M &m) { return m.font.size; },
                     [](M &m, const TScriptValue &v) { m.font.size = v.toDouble(); });
    memo.property<M>(QStringLiteral("FontBold"), QStringLiteral("Boolean"), [](M &m) { return m.font.bold; },
                     [](M &m, const TScriptValue &v) { m.font.bold = v.toBoolean(); });
    g_classes.memo = &memo;

    // A line adds no property of its own, so the class is stored straight away; scripts reach its
    // geometry through TReportComponent.
    g_classes.line = &u.addClass<TReportLine, O>(QStringLiteral("TReportLine"), QStringLiteral("TReportComponent"));

    using P = TReportPicture;
    TScriptClass &picture = u.addClass<P, O>(QStringLiteral("TReportPicture"), QStringLiteral("TReportComponent"));
    picture.property<P>(QStringLiteral("Source"), QStringLiteral("String"), [](P &p) { return p.source; },
                        [](P &p, const TScriptValue &v) { p.source = v.toString(); });
    g_classes.picture = &picture;

    using B = TReportBarcode;
    TScriptClass &barcode = u.addClass<B, O>(QStringLiteral("TReportBarcode"), QStringLiteral("TReportComponent"));
    barcode.property<B>(QStringLiteral("Text"), QStringLiteral("String"), [](B &b) { return b.text; },
                        [](B &b, const TScriptValue &v) { b.text = v.toString(); });
    g_classes.barcode = &barcode;

    using C = TReportCheckBox;
    TScriptClass &check = u.addClass<C, O>(QStringLiteral("TReportCheckBox"), QStringLiteral("TReportComponent"));
    check.property<C>(QStringLiteral("Expression"), QStringLiteral("String"), [](C &c) { return c.expression; },
                      [](C &c, const TScriptValue &v) { c.expression = v.toString(); });
    g_classes.checkBox = &check;

    using R = TReportRichText;
    TScriptClass &rich = u.addClass<R, O>(QStringLiteral("TReportRichText"), QStringLiteral("TReportComponent"));
    rich.property<R>(QStringLiteral("Text"), QStringLiteral("String"), [](R &r) { return r.text; },
                     [](R &r, const TScriptValue &v) { r.text = v.toString(); });
    g_classes.richText = &rich;

    using H = TReportChartSeriesHandle;
    TScriptClass &series = u.addClass<H>(QStringLiteral("TChartSeries"), QStringLiteral("TObject"));
    // A series created as plain TChartSeries keeps the kind that TReportChartSeries starts with;
    // the constructors of the derived classes overwrite it.
    series.addConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"),
                          [](TScriptCall &) -> void * { return new H; });
    // Values and labels are parallel lists: entry i of both describes one point, so each call
    // appends to both. Add(5, 'A') followed by Add(7) gives the values 5, 7 and the labels "A",
    // "".
    series.method<H>(QStringLiteral("procedure Add(const Value: Extended; const LabelText: String = '')"),
                     [](H &h, TScriptCall &c) {
                         h.series->values.push_back(c.asFloat(0));
                         h.series->labels << (c.count() > 1 ? c.asString(1) : QString());
                     });
    // Both lists are emptied together; clearing one alone would pair later values with old labels.
    series.method<H>(QStringLiteral("procedure Clear"), [](H &h, TScriptCall &) {
        h.series->values.clear();
        h.series->labels.clear();
    });
    series.method<H>(QStringLiteral("function Count: Integer"),
                     [](H &h, TScriptCall &) { return qint64(h.series->values.size()); });
    series.property<H>(QStringLiteral("Title"), QStringLiteral("String"), [](H &h) { return h.series->title; },
                       [](H &h, const TScriptValue &v) { h.series->title = v.toString(); });
    addSeriesClass<BarSeriesHandle>(u, QStringLiteral("TBarSeries"), TReportChartSeries::Bar);
    addSeriesClass<LineSeriesHandle>(u, QStringLiteral("TLineSeries"), TReportChartSeries::Line);
    addSeriesClass<PieSeriesHandle>(u, QStringLiteral("TPieSeries"), TReportChartSeries::Pie);

    using Ch = TReportChart;
    TScriptClass &chart = u.addClass<Ch, O>(QStringLiteral("TChart"), QStringLiteral("TReportComponent"));
    chart.property<Ch>(QStringLiteral("Title"), QStringLiteral("String"), [](Ch &c) { return c.title; },
                       [](Ch &c, const TScriptValue &v) { c.title = v.toString(); });
    // Counts the series read from the template together with those added through addSeries(), as
    // both stand in the same list.
    chart.method<Ch>(QStringLiteral("function SeriesCount: Integer"),
                     [](Ch &c, TScriptCall &) { return qint64(c.series.size()); });
    g_classes.chart = &chart;

    using Bd = TReportBand;
    // A band is registered directly under TObject and not as a TReportComponent, so it inherits
    // none of the geometry. Its Name, Visible and Height are declared here; Left, Top and Width
    // are not offered for bands.
    TScriptClass &band = u.addClass<Bd>(QStringLiteral("TReportBand"), QStringLiteral("TObject"));
    band.property<Bd>(QStringLiteral("Name"), QStringLiteral("String"), [](Bd &b) { return b.name; });
    band.property<Bd>(QStringLiteral("Visible"), QStringLiteral("Boolean"), [](Bd &b) { return b.visible; },
                      [](Bd &b, const TScriptValue &v) { b.visible = v.toBoolean(); });
    band.property<Bd>(QStringLiteral("Height"), QStringLiteral("Extended"), [](Bd &b) { return b.height; },
                      [](Bd &b, const TScriptValue &v) { b.height = v.toDouble(); });
    g_classes.band = &band;
}

} // namespace

namespace ReportScript {

void registerClasses()
{
    // call_once makes a second thread wait until the first has finished, so a caller that returns
    // from here finds g_classes filled.
    static std::once_flag once;
    std::call_once(once, [] { registerAll(TScriptUnit::global()); });
}

// Picks the class by the object's kind and not by its C++ type. The result is null for a kind
// value outside the listed ones.
const TScriptClass *classOf(const TReportObject &object)
{
    registerClasses();
    switch (object.kind()) {
    case TReportObjectKind::Memo: return g_classes.memo;
    case TReportObjectKind::Line: return g_classes.line;
    case TReportObjectKind::Picture: return g_classes.picture;
    case TReportObjectKind::Chart: return g_classes.chart;
    case TReportObjectKind::Barcode: return g_classes.barcode;
    case TReportObjectKind::CheckBox: return g_classes.checkBox;
    case TReportObjectKind::RichText: return g_classes.richText;
    }
    return nullptr;
}

// Bands have no TReportObjectKind, hence a lookup of their own beside classOf().
const TScriptClass *bandClass()
{
    registerClasses();
    return g_classes.band;
}

void addSeries(TReportChart &chart, const TReportChartSeriesHandle &series)
{
    // Compares the shared pointers, not the contents: two separate series with equal points are
    // both added, while the same series handed over twice is added once.
    for (const auto &s : chart.series)
        if (s == series.series)
            return;
    // The chart now shares the series with the script's handle. Points the script adds later
    // appear in the chart too, and the series lives on when the handle is gone.
    chart.series.push_back(series.series);
}

} // namespace ReportScript
