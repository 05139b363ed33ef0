// Report translations: the texts a template offers, the scanner of _
// literals, the language chosen and the template translated.
#include "ReportTemplateXml.h"
#include "ReportsTestSupport.h"
#include "TReportTranslation.h"

namespace {

// Pins down what counts as a call of _ without running a script: spaces and tabs are allowed
// around the parenthesis, and a literal counts once both its quote and the parenthesis are closed.
TEST(ReportTranslation, FindsTheLiteralsOfUnderscoreCalls)
{
    // A letter joined to the underscore makes another identifier, so my_ and _x give nothing, but
    // a digit before it or a doubled underscore still counts. A doubled quote yields one quote:
    // It''s becomes It's. A line break ends the literal, and the part before it is kept.
    const struct { const char *script; QStringList literals; } cases[] = {
        {"x := _('Ahoj');", {"Ahoj"}},
        {"x := _ ( 'a' ) + _('b');", {"a", "b"}},
        {"x := _('It''s');", {"It's"}},
        {"x := _('dvě\nřádky');", {"dvě"}},
        {"x := my_('no');", {}},
        {"x := a_('no') + _x('no');", {}},
        {"x := 1_('yes');", {"yes"}},
        {"x := _('open", {}},
        {"x := _('closed'", {}},
        {"x := _('closed');", {"closed"}},
        {"_(\t'tab');", {"tab"}},
        {"__('twice');", {"twice"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportTranslation::scanTranslationLiterals(QString::fromUtf8(c.script)), c.literals) << c.script;
}

TEST(ReportTranslation, SortsTitleDescriptionTextsAndThenExpressions)
{
    using namespace ReportTranslation;
    // Holds Alfa and alfa in this order, with the two special keys in the middle, so that none is
    // in its final place by chance.
    QStringList texts{QStringLiteral("[PAGE#]"), QStringLiteral("beta"), descriptionKey(), QStringLiteral("Alfa"),
                      titleKey(), QStringLiteral("[A]"), QStringLiteral("alfa")};
    // A stable sort keeps texts that textLess holds equal in their input order, which matters for
    // two spellings differing only in case.
    std::stable_sort(texts.begin(), texts.end(), textLess);
    EXPECT_EQ(texts, (QStringList{titleKey(), descriptionKey(), "Alfa", "alfa", "beta", "[A]", "[PAGE#]"}));
}

TEST(ReportTranslation, TranslatesTheTextsOfTheCurrentLanguage)
{
    TBandReport report;
    report.scriptText = QStringLiteral("begin Memo1.Text := _('Den'); end.");
    TReportBand &band = report.addPage().addBand(TBandKind::ReportTitle, QStringLiteral("RT"));
    for (const char *text : {"Docházka", "[PAGE#]", "Docházka", ""}) {
        auto memo = std::make_unique<TReportMemo>();
        // The name is asked for before the memo joins the band, so the memos added earlier are the
        // ones it must differ from. This gives Memo1 and Memo2, looked up below.
        memo->name = report.uniqueName(QStringLiteral("Memo"));
        memo->text = QString::fromUtf8(text);
        band.add(std::move(memo));
    }
    auto rich = std::make_unique<TReportRichText>();
    rich->name = QStringLiteral("Rich1");
    rich->text = QStringLiteral("<b>Tučně</b>");
    band.add(std::move(rich));
    const QByteArray xml = ReportTemplateXml::write(report);
    // The script's literal leads and the objects follow in band order. The repeated text is listed
    // twice and the empty memo is left out; rich text is offered with its markup.
    EXPECT_EQ(ReportTranslation::collectTexts(xml),
              (QStringList{"Den", "Docházka", "[PAGE#]", "Docházka", "<b>Tučně</b>"}));

    TGConfigurationContainer body;
    EXPECT_FALSE(ReportTranslation::loadTranslatedTemplate(body, *new QByteArray));
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), xml, true);
    TGConfigurationContainer *en = body.setUnSortedContext(QStringLiteral("Translations/EN"), true);
    en->currentSetString(QStringLiteral("docházka"), QStringLiteral("Attendance"), true); // names ignore case
    en->currentSetString(QStringLiteral("<b>Tučně</b>"), QStringLiteral("<b>Bold</b>"), true);
    // Compared as pointers: the container returned is the one inside the body, not a copy.
    EXPECT_EQ(ReportTranslation::translationsFor(body, QStringLiteral("en_GB")), en);
    EXPECT_EQ(ReportTranslation::translationsFor(body, QStringLiteral("EN")), en);
    // A language without translations gives a null pointer, as does a body without any.
    EXPECT_EQ(ReportTranslation::translationsFor(body, QStringLiteral("de")), nullptr);
    EXPECT_EQ(ReportTranslation::translationsFor(TGConfigurationContainer(), QStringLiteral("en")), nullptr);

    QByteArray translated;
    ASSERT_TRUE(ReportTranslation::loadTranslatedTemplate(body, translated, en));
    const auto result = ReportTemplateXml::read(translated);
    // The entry was stored as "docházka" and still replaces the memo's "Docházka".
    EXPECT_EQ(static_cast<const TReportMemo &>(*result->findObject(QStringLiteral("Memo1"))).text,
              QStringLiteral("Attendance"));
    // An expression without an entry keeps its source.
    EXPECT_EQ(static_cast<const TReportMemo &>(*result->findObject(QStringLiteral("Memo2"))).text,
              QStringLiteral("[PAGE#]"));
    // Rich text is matched as a whole, tags included, so its translation has to bring its own
    // tags.
    EXPECT_EQ(static_cast<const TReportRichText &>(*result->findObject(QStringLiteral("Rich1"))).text,
              QStringLiteral("<b>Bold</b>"));
    // The script comes through writing, translating and reading unchanged.
    EXPECT_EQ(result->scriptText, report.scriptText);

    // A template brought with an entity declaration is refused, not expanded.
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"),
                                QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Report Name=\"&e;\"/>"),
                                true);
    EXPECT_THROW(ReportTranslation::loadTranslatedTemplate(body, translated, en), EReportTemplateError);
}

} // namespace
