/*
 * Holds the translations of one report as a table, with a row per distinct source text and a
 * column per language, and moves them between the report body, the editor and exchange files. Rows
 * are fixed at construction, and every column carries one cell per row. An empty cell means "not
 * translated" and is never written out. There is always at least one column; one without a code is
 * a placeholder that addLanguage fills. Edits stay in memory until storeInto rewrites the body,
 * while loadFile and saveFile merge with what is already there.
 */
#include "TReportTranslationTable.h"

#include "TGConfigurationContainer.h"
#include "TReportTranslation.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

QString trTranslationTable(const char *text)
{
    return QCoreApplication::translate("TReportTranslationForm", text);
}

const QString kTranslations = QStringLiteral("Translations");

TGConfigurationContainer::Ptr unsortedContainer()
{
    auto c = TGConfigurationContainer::Create();
    c->setIsUnSortedContainer(true);
    return c;
}

} // namespace

TReportTranslationTable::TReportTranslationTable(const TGConfigurationContainer &body, const QString &title,
                                                 const QString &description)
    : m_title(title), m_description(description), m_hasDescription(!description.isEmpty())
{
    QStringList texts{ReportTranslation::titleKey()};
    if (m_hasDescription)
        texts << ReportTranslation::descriptionKey();
    const QByteArray xml = body.currentGetBinaryObjectDefault(QStringLiteral("ReportContents_FR3"));
    if (!xml.isEmpty())
        texts += ReportTranslation::collectTexts(xml);
    // Sorting comes before the removal of duplicates below, so the keys keep the sorted order. The
    // comparison for duplicates heeds case: "Total" and "total" get a row each.
    std::stable_sort(texts.begin(), texts.end(), ReportTranslation::textLess);
    for (const QString &text : texts)
        if (!m_keys.contains(text))
            m_keys << text;
    // The placeholder column; the first language read from the body takes it over.
    m_languages.push_back({QString(), QStringList()});
    for (int i = 0; i < m_keys.size(); ++i)
        m_languages.back().cells << QString();

    const TGConfigurationContainer *translations = body.currentFindElement(kTranslations);
    if (!translations || !translations->isContainer())
        return;
    for (int i = 0; i < translations->currentGetCountOfElements(); ++i) {
        // A language that cannot be read is left out.
        try {
            const TGConfigurationContainer *language = translations->currentGetElement(i);
            if (!language->isContainer())
                continue;
            const int column = addLanguage(translations->currentGetNameOfElement(i));
            // Codes are matched without regard to case, so "SK" and "sk" share a column. Clearing
            // it first lets the later one replace the earlier instead of mixing with it.
            m_languages[size_t(column)].cells.fill(QString());
            fillLanguage(column, *language, true);
        } catch (const TGException &) {
        }
    }
    m_modified = false;
}

QString TReportTranslationTable::source(int row) const
{
    if (isTitleRow(row))
        return m_title;
    if (isDescriptionRow(row))
        return m_description;
    return m_keys.at(row);
}

// Decided by the source text alone; line breaks in a translation do not count.
bool TReportTranslationTable::isMultiLine(int row) const
{
    const QString text = source(row);
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString TReportTranslationTable::translation(int row, int column) const
{
    return m_languages.at(size_t(column)).cells.at(row);
}

QString TReportTranslationTable::editText(int row, int column) const
{
    const QString text = translation(row, column);
    return text.isEmpty() ? source(row) : text;
}

bool TReportTranslationTable::setTranslation(int row, int column, const QString &text)
{
    // A text equal to its source is kept as empty: typing "Celkem" for "Celkem" stores nothing,
    // and the row still counts as untranslated.
    const QString stored = text == source(row) ? QString() : text;
    QString &cell = m_languages.at(size_t(column)).cells[row];
    // An unchanged cell does not mark the table as modified.
    if (cell == stored)
        return false;
    cell = stored;
    m_modified = true;
    return true;
}

// An empty code would match the placeholder column, so addLanguage and renameLanguage refuse it
// before they search.
int TReportTranslationTable::findLanguage(const QString &code) const
{
    for (int i = 0; i < languageCount(); ++i)
        if (m_languages[size_t(i)].code.compare(code, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TReportTranslationTable::addLanguage(const QString &code)
{
    if (code.isEmpty())
        throw ETranslationError(trTranslationTable("Kód jazyka nesmí být prázdný!"));
    const int found = findLanguage(code);
    if (found >= 0)
        return found;
    // Reuses a placeholder in last place; otherwise a new column is added with one empty cell per
    // key, as the row loops rely on.
    if (m_languages.empty() || !m_languages.back().code.isEmpty()) {
        m_languages.push_back({QString(), QStringList()});
        for (int i = 0; i < m_keys.size(); ++i)
            m_languages.back().cells << QString();
    }
    m_languages.back().code = code;
    return languageCount() - 1;
}

void TReportTranslationTable::renameLanguage(int column, const QString &code)
{
    if (code.isEmpty())
        throw ETranslationError(trTranslationTable("Kód jazyka nesmí být prázdný!"));
    const int found = findLanguage(code);
    // Finding the column itself is allowed, so "sk" can be renamed to "SK".
    if (found >= 0 && found != column)
        throw ETranslationError(trTranslationTable("Zadaný překlad už existuje!"));
    if (m_languages.at(size_t(column)).code == code)
        return;
    m_languages[size_t(column)].code = code;
    m_modified = true;
}

void TReportTranslationTable::deleteLanguage(int column)
{
    Language &language = m_languages.at(size_t(column));
    // Emptied first, so that the last remaining column turns into the placeholder instead of being
    // removed. The reference must not be used after the erase.
    language.code.clear();
    language.cells.fill(QString());
    if (m_languages.size() > 1)
        m_languages.erase(m_languages.begin() + column);
    m_modified = true;
}

// Copies the entries that exist and leaves the other cells as they are, so a load adds to the
// present translations. The title and description have the same keys in every report; files do not
// carry them, and loadFile passes false.
void TReportTranslationTable::fillLanguage(int column, const TGConfigurationContainer &language, bool withTitleRows)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (!withTitleRows && (isTitleRow(row) || isDescriptionRow(row)))
            continue;
        const TGConfigurationContainer *entry = language.currentFindElement(m_keys.at(row));
        if (entry && entry->isString())
            m_languages[size_t(column)].cells[row] = entry->readAsString();
    }
}

void TReportTranslationTable::loadFile(const QString &fileName)
{
    TGConfigurationContainer file;
    // Read completely before any cell changes, so a failure here leaves the table as it was.
    file.loadFromFile(fileName);
    // Only languages that already have a column are filled; others in the file are passed over.
    for (int column = 0; column < languageCount(); ++column) {
        const QString code = languageCode(column);
        const TGConfigurationContainer *language = code.isEmpty() ? nullptr : file.currentFindElement(code);
        if (language && language->isContainer())
            fillLanguage(column, *language, false);
    }
    m_modified = true;
}

void TReportTranslationTable::saveFile(const QString &fileName) const
{
    TGConfigurationContainer file;
    // The present content is the starting point, so other languages and the texts of other reports
    // in the file survive. A file that cannot be read is begun anew.
    try {
        file.loadFromFile(fileName);
    } catch (const TGException &) {
        file.currentClear();
    }
    for (const Language &language : m_languages) {
        if (language.code.isEmpty())
            continue;
        TGConfigurationContainer *target = file.currentFindElement(language.code);
        // An item of another kind under the code is replaced by a container.
        if (!target || !target->isContainer()) {
            if (target)
                file.currentDeleteItem(language.code);
            file.currentAddItem(language.code, unsortedContainer());
            target = file.currentFindElement(language.code);
        }
        for (int row = 0; row < rowCount(); ++row) {
            if (isTitleRow(row) || isDescriptionRow(row))
                continue;
            const QString &text = language.cells.at(row);
            if (!text.isEmpty())
                target->currentSetString(m_keys.at(row), text, true);
            else if (target->currentIndexOf(m_keys.at(row)) >= 0)
                target->currentDeleteItem(m_keys.at(row));
        }
    }
    file.saveToFile(fileName);
}

void TReportTranslationTable::storeInto(TGConfigurationContainer &body) const
{
    TGConfigurationContainer *translations = body.currentFindElement(kTranslations);
    if (!translations || !translations->isContainer()) {
        if (translations)
            body.currentDeleteItem(kTranslations);
        body.currentAddItem(kTranslations, unsortedContainer());
        translations = body.currentFindElement(kTranslations);
    }
    // Runs backwards because each deletion moves the later elements down. Items that are no
    // containers are kept.
    for (int i = translations->currentGetCountOfElements() - 1; i >= 0; --i)
        if (translations->currentGetElement(i)->isContainer())
            translations->currentDelete(i);
    for (const Language &language : m_languages) {
        if (language.code.isEmpty())
            continue;
        // Each language is built anew from the rows, so entries for texts no longer in the
        // template disappear. A language with no translated text still gets its empty container,
        // and its column is there again when the table is next read.
        auto stored = unsortedContainer();
        for (int row = 0; row < rowCount(); ++row)
            if (!language.cells.at(row).isEmpty())
                stored->currentSetString(m_keys.at(row), language.cells.at(row), true);
        translations->currentAddItem(language.code, std::move(stored));
    }
}
