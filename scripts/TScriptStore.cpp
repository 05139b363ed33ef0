/*
 * Reads, lists, deletes and renames the script rows of one application through SQL with bound
 * values. A caller normally turns typed names into a stored key with find, then passes that key to
 * openRow, row, remove or rename, which match it exactly. Name comparison happens here in code
 * rather than in SQL, so it does not depend on the database's collation. The methods share just
 * the connection, which is borrowed and must outlive the store, and the application ID.
 */
#include "TScriptStore.h"

#include "DatabaseCollation.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <algorithm>

using SystemTableNames::SYS_SCR;

namespace {

// Strips only the space character and only at the end: "ab  " shrinks from 4 to 2 characters and
// gives "ab", while a text of blanks gives an empty one. Leading blanks and tabs stay.
QString trimmedRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

// Values are bound by position, so their order must be that of the parameters in the SQL text, and
// there must not be more of them than parameters. The data set is returned already open.
std::unique_ptr<TDataSet> query(TConnection *connection, const QString &sql, const QVariantList &values)
{
    auto ds = std::make_unique<TDataSet>(connection);
    ds->setSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        ds->parameters()[i].setValue(values.at(i));
    ds->open();
    return ds;
}

// Converts the record the data set currently stands on, so the caller must have positioned it and
// selected all columns. The names lose their trailing blanks here and may then differ from the
// stored key; find gives the exact one.
TScriptRow rowOf(const TDataSet &ds)
{
    TScriptRow r;
    r.category = trimmedRight(ds.fieldByName(QStringLiteral("ScriptCategoryName")).asString());
    r.name = trimmedRight(ds.fieldByName(QStringLiteral("ScriptName")).asString());
    r.system = ds.fieldByName(QStringLiteral("GSystem")).asInteger() == 1;
    r.modified = ds.fieldByName(QStringLiteral("GModified")).asInteger() == 1;
    r.comment = ds.fieldByName(QStringLiteral("GComment")).asString();
    r.scriptCCF = ds.fieldByName(QStringLiteral("ScriptCCF")).asBytes();
    r.userValuesCCF = ds.fieldByName(QStringLiteral("UserVarValuesCCF")).asBytes();
    r.asRead = TRowAsRead(ds, SYS_SCR);
    return r;
}

} // namespace

TScriptStore::TScriptStore(TConnection *connection, const QString &applicationID)
    : m_connection(connection), m_applicationID(applicationID)
{
}

bool TScriptStore::sameName(const QString &a, const QString &b)
{
    return QString::compare(trimmedRight(a), trimmedRight(b), Qt::CaseInsensitive) == 0;
}

// Walks through all keys of the application, since the match is made by sameName and not by the
// database.
std::optional<TScriptKey> TScriptStore::find(const QString &category, const QString &name) const
{
    auto ds = query(m_connection,
                    QStringLiteral("SELECT ScriptCategoryName, ScriptName FROM %1 WHERE applicationID = :app").arg(SYS_SCR),
                    {m_applicationID});
    std::optional<TScriptKey> found;
    for (ds->first(); !ds->eof(); ds->next()) {
        // Kept untrimmed, because the returned key must equal the stored text.
        const QString c = ds->field(0)->asString();
        const QString n = ds->field(1)->asString();
        // With rows "Menu" and "MENU" in one category, asking for "MENU" first takes "Menu" and
        // then replaces it by the exact match. If neither is exact, the first one read stays, and
        // the query sets no order.
        if (!sameName(c, category) || !sameName(n, name))
            continue;
        // The row written exactly so wins over one that differs in case.
        if (!found || (c == category && n == name))
            found = TScriptKey{c, n};
    }
    return found;
}

std::unique_ptr<TDataSet> TScriptStore::openRow(const TScriptKey &key) const
{
    return query(m_connection,
                 QStringLiteral("SELECT * FROM %1 WHERE applicationID = :app AND ScriptCategoryName = :category "
                                "AND ScriptName = :name")
                     .arg(SYS_SCR),
                 {m_applicationID, key.category, key.name});
}

// The condition is never true, so the result has every column but no record, ready for an insert.
std::unique_ptr<TDataSet> TScriptStore::openEmpty() const
{
    return query(m_connection, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(SYS_SCR), {});
}

QStringList TScriptStore::categoryNames() const
{
    auto ds = query(m_connection,
                    QStringLiteral("SELECT DISTINCT ScriptCategoryName FROM %1 WHERE applicationID = :app "
                                   "ORDER BY %2")
                        .arg(SYS_SCR, nameOrderItem(*m_connection, QStringLiteral("ScriptCategoryName"))),
                    {m_applicationID});
    QStringList names;
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString c = trimmedRight(ds->field(0)->asString());
        // DISTINCT compares by the database's rules and may return both "Menu" and "menu"; the
        // spelling that comes first in the order is kept.
        if (std::none_of(names.cbegin(), names.cend(), [&](const QString &n) { return sameName(n, c); }))
            names << c;
    }
    return names;
}

// The category is filtered in code, so rows whose category differs only in case or trailing blanks
// are listed together. Script names are not merged: "Start" and "START" both appear.
QStringList TScriptStore::scriptNames(const QString &category) const
{
    auto ds = query(m_connection,
                    QStringLiteral("SELECT ScriptCategoryName, ScriptName FROM %1 WHERE applicationID = :app "
                                   "ORDER BY %2")
                        .arg(SYS_SCR, nameOrderItem(*m_connection, QStringLiteral("ScriptName"))),
                    {m_applicationID});
    QStringList names;
    for (ds->first(); !ds->eof(); ds->next())
        if (sameName(ds->field(0)->asString(), category))
            names << trimmedRight(ds->field(1)->asString());
    return names;
}

std::vector<TScriptRow> TScriptStore::allRows() const
{
    auto ds = query(m_connection,
                    QStringLiteral("SELECT * FROM %1 WHERE applicationID = :app "
                                   "ORDER BY %2, %3")
                        .arg(SYS_SCR, nameOrderItem(*m_connection, QStringLiteral("ScriptCategoryName")),
                             nameOrderItem(*m_connection, QStringLiteral("ScriptName"))),
                    {m_applicationID});
    std::vector<TScriptRow> rows;
    for (ds->first(); !ds->eof(); ds->next())
        rows.push_back(rowOf(*ds));
    return rows;
}

// Gives no value when the row was deleted after its key was looked up.
std::optional<TScriptRow> TScriptStore::row(const TScriptKey &key) const
{
    auto ds = openRow(key);
    if (ds->isEmpty())
        return std::nullopt;
    return rowOf(*ds);
}

// A key that matches no row deletes nothing, and the method does not report it.
void TScriptStore::remove(const TScriptKey &key)
{
    m_connection->execute(QStringLiteral("DELETE FROM %1 WHERE applicationID = :app AND ScriptCategoryName = :category "
                                         "AND ScriptName = :name")
                              .arg(SYS_SCR),
                          {m_applicationID, key.category, key.name});
}

// The new names come first in the value list because SET precedes WHERE in the statement.
// Afterwards the old key no longer selects this row, so a caller that goes on working with it
// needs the new one.
void TScriptStore::rename(const TScriptKey &key, const QString &category, const QString &name)
{
    m_connection->execute(QStringLiteral("UPDATE %1 SET ScriptCategoryName = :newCategory, ScriptName = :newName "
                                         "WHERE applicationID = :app AND ScriptCategoryName = :category "
                                         "AND ScriptName = :name")
                              .arg(SYS_SCR),
                          {category, name, m_applicationID, key.category, key.name});
}
