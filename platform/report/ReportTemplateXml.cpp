/*
 * Turns a report template from XML into a TBandReport and back, and walks or rewrites the
 * attributes of such XML without building a report. Loading goes forward once: each level takes
 * its attributes from the current start tag, then its children, and consumes its end tag before
 * the level above goes on. Saving mirrors that structure and leaves out many attributes that equal
 * a default, so element names and defaults must change in Reader and Writer together. Faults found
 * while reading raise EReportTemplateError with the line. The attribute walk checks the XML only,
 * not the template's rules.
 */
#include "ReportTemplateXml.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

QString trTemplateXml(const char *text)
{
    return QCoreApplication::translate("ReportTemplateXml", text);
}

// The range number() allows on both sides of zero when the caller gives none, and the upper bound
// of a band's Top and Height.
constexpr double kMaxCoordinate = 100000;

// One run() per instance, since the stream cannot go back. A method that reads an element starts
// on its start tag and must leave the stream on its end tag, either by calling nextStart() until
// it is false or by skipCurrentElement(). If a child's end were left unread, the parent's next
// nextStart() would take it for its own end and drop the remaining siblings.
class Reader {
public:
    // White space alone counts as empty, so run() can say so in its own words instead of passing
    // on the parser's message about a premature end.
    explicit Reader(const QByteArray &xml) : m_xml(xml), m_empty(xml.trimmed().isEmpty()) {}

    // The attributes of Report are taken before the first child is read, because attributes()
    // speaks of the current start tag only. The children may come in any order, and repeated
    // Variables or Queries elements append to the same lists.
    std::unique_ptr<TBandReport> run()
    {
        if (m_empty || !nextStart())
            fail(trTemplateXml("Šablona sestavy je prázdná."));
        if (m_xml.name() != QLatin1String("Report"))
            fail(trTemplateXml("Kořenový prvek šablony sestavy musí být Report."));
        auto report = std::make_unique<TBandReport>();
        report->name = text(QStringLiteral("Name"));
        // The fallback applies to a missing attribute only. An attribute that is present but empty
        // gives an empty script.
        report->scriptText = text(QStringLiteral("ScriptText.Text"), TBandReport::emptyScript());
        report->scriptLanguage = text(QStringLiteral("ScriptLanguage"), report->scriptLanguage);
        report->createDate = number(QStringLiteral("CreateDate"), 0, -1e6, 1e7);
        report->lastChangeDate = number(QStringLiteral("LastChange"), 0, -1e6, 1e7);
        while (nextStart()) {
            // The name is a view into the parser's buffer and holds only until the next token is
            // read; each branch compares it before reading on.
            const QStringView n = m_xml.name();
            if (n == QLatin1String("Variables")) {
                while (nextStart()) {
                    expect(QStringLiteral("Variable"));
                    report->variables.push_back({text(QStringLiteral("Name")), text(QStringLiteral("Value"))});
                    // Moves to the end of this Variable so that the next nextStart() finds its
                    // sibling.
                    m_xml.skipCurrentElement();
                }
            } else if (n == QLatin1String("Queries")) {
                while (nextStart()) {
                    expect(QStringLiteral("Query"));
                    report->queries.push_back({text(QStringLiteral("Name")), text(QStringLiteral("SQL.Text"))});
                    m_xml.skipCurrentElement();
                }
            } else if (n == QLatin1String("Page")) {
                report->pages.push_back(page());
            } else {
                // Stops the load instead of passing over the element: a report read without it
                // would lose that content when saved.
                unknown();
            }
        }
        // The loop above stops at the end tag of Report; the rest of the document is still unread
        // and unchecked.
        finish();
        return report;
    }

private:
    // The message goes in last, so a percent sign in it, say from a quoted attribute value, is not
    // taken for a placeholder. Being noreturn lets flag(), color() and choice() end in a call of
    // it.
    [[noreturn]] void fail(const QString &message) const
    {
        throw EReportTemplateError(trTemplateXml("Chyba v šabloně sestavy na řádku %1: %2").arg(m_xml.lineNumber()).arg(message));
    }

    // Names the element the stream stands on, so it must be called before anything further is
    // read.
    [[noreturn]] void unknown() const
    {
        fail(trTemplateXml("prvek \"%1\" tento program nečte.").arg(m_xml.name().toString()));
    }

    void checkError() const
    {
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    // The next child element of the current one; false at its end.
    bool nextStart()
    {
        // Text, comments and processing instructions are passed over by the default case. An end
        // tag is consumed when false is returned, so a caller must not skip the element again
        // after its loop.
        for (;;) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            switch (t) {
            case QXmlStreamReader::StartElement: return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument: return false;
            case QXmlStreamReader::DTD: fail(trTemplateXml("šablona nesmí obsahovat DTD."));
            // The predefined entities such as &amp; are resolved by the parser and do not arrive
            // here; this token stands for an entity that nothing has declared.
            case QXmlStreamReader::EntityReference: fail(trTemplateXml("šablona nesmí obsahovat entity."));
            // An invalid token comes with a parser error, which checkError() raises with its line.
            case QXmlStreamReader::Invalid: checkError(); return false;
            default: break;
            }
        }
    }

    // Reads on to the end of the document, so that broken or surplus content after the root fails
    // the load too. atEnd() is also true after a parser error, so the loop stops there and
    // checkError() reports it.
    void finish()
    {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t == QXmlStreamReader::DTD)
                fail(trTemplateXml("šablona nesmí obsahovat DTD."));
            if (t == QXmlStreamReader::StartElement)
                fail(trTemplateXml("za kořenovým prvkem následuje další."));
        }
        checkError();
    }

    // For places where just one kind of child is allowed. It reads nothing, so the attributes of
    // the element stay available.
    void expect(const QString &name) const
    {
        if (m_xml.name() != name)
            unknown();
    }

    // Tells a missing attribute from an empty one: only the missing one gives the fallback.
    // flag(), color() and choice() build on this without a fallback and therefore treat both
    // alike.
    QString text(const QString &name, const QString &fallback = QString()) const
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        return a.hasAttribute(name) ? a.value(name).toString() : fallback;
    }

    // Both bounds are allowed values. The fallback is returned unchecked, and an attribute that is
    // present but empty fails, since it is no number.
    double number(const QString &name, double fallback, double low = -kMaxCoordinate,
                  double high = kMaxCoordinate) const
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        if (!a.hasAttribute(name))
            return fallback;
        bool ok = false;
        const double v = a.value(name).toDouble(&ok);
        // The parser accepts "nan" and "inf". NaN is neither below low nor above high, so the
        // range test alone would let it through.
        if (!ok || !std::isfinite(v) || v < low || v > high)
            fail(trTemplateXml("hodnota %1=\"%2\" není platná.").arg(name, a.value(name).toString()));
        return v;
    }

    // Accepts a fraction and rounds it to the nearest whole number: "2.6" becomes 3. The range is
    // checked before rounding; with whole bounds the result cannot leave it.
    int integer(const QString &name, int fallback, int low, int high) const
    {
        return int(std::lround(number(name, fallback, low, high)));
    }

    // Writer stores 1 and 0; true and false in any letter case are read as well. Any other text
    // fails rather than counting as false.
    bool flag(const QString &name, bool fallback) const
    {
        const QString v = text(name);
        if (v.isEmpty())
            return fallback;
        if (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (v == QLatin1String("0") || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        fail(trTemplateXml("hodnota %1=\"%2\" není platná.").arg(name, v));
    }

    // "none" gives an invalid QColor, which means no colour. It differs from a missing attribute,
    // which gives the fallback: Frame.Color="none" has no colour, while a frame without the
    // attribute is black.
    QColor color(const QString &name, const QColor &fallback) const
    {
        const QString v = text(name);
        if (v.isEmpty())
            return fallback;
        if (v == QLatin1String("none"))
            return QColor();
        const QColor c = QColor::fromString(v);
        // QColor would also accept names such as "red"; the test for "#" limits the attribute to
        // the numeric form that Writer produces.
        if (!v.startsWith(u'#') || !c.isValid())
            fail(trTemplateXml("hodnota %1=\"%2\" není platná.").arg(name, v));
        return c;
    }

    // E is deduced from the fallback alone, so it also serves for the bool behind Orientation.
    // Names match in any letter case, and an unknown name fails instead of giving the fallback.
    template <class E>
    E choice(const QString &name, E fallback, std::initializer_list<std::pair<const char *, E>> names) const
    {
        const QString v = text(name);
        if (v.isEmpty())
            return fallback;
        for (const auto &[n, e] : names)
            if (v.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return e;
        fail(trTemplateXml("hodnota %1=\"%2\" není platná.").arg(name, v));
    }

    // Fields whose fallback is the new page's own value keep the default of TReportPage when the
    // attribute is missing. The attributes are read before the bands, as the first nextStart()
    // leaves the Page tag behind.
    std::unique_ptr<TReportPage> page()
    {
        auto p = std::make_unique<TReportPage>();
        p->name = text(QStringLiteral("Name"), p->name);
        p->paperSize = integer(QStringLiteral("PaperSize"), p->paperSize, 0, 10000);
        p->paperWidth = number(QStringLiteral("PaperWidth"), p->paperWidth, 1, 10000);
        p->paperHeight = number(QStringLiteral("PaperHeight"), p->paperHeight, 1, 10000);
        p->portrait = choice(QStringLiteral("Orientation"), true, {{"Portrait", true}, {"Landscape", false}});
        p->leftMargin = number(QStringLiteral("LeftMargin"), p->leftMargin, 0, 5000);
        p->topMargin = number(QStringLiteral("TopMargin"), p->topMargin, 0, 5000);
        p->rightMargin = number(QStringLiteral("RightMargin"), p->rightMargin, 0, 5000);
        p->bottomMargin = number(QStringLiteral("BottomMargin"), p->bottomMargin, 0, 5000);
        p->columns = integer(QStringLiteral("Columns"), 1, 1, 100);
        // Runs only when paper, orientation and margins are all set, since it compares them.
        // Margins that just fill the sheet fail too: 105 and 105 on a sheet 210 wide leave no room
        // to print.
        if (p->leftMargin + p->rightMargin >= p->sheetWidthMm() || p->topMargin + p->bottomMargin >= p->sheetHeightMm())
            fail(trTemplateXml("okraje stránky %1 jsou větší než papír.").arg(p->name));
        while (nextStart()) {
            expect(QStringLiteral("Band"));
            p->bands.push_back(band());
        }
        return p;
    }

    // The loop over the objects ends by consuming the end tag of Band, so nothing is skipped
    // afterwards.
    std::unique_ptr<TReportBand> band()
    {
        auto b = std::make_unique<TReportBand>();
        // Kind has no default here: a name that kindOfName() does not accept stops the load, and
        // the message quotes it.
        if (!TReportBand::kindOfName(text(QStringLiteral("Kind")), b->kind))
            fail(trTemplateXml("neznámý druh bandu \"%1\".").arg(text(QStringLiteral("Kind"))));
        b->name = text(QStringLiteral("Name"));
        b->top = number(QStringLiteral("Top"), 0, 0, kMaxCoordinate);
        b->height = number(QStringLiteral("Height"), b->height, 0, kMaxCoordinate);
        b->stretched = flag(QStringLiteral("Stretched"), false);
        b->visible = flag(QStringLiteral("Visible"), true);
        b->condition = text(QStringLiteral("Condition"));
        b->footer = text(QStringLiteral("Footer"));
        b->dataSet = text(QStringLiteral("DataSet"));
        b->startNewPage = flag(QStringLiteral("StartNewPage"), false);
        b->onBeforePrint = text(QStringLiteral("OnBeforePrint"));
        while (nextStart())
            b->objects.push_back(object());
        return b;
    }

    // Reads what the object kinds share and only attributes, so the stream stays on the object's
    // start tag and the caller can go on with its own attributes.
    void common(TReportObject &o)
    {
        o.name = text(QStringLiteral("Name"));
        // Left and Top may be negative. Width and Height use the same signed range, and object()
        // looks at their sign afterwards.
        o.left = number(QStringLiteral("Left"), 0);
        o.top = number(QStringLiteral("Top"), 0);
        o.width = number(QStringLiteral("Width"), 0);
        o.height = number(QStringLiteral("Height"), 0);
        o.visible = flag(QStringLiteral("Visible"), true);
        o.fill = color(QStringLiteral("Fill"), QColor());
        o.frame.lines = integer(QStringLiteral("Frame.Lines"), 0, 0, 15);
        o.frame.width = number(QStringLiteral("Frame.Width"), 1, 0, 100);
        o.frame.color = color(QStringLiteral("Frame.Color"), Qt::black);
        o.onBeforePrint = text(QStringLiteral("OnBeforePrint"));
    }

    // Name and size fall back to what TReportFont starts with; the other attributes have their
    // defaults here, and Writer::font() must agree with them.
    TReportFont font()
    {
        TReportFont f;
        f.name = text(QStringLiteral("Font.Name"), f.name);
        f.size = number(QStringLiteral("Font.Size"), f.size, 1, 1000);
        // A sum of bits: 1 bold, 2 italic, 4 underline, 8 strike-out. A style of 5 is 4 + 1, bold
        // and underlined; 15 sets all four.
        const int style = integer(QStringLiteral("Font.Style"), 0, 0, 15);
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strikeOut = style & 8;
        f.color = color(QStringLiteral("Font.Color"), Qt::black);
        f.charset = integer(QStringLiteral("Font.Charset"), 1, 0, 255);
        return f;
    }

    // Chooses the type by the element name, which must match what TReportObject::kindName() gives
    // when saving. Each branch fills its own type and hands it over to result for the common end,
    // except the chart, which has children and returns by itself.
    std::unique_ptr<TReportObject> object()
    {
        const QStringView n = m_xml.name();
        std::unique_ptr<TReportObject> result;
        if (n == QLatin1String("Memo")) {
            auto m = std::make_unique<TReportMemo>();
            common(*m);
            m->text = text(QStringLiteral("Memo.Text"));
            m->font = font();
            m->hAlign = choice(QStringLiteral("HAlign"), THAlign::Left,
                               {{"Left", THAlign::Left}, {"Right", THAlign::Right}, {"Center", THAlign::Center},
                                {"Justify", THAlign::Justify}});
            m->vAlign = choice(QStringLiteral("VAlign"), TVAlign::Top,
                               {{"Top", TVAlign::Top}, {"Center", TVAlign::Center}, {"Bottom", TVAlign::Bottom}});
            m->wordWrap = flag(QStringLiteral("WordWrap"), true);
            m->autoWidth = flag(QStringLiteral("AutoWidth"), false);
            m->stretch = flag(QStringLiteral("Stretch"), false);
            m->underlines = flag(QStringLiteral("Underlines"), false);
            m->shrinkToFit = flag(QStringLiteral("ShrinkToFit"), false);
            m->allowExpressions = flag(QStringLiteral("AllowExpressions"), true);
            m->gapX = number(QStringLiteral("GapX"), 2, 0, 1000);
            m->gapY = number(QStringLiteral("GapY"), 1, 0, 1000);
            result = std::move(m);
        } else if (n == QLatin1String("Line")) {
            auto l = std::make_unique<TReportLine>();
            common(*l);
            l->thickness = number(QStringLiteral("Thickness"), 1, 0, 100);
            l->color = color(QStringLiteral("Color"), Qt::black);
            result = std::move(l);
        } else if (n == QLatin1String("Picture")) {
            auto p = std::make_unique<TReportPicture>();
            common(*p);
            p->source = text(QStringLiteral("Source"));
            p->keepAspectRatio = flag(QStringLiteral("KeepAspectRatio"), true);
            p->center = flag(QStringLiteral("Center"), true);
            // The picture's bytes stand in the attribute as Base64; a missing attribute gives
            // empty data.
            p->data = QByteArray::fromBase64(text(QStringLiteral("Picture.Data")).toLatin1());
            result = std::move(p);
        } else if (n == QLatin1String("Chart")) {
            auto c = std::make_unique<TReportChart>();
            common(*c);
            c->title = text(QStringLiteral("Title"));
            c->showLegend = flag(QStringLiteral("ShowLegend"), true);
            // The title and legend are read above this loop, because the first nextStart()
            // replaces the attributes of Chart.
            while (nextStart()) {
                expect(QStringLiteral("Series"));
                auto s = std::make_shared<TReportChartSeries>();
                s->kind = choice(QStringLiteral("Kind"), TReportChartSeries::Bar,
                                 {{"Bar", TReportChartSeries::Bar}, {"Line", TReportChartSeries::Line},
                                  {"Pie", TReportChartSeries::Pie}});
                s->title = text(QStringLiteral("Title"));
                s->dataSet = text(QStringLiteral("DataSet"));
                s->labelExpression = text(QStringLiteral("LabelExpression"));
                s->valueExpression = text(QStringLiteral("ValueExpression"));
                s->color = color(QStringLiteral("Color"), QColor());
                // A series tied to a data set needs an expression for its values. One without a
                // data set may leave it out, as a script can fill it through Add.
                if (!s->dataSet.isEmpty() && s->valueExpression.trimmed().isEmpty())
                    fail(trTemplateXml("řada grafu %1 nemá výraz hodnoty.").arg(c->name));
                c->series.push_back(std::move(s));
                m_xml.skipCurrentElement();
            }
            // The loop has already consumed the end tag of Chart. Going on to skipCurrentElement()
            // below would swallow the rest of the band.
            return c;
        } else if (n == QLatin1String("Barcode")) {
            auto b = std::make_unique<TReportBarcode>();
            common(*b);
            b->symbology = text(QStringLiteral("Symbology"), b->symbology);
            b->text = text(QStringLiteral("Text"));
            b->showText = flag(QStringLiteral("ShowText"), true);
            b->color = color(QStringLiteral("Color"), Qt::black);
            result = std::move(b);
        } else if (n == QLatin1String("CheckBox")) {
            auto c = std::make_unique<TReportCheckBox>();
            common(*c);
            c->expression = text(QStringLiteral("Expression"));
            c->cross = flag(QStringLiteral("Cross"), false);
            c->color = color(QStringLiteral("Color"), Qt::black);
            result = std::move(c);
        } else if (n == QLatin1String("RichText")) {
            auto r = std::make_unique<TReportRichText>();
            common(*r);
            r->text = text(QStringLiteral("Text"));
            r->stretch = flag(QStringLiteral("Stretch"), false);
            result = std::move(r);
        } else {
            unknown();
        }
        // number() accepted these sizes down to -100000, so the sign is tested here, where the
        // object's name is known for the message.
        if (result->width < 0 || result->height < 0)
            fail(trTemplateXml("objekt %1 má zápornou velikost.").arg(result->name));
        // The object kinds that arrive here have no children to read; this moves the stream to the
        // object's end tag for the loop in band().
        m_xml.skipCurrentElement();
        return result;
    }

    QXmlStreamReader m_xml;
    bool m_empty;
};

// Twelve significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3, and 210 stays 210
// without decimals. The text always has a decimal point, whatever the locale, as number() expects.
QString num(double v)
{
    return QString::number(v, 'g', 12);
}

// The counterpart of Reader::color(): without the word "none", an absent colour could not be
// stored where the default is black.
QString colorText(const QColor &c)
{
    return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("none");
}

// Writes into the caller's byte array, which must outlive it. Attributes belong to the tag opened
// last, so each method writes them all before the first child element.
class Writer {
public:
    explicit Writer(QByteArray *out) : m_xml(out) { m_xml.setAutoFormatting(true); }

    void run(const TBandReport &r)
    {
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("Report"));
        m_xml.writeAttribute(QStringLiteral("Name"), r.name);
        m_xml.writeAttribute(QStringLiteral("ScriptLanguage"), r.scriptLanguage);
        // Written even when empty: without the attribute, the reader would put
        // TBandReport::emptyScript() in its place. Line breaks are stored as character references,
        // since a parser turns plain ones in an attribute into spaces.
        m_xml.writeAttribute(QStringLiteral("ScriptText.Text"), r.scriptText);
        m_xml.writeAttribute(QStringLiteral("CreateDate"), num(r.createDate));
        m_xml.writeAttribute(QStringLiteral("LastChange"), num(r.lastChangeDate));
        if (!r.variables.empty()) {
            m_xml.writeStartElement(QStringLiteral("Variables"));
            for (const TReportVariable &v : r.variables) {
                // An empty element takes the attributes that follow and closes by itself. A
                // writeEndElement() for it would close Variables instead.
                m_xml.writeEmptyElement(QStringLiteral("Variable"));
                m_xml.writeAttribute(QStringLiteral("Name"), v.name);
                m_xml.writeAttribute(QStringLiteral("Value"), v.value);
            }
            m_xml.writeEndElement();
        }
        if (!r.queries.empty()) {
            m_xml.writeStartElement(QStringLiteral("Queries"));
            for (const TReportQuery &q : r.queries) {
                m_xml.writeEmptyElement(QStringLiteral("Query"));
                m_xml.writeAttribute(QStringLiteral("Name"), q.name);
                m_xml.writeAttribute(QStringLiteral("SQL.Text"), q.sql);
            }
            m_xml.writeEndElement();
        }
        for (const auto &p : r.pages)
            page(*p);
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

private:
    // Leaves out a value equal to the fallback, which has to be the one Reader uses for the same
    // attribute. If GapX were left out at 2 here but read with a default of 3, each saved gap of 2
    // would come back as 3. For strings, null and empty are equal, so both are left out and read
    // back as empty.
    void attr(const char *name, const QString &value, const QString &fallback = QString())
    {
        if (value != fallback)
            m_xml.writeAttribute(QLatin1String(name), value);
    }
    // Whole numbers are cast to double by the callers, because an int with a double fallback would
    // fit this overload and the bool one equally well.
    void attr(const char *name, double value, double fallback)
    {
        if (value != fallback)
            m_xml.writeAttribute(QLatin1String(name), num(value));
    }
    // Writes the digits that flag() reads. Since only a value unlike the fallback is stored, a
    // flag that defaults to true appears in the file just as "0".
    void attr(const char *name, bool value, bool fallback)
    {
        if (value != fallback)
            m_xml.writeAttribute(QLatin1String(name), value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // An invalid colour differs from black, so a missing line colour is written as "none" and
    // survives the round trip.
    void attr(const char *name, const QColor &value, const QColor &fallback)
    {
        if (value != fallback)
            m_xml.writeAttribute(QLatin1String(name), colorText(value));
    }

    // Paper and margins are always written, because their defaults belong to TReportPage and are
    // not repeated here. Columns has a fixed default of 1 in the reader and can be left out.
    void page(const TReportPage &p)
    {
        m_xml.writeStartElement(QStringLiteral("Page"));
        m_xml.writeAttribute(QStringLiteral("Name"), p.name);
        m_xml.writeAttribute(QStringLiteral("PaperSize"), QString::number(p.paperSize));
        m_xml.writeAttribute(QStringLiteral("PaperWidth"), num(p.paperWidth));
        m_xml.writeAttribute(QStringLiteral("PaperHeight"), num(p.paperHeight));
        m_xml.writeAttribute(QStringLiteral("Orientation"), p.portrait ? QStringLiteral("Portrait")
                                                                        : QStringLiteral("Landscape"));
        m_xml.writeAttribute(QStringLiteral("LeftMargin"), num(p.leftMargin));
        m_xml.writeAttribute(QStringLiteral("TopMargin"), num(p.topMargin));
        m_xml.writeAttribute(QStringLiteral("RightMargin"), num(p.rightMargin));
        m_xml.writeAttribute(QStringLiteral("BottomMargin"), num(p.bottomMargin));
        attr("Columns", double(p.columns), 1.0);
        for (const auto &b : p.bands)
            band(*b);
        m_xml.writeEndElement();
    }

    // Height is written even at its default for the same reason: the reader falls back to the
    // value a new TReportBand has.
    void band(const TReportBand &b)
    {
        m_xml.writeStartElement(QStringLiteral("Band"));
        m_xml.writeAttribute(QStringLiteral("Kind"), TReportBand::kindName(b.kind));
        m_xml.writeAttribute(QStringLiteral("Name"), b.name);
        m_xml.writeAttribute(QStringLiteral("Top"), num(b.top));
        m_xml.writeAttribute(QStringLiteral("Height"), num(b.height));
        attr("Stretched", b.stretched, false);
        attr("Visible", b.visible, true);
        attr("Condition", b.condition);
        attr("Footer", b.footer);
        attr("DataSet", b.dataSet);
        attr("StartNewPage", b.startNewPage, false);
        attr("OnBeforePrint", b.onBeforePrint);
        for (const auto &o : b.objects)
            object(*o);
        m_xml.writeEndElement();
    }

    // Must run right after the object's start tag is opened and before a chart writes its series.
    void common(const TReportObject &o)
    {
        m_xml.writeAttribute(QStringLiteral("Name"), o.name);
        m_xml.writeAttribute(QStringLiteral("Left"), num(o.left));
        m_xml.writeAttribute(QStringLiteral("Top"), num(o.top));
        m_xml.writeAttribute(QStringLiteral("Width"), num(o.width));
        m_xml.writeAttribute(QStringLiteral("Height"), num(o.height));
        attr("Visible", o.visible, true);
        attr("Fill", o.fill, QColor());
        attr("Frame.Lines", double(o.frame.lines), 0.0);
        attr("Frame.Width", o.frame.width, 1.0);
        attr("Frame.Color", o.frame.color, QColor(Qt::black));
        attr("OnBeforePrint", o.onBeforePrint);
    }

    // Name and size are always written, so a saved template does not depend on the defaults of
    // TReportFont.
    void font(const TReportFont &f)
    {
        m_xml.writeAttribute(QStringLiteral("Font.Name"), f.name);
        m_xml.writeAttribute(QStringLiteral("Font.Size"), num(f.size));
        // Packs the style bits that Reader::font() takes apart. Shifts bind tighter than the
        // bitwise or: bold and underline give 1 | 1 << 2, which is 5.
        attr("Font.Style", double(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2 | int(f.strikeOut) << 3),
             0.0);
        attr("Font.Color", f.color, QColor(Qt::black));
        attr("Font.Charset", double(f.charset), 1.0);
    }

    // These words must be among those choice() accepts for HAlign in Reader::object().
    static QString alignName(THAlign a)
    {
        switch (a) {
        case THAlign::Left: return QStringLiteral("Left");
        case THAlign::Right: return QStringLiteral("Right");
        case THAlign::Center: return QStringLiteral("Center");
        case THAlign::Justify: return QStringLiteral("Justify");
        }
        return {};
    }

    // The casts rely on kind() telling the object's real type. A new kind needs a case here and a
    // branch in Reader::object(), with the same defaults on both sides.
    void object(const TReportObject &o)
    {
        m_xml.writeStartElement(TReportObject::kindName(o.kind()));
        common(o);
        switch (o.kind()) {
        case TReportObjectKind::Memo: {
            const auto &m = static_cast<const TReportMemo &>(o);
            m_xml.writeAttribute(QStringLiteral("Memo.Text"), m.text);
            font(m.font);
            attr("HAlign", alignName(m.hAlign), QStringLiteral("Left"));
            // Whatever is neither Top nor Center is written as Bottom.
            attr("VAlign",
                 m.vAlign == TVAlign::Top ? QStringLiteral("Top")
                                          : m.vAlign == TVAlign::Center ? QStringLiteral("Center")
                                                                        : QStringLiteral("Bottom"),
                 QStringLiteral("Top"));
            attr("WordWrap", m.wordWrap, true);
            attr("AutoWidth", m.autoWidth, false);
            attr("Stretch", m.stretch, false);
            attr("Underlines", m.underlines, false);
            attr("ShrinkToFit", m.shrinkToFit, false);
            attr("AllowExpressions", m.allowExpressions, true);
            attr("GapX", m.gapX, 2.0);
            attr("GapY", m.gapY, 1.0);
            break;
        }
        case TReportObjectKind::Line: {
            const auto &l = static_cast<const TReportLine &>(o);
            attr("Thickness", l.thickness, 1.0);
            attr("Color", l.color, QColor(Qt::black));
            break;
        }
        case TReportObjectKind::Picture: {
            const auto &p = static_cast<const TReportPicture &>(o);
            attr("Source", p.source);
            attr("KeepAspectRatio", p.keepAspectRatio, true);
            attr("Center", p.center, true);
            // Base64 keeps any bytes within plain characters; a picture without data gets no
            // attribute.
            attr("Picture.Data", QString::fromLatin1(p.data.toBase64()));
            break;
        }
        case TReportObjectKind::Chart: {
            const auto &c = static_cast<const TReportChart &>(o);
            attr("Title", c.title);
            attr("ShowLegend", c.showLegend, true);
            // Only the definition of a series is stored. The points held in its values and labels,
            // such as those a script added, are not written.
            for (const auto &s : c.series) {
                m_xml.writeEmptyElement(QStringLiteral("Series"));
                m_xml.writeAttribute(QStringLiteral("Kind"), s->kind == TReportChartSeries::Bar
                                                                 ? QStringLiteral("Bar")
                                                                 : s->kind == TReportChartSeries::Line
                                                                       ? QStringLiteral("Line")
                                                                       : QStringLiteral("Pie"));
                attr("Title", s->title);
                attr("DataSet", s->dataSet);
                attr("LabelExpression", s->labelExpression);
                attr("ValueExpression", s->valueExpression);
                attr("Color", s->color, QColor());
            }
            break;
        }
        case TReportObjectKind::Barcode: {
            const auto &b = static_cast<const TReportBarcode &>(o);
            m_xml.writeAttribute(QStringLiteral("Symbology"), b.symbology);
            m_xml.writeAttribute(QStringLiteral("Text"), b.text);
            attr("ShowText", b.showText, true);
            attr("Color", b.color, QColor(Qt::black));
            break;
        }
        case TReportObjectKind::CheckBox: {
            const auto &c = static_cast<const TReportCheckBox &>(o);
            attr("Expression", c.expression);
            attr("Cross", c.cross, false);
            attr("Color", c.color, QColor(Qt::black));
            break;
        }
        case TReportObjectKind::RichText: {
            const auto &r = static_cast<const TReportRichText &>(o);
            m_xml.writeAttribute(QStringLiteral("Text"), r.text);
            attr("Stretch", r.stretch, false);
            break;
        }
        }
        // Closes the object itself: the Series elements of a chart are empty elements and have
        // closed on their own.
        m_xml.writeEndElement();
    }

    QXmlStreamWriter m_xml;
};

// Gives walk(), which works without a Reader, the same message form and line number as
// Reader::fail().
[[noreturn]] void xmlFail(const QXmlStreamReader &xml, const QString &message)
{
    throw EReportTemplateError(
        QCoreApplication::translate("ReportTemplateXml", "Chyba v šabloně sestavy na řádku %1: %2")
            .arg(xml.lineNumber())
            .arg(message));
}

// Every token of the document through the callback; DTDs refused.
template <class F>
void walk(const QByteArray &xml, F onToken)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::DTD)
            xmlFail(reader, QCoreApplication::translate("ReportTemplateXml", "šablona nesmí obsahovat DTD."));
        if (t == QXmlStreamReader::EntityReference)
            xmlFail(reader, QCoreApplication::translate("ReportTemplateXml", "šablona nesmí obsahovat entity."));
        // After an invalid token atEnd() is true, so the loop ends without passing it on and the
        // error is raised below. The callback may have seen many tokens by then.
        if (t != QXmlStreamReader::Invalid)
            onToken(reader);
    }
    if (reader.hasError())
        xmlFail(reader, reader.errorString());
}

} // namespace

namespace ReportTemplateXml {

// The caller owns the result. A failure raises EReportTemplateError, so a partly read report is
// never returned.
std::unique_ptr<TBandReport> read(const QByteArray &xml)
{
    return Reader(xml).run();
}

// Does no checking of its own: the ranges that read() enforces are not tested when saving.
QByteArray write(const TBandReport &report)
{
    QByteArray out;
    Writer(&out).run(report);
    return out;
}

// Calls the visitor for each attribute in document order. A fault further on in the XML raises
// only when it is reached, after the visitor has already seen the elements before it.
void visitAttributes(const QByteArray &xml, const AttributeVisitor &visit)
{
    walk(xml, [&](QXmlStreamReader &reader) {
        if (reader.tokenType() != QXmlStreamReader::StartElement)
            return;
        const QString element = reader.name().toString();
        for (const QXmlStreamAttribute &a : reader.attributes())
            visit(element, a.qualifiedName().toString(), a.value().toString());
    });
}

// Keeps every attribute and its place and replaces only the value; an empty answer leaves an empty
// attribute, not a missing one. If the XML proves faulty, the exception discards the partial
// output.
QByteArray rewriteAttributes(const QByteArray &xml, const AttributeRewriter &rewrite)
{
    QByteArray out;
    // Automatic formatting stays off, because the white space of the source comes through as
    // tokens of its own and keeps the layout.
    QXmlStreamWriter writer(&out);
    walk(xml, [&](QXmlStreamReader &reader) {
        if (reader.tokenType() == QXmlStreamReader::StartElement) {
            // Start tags are built by hand, since writeCurrentToken() would copy their attributes
            // with the old values.
            writer.writeStartElement(reader.qualifiedName().toString());
            const QString element = reader.name().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                writer.writeAttribute(a.qualifiedName().toString(),
                                      rewrite(element, a.qualifiedName().toString(), a.value().toString()));
        } else {
            // End tags pass through here and close the elements opened by hand above; text,
            // comments and the document's start and end are copied as they are.
            writer.writeCurrentToken(reader);
        }
    });
    return out;
}

} // namespace ReportTemplateXml
