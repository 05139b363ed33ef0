#pragma once
// The table the translation editor of a designed report works on: one row per
// translatable text (the report's title first, its description second when it
// has one, then the texts of the template in the editor's order), one column
// per language code. It fills itself from the report body, takes the user's
// edits, exchanges translations with ".ccf" files and writes the body's
// "Translations" back. A translation equal to its source text is no
// translation and is kept empty.

#include "TGException.h"

#include <QString>
#include <QStringList>
#include <vector>

class TGConfigurationContainer;

KVORIX_EXCEPTION(ETranslationError, TGException)

class TReportTranslationTable {
public:
    // The texts of the body's template (raises for a template that is no XML)
    // and the translations it holds.
    TReportTranslationTable(const TGConfigurationContainer &body, const QString &title, const QString &description);

    int rowCount() const { return int(m_keys.size()); }
    // The entry name of a row ("ţTITLE", "ţDESC" or the text itself).
    QString key(int row) const { return m_keys.at(row); }
    // What a row translates: the title, the description or the text.
    QString source(int row) const;
    bool isTitleRow(int row) const { return row == 0; }
    bool isDescriptionRow(int row) const { return row == 1 && m_hasDescription; }
    // Rows whose source runs over several lines.
    bool isMultiLine(int row) const;

    // Language columns in order; a column without a code (the first one of a
    // report without translations) takes no text.
    int languageCount() const { return int(m_languages.size()); }
    QString languageCode(int column) const { return m_languages.at(size_t(column)).code; }
    QString translation(int row, int column) const;
    // The text an editor of the cell starts with: the translation, or the source when there is none.
    QString editText(int row, int column) const;
    // Stores the edited text (the source itself stores nothing); whether it changed the cell.
    bool setTranslation(int row, int column, const QString &text);

    // The column of the code (compared without regard to case), added when
    // missing (into an empty last column when there is one). Raises
    // "Kód jazyka nesmí být prázdný!".
    int addLanguage(const QString &code);
    // Raises "Kód jazyka nesmí být prázdný!" and "Zadaný překlad už existuje!" (the code stays).
    void renameLanguage(int column, const QString &code);
    // Clears the column; it goes away unless it is the only one.
    void deleteLanguage(int column);

    // The texts of the file's languages into the columns with those codes
    // (title and description excepted); languages the table has no column for
    // are not added.
    void loadFile(const QString &fileName);
    // The columns into the file (title and description excepted): other
    // entries of the file stay, an empty translation removes its entry.
    void saveFile(const QString &fileName) const;
    // Replaces the body's translations with the columns, title and description included.
    void storeInto(TGConfigurationContainer &body) const;

    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

private:
    struct Language {
        QString code;
        QStringList cells; // one per row
    };
    int findLanguage(const QString &code) const;
    void fillLanguage(int column, const TGConfigurationContainer &language, bool withTitleRows);

    QStringList m_keys;
    QString m_title;
    QString m_description;
    bool m_hasDescription = false;
    std::vector<Language> m_languages;
    bool m_modified = false;
};
