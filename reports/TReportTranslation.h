#pragma once
// Translations of designed reports: the sub-container "Translations" of a
// report body holds one unsorted sub-container per language code (two upper-
// case letters in practice), each with the translation of every source text
// under the text itself, the report's title under "ţTITLE" and its description
// under "ţDESC". The texts of a template are the attributes "Memo.Text" and
// "Text" of its elements and the literals of the script function _ .

#include <QByteArray>
#include <QString>
#include <QStringList>

class TGConfigurationContainer;

namespace ReportTranslation {

QString titleKey(); // "ţTITLE"
QString descriptionKey(); // "ţDESC"
// The language code a report is translated into for the user-interface language
// ("sk_SK" gives "SK").
QString languageCode(const QString &uiLanguage);

// The translations of the body for the current user-interface language (the
// session's), found without creating anything; nullptr when there are none or
// on any error.
TGConfigurationContainer *getCurrentTranslations(const TGConfigurationContainer &body);
TGConfigurationContainer *translationsFor(const TGConfigurationContainer &body, const QString &uiLanguage);

// The template of the body into template, translated when the body has
// translations for the language; false when the body holds no template.
// Raises EReportTemplateError for a template that is no XML (or brings a DTD).
bool loadTranslatedTemplate(const TGConfigurationContainer &body, QByteArray &templateXml);
bool loadTranslatedTemplate(const TGConfigurationContainer &body, QByteArray &templateXml,
                            const TGConfigurationContainer *translations);

// The literals of the calls of _ in a script text.
QStringList scanTranslationLiterals(const QString &script);
// The translatable texts of a template: every non-empty "Memo.Text" and
// "Text" and the _ literals of "ScriptText.Text", in document order.
QStringList collectTexts(const QByteArray &templateXml);
// The sort of the translation editor: the title key first, the description
// key second, then texts not beginning with "[" before those that do, then
// without regard to case.
bool textLess(const QString &a, const QString &b);

} // namespace ReportTranslation
