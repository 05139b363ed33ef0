/*
 * Looks up the translations kept in a report body for a user-interface language, puts them into
 * the report's template, and gathers the template's texts for translating. The source text itself
 * is the lookup key, so an entry is found only while the template still holds exactly that text.
 * loadTranslatedTemplate delivers a rewritten copy and leaves the body as it was; collectTexts
 * reads the same attributes and also the script literals, which the rewriting passes over.
 * textLess gives the gathered texts their order.
 */
#include "TReportTranslation.h"

#include "ReportTemplateXml.h"
#include "TGConfigurationContainer.h"
#include "TReportSession.h"

namespace ReportTranslation {

QString titleKey()
{
    return QString(QChar(0x0163)) + QStringLiteral("TITLE");
}

QString descriptionKey()
{
    return QString(QChar(0x0163)) + QStringLiteral("DESC");
}

QString languageCode(const QString &uiLanguage)
{
    return uiLanguage.left(2).toUpper();
}

TGConfigurationContainer *translationsFor(const TGConfigurationContainer &body, const QString &uiLanguage)
{
    const QString code = languageCode(uiLanguage);
    if (code.isEmpty())
        return nullptr;
    // An exception from the lookup counts as no translation, so the template is still delivered
    // with its source texts.
    try {
        const TGConfigurationContainer *translations = body.currentFindElement(QStringLiteral("Translations"));
        if (!translations || !translations->isContainer())
            return nullptr;
        TGConfigurationContainer *language = translations->currentFindElement(code);
        return language && language->isContainer() ? language : nullptr;
    } catch (...) {
        return nullptr;
    }
}

TGConfigurationContainer *getCurrentTranslations(const TGConfigurationContainer &body)
{
    if (!TReportSession::installed())
        return nullptr;
    return translationsFor(body, TReportSession::current().uiLanguage());
}

bool loadTranslatedTemplate(const TGConfigurationContainer &body, QByteArray &templateXml)
{
    return loadTranslatedTemplate(body, templateXml, getCurrentTranslations(body));
}

bool loadTranslatedTemplate(const TGConfigurationContainer &body, QByteArray &templateXml,
                            const TGConfigurationContainer *translations)
{
    const QByteArray stored = body.currentGetBinaryObjectDefault(QStringLiteral("ReportContents_FR3"));
    if (stored.isEmpty())
        return false;
    // Without translations the stored bytes are handed on as they are, neither parsed nor
    // rewritten here.
    if (!translations) {
        templateXml = stored;
        return true;
    }
    templateXml = ReportTemplateXml::rewriteAttributes(
        stored, [translations](const QString &, const QString &attribute, const QString &value) {
            if (value.isEmpty() || (attribute != QLatin1String("Memo.Text") && attribute != QLatin1String("Text")))
                return value;
            // A missing entry, or one that is no string, keeps the source text, so a partly
            // translated report shows both languages.
            const TGConfigurationContainer *entry = translations->currentFindElement(value);
            return entry && entry->isString() ? entry->readAsString() : value;
        });
    return true;
}

// A small state machine looks for _('...'), with blanks allowed around the parenthesis. In
// _('It''s') the underscore, the parenthesis and the first quote lead through Underscore and Open
// to Literal; the doubled quote goes to Quote and back, adding one quote, and the character after
// the last quote delivers It's.
QStringList scanTranslationLiterals(const QString &script)
{
    QStringList literals;
    enum { Idle, Ident, Underscore, Open, Literal, Quote };
    int state = Idle;
    QString literal;
    for (const QChar c : script) {
        if (state == Literal) {
            if (c == u'\n' || c == u'\r' || c == u'\'')
                state = Quote;
            else
                literal += c;
            continue;
        }
        if (state == Quote) {
            if (c == u'\'') {
                literal += u'\'';
                state = Literal;
            } else {
                literals << literal;
                literal.clear();
                state = Idle;
            }
            continue;
        }
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ') {
            if (state != Underscore && state != Open)
                state = Idle;
        } else if (c == u'(') {
            if (state == Underscore)
                state = Open;
        } else if (c == u'\'') {
            if (state == Open)
                state = Literal;
        } else if (c >= u'0' && c <= u'9') {
            if (state != Ident)
                state = Idle;
        } else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            state = Ident;
        } else if (c == u'_') {
            // An underscore counts only from Idle, so the one in my_('x') belongs to the name and
            // starts no call.
            if (state == Idle)
                state = Underscore;
        } else {
            state = Idle;
        }
    }
    return literals;
}

QStringList collectTexts(const QByteArray &templateXml)
{
    QStringList texts;
    ReportTemplateXml::visitAttributes(templateXml, [&](const QString &, const QString &attribute,
                                                        const QString &value) {
        if ((attribute == QLatin1String("Memo.Text") || attribute == QLatin1String("Text")) && !value.isEmpty())
            texts << value;
        else if (attribute == QLatin1String("ScriptText.Text"))
            texts << scanTranslationLiterals(value);
    });
    return texts;
}

bool textLess(const QString &a, const QString &b)
{
    const auto rank = [](const QString &s) {
        if (s == titleKey())
            return 0;
        if (s == descriptionKey())
            return 1;
        return 2;
    };
    const int ra = rank(a), rb = rank(b);
    // Equal keys must compare as not less, which a sort predicate has to guarantee: title against
    // title gives 0 < 0, false.
    if (ra != rb || ra < 2)
        return ra < rb;
    if (!a.isEmpty() && !b.isEmpty()) {
        const bool ea = a.startsWith(u'['), eb = b.startsWith(u'[');
        if (ea != eb)
            return eb;
    }
    // Texts that differ only in case are equal here, so a stable sort keeps them in document
    // order.
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace ReportTranslation
