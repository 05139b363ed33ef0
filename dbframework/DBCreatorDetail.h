#pragma once
// What the creator's units share: the carriage return between statement
// lines, the reading of a table definition's keys with the creator's messages,
// and name cutting.

#include "DBCreator.h"
#include "TGConfigurationContainer.h"

#include <QString>

class TConnection;

namespace DBCreatorDetail {

inline const QString CR = QStringLiteral("\r");
inline const QString kTmpPrefix = QStringLiteral("tmp_");
// The closing line of every message about a table the creator cannot make.
inline const QString kTableClosing = QStringLiteral("Tuto tabulku nelze vygenerovat!");

// A child container of the parent (none when absent or not a container).
inline const TGConfigurationContainer *child(const TGConfigurationContainer *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    const TGConfigurationContainer *element = parent->currentFindElement(name);
    return element && element->isContainer() ? element : nullptr;
}

// The first characters of a name.
inline QString cut(const QString &name, int length)
{
    return name.left(length);
}

// The table's Number; a missing one raises the container's message, CR,
// "Tabulka: ... číslo!", CR and the closing line.
int tableNumber(const TGConfigurationContainer &definition, const QString &table, const QString &closingLine);

// The table's Fields (a missing container, or an empty one, raises).
const TGConfigurationContainer &tableFields(const TGConfigurationContainer &definition, const QString &table);

// The type word of a type text (first word between "(" and ")", upper case)
// and its parameter text.
void splitTypeText(const QString &typeText, QString &word, QString &parameters);

// A number as the type texts give it: unreadable counts as 0.
int readTypeNumber(const QString &text);

// SQLite's enforcement of foreign keys, off for a scope: a table dropped while
// it is on deletes its rows first (and with them, by cascade, the rows of its
// details). Nested scopes leave it to the outermost. The switch works only
// outside a transaction; nothing happens on other databases.
class SQLiteForeignKeysOff {
public:
    explicit SQLiteForeignKeysOff(TConnection *connection);
    ~SQLiteForeignKeysOff();
    SQLiteForeignKeysOff(const SQLiteForeignKeysOff &) = delete;
    SQLiteForeignKeysOff &operator=(const SQLiteForeignKeysOff &) = delete;

private:
    TConnection *m_connection = nullptr;
    bool m_restore = false;
};

} // namespace DBCreatorDetail
