/*
 * Checks SQL by matching patterns over text instead of parsing it. A source file is first reduced
 * to its string literals, with a joint character marking where one ends, and that text then goes
 * through separate passes for tables, qualified columns, inserts and updates. The alias map is
 * built first, because the table and qualified column passes look words up in it. Names are
 * compared with the structure given to the constructor, and what cannot be tied to a table is
 * mostly let through rather than reported.
 */
#include "SqlColumnScanner.h"

#include "TDBStructure.h"

#include <QHash>
#include <QSet>

namespace {

const QRegularExpression::PatternOption ci = QRegularExpression::CaseInsensitiveOption;
// Between two literals: SQL may continue across it, a table name does not.
const QChar kJoint(0x01);

} // namespace

// Keeps a reference to the structure, which must therefore outlive the scanner. The table names
// are gathered once here for the searches that go through all tables.
SqlColumnScanner::SqlColumnScanner(const TDBStructure &structure) : m_structure(structure)
{
    for (int i = 0; i < structure.getCountOfTables(); ++i) {
        QString name, title;
        int number = 0;
        bool system = false;
        structure.getTableByIndex(i, name, title, number, system);
        m_tables << name;
    }
}

// Walks the source once, character by character. Comments and character literals are recognised
// and dropped, so a quote inside them does not open a string.
QString SqlColumnScanner::stringLiterals(const QString &source)
{
    QString out;
    const int n = source.size();
    int i = 0;
    while (i < n) {
        const QChar c = source[i];
        if (c == u'/' && i + 1 < n && source[i + 1] == u'/') {
            while (i < n && source[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && source[i + 1] == u'*') {
            const int end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            // A backslash steps over two characters, so the escaped quote in '\'' does not end the
            // literal early.
            ++i;
            while (i < n && source[i] != u'\'')
                i += source[i] == u'\\' ? 2 : 1;
            ++i;
        } else if (c == u'R' && i + 1 < n && source[i + 1] == u'"') {
            // The closing mark is built from the delimiter between the quote and the parenthesis:
            // R"re(...)re" ends at )re". The content is taken as it stands, without escapes, and a
            // missing end takes the rest of the source.
            const int open = source.indexOf(u'(', i + 2);
            const QString close = u')' + source.mid(i + 2, open - i - 2) + u'"';
            const int end = source.indexOf(close, open + 1);
            out += source.mid(open + 1, (end < 0 ? n : end) - open - 1) + kJoint;
            i = end < 0 ? n : end + close.size();
        } else if (c == u'"') {
            ++i;
            while (i < n && source[i] != u'"') {
                if (source[i] == u'\\' && i + 1 < n) {
                    // An escaped line break or tab becomes a space, so the words on both sides
                    // stay apart. Other escapes lose only the backslash: \" gives a plain quote.
                    const QChar e = source[i + 1];
                    out += e == u'n' || e == u'r' || e == u't' ? QChar(u' ') : e;
                    i += 2;
                } else
                    out += source[i++];
            }
            // The joint is not whitespace to \s. In "from " + name + " where" it stands between
            // FROM and WHERE, so the table pattern does not take WHERE for a table.
            out += kJoint;
            ++i;
        } else
            ++i;
    }
    return out;
}

// Rejects words that the patterns capture where a table or an alias could stand: in "from Karta
// where" the second word would otherwise become an alias.
bool SqlColumnScanner::isKeyword(const QString &word)
{
    static const QSet<QString> keywords = {
        "WHERE", "ON", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS", "JOIN", "ORDER", "GROUP", "HAVING", "SET",
        "AND", "OR", "NOT", "UNION", "AS", "SELECT", "VALUES", "INTO", "FROM", "WITH", "LIMIT", "USING", "NATURAL",
        "IN", "IS", "NULL", "EXISTS", "BY", "DEFAULT", "TABLE", "DISTINCT", "ALL", "INSERT", "UPDATE", "DELETE",
        "EXEC", "EXECUTE", "CREATE", "DROP", "ALTER", "OF" /* a trigger's AFTER UPDATE OF */,
        "POSITION" /* a Firebird trigger's BEFORE INSERT OR UPDATE POSITION 0 */,
        "DISK" /* SQL Server's BACKUP ... TO DISK, RESTORE ... FROM DISK */};
    return keywords.contains(word.toUpper());
}

// Tables of other programs that may share the database, catalogue tables, the
// tables of the program's own files beside a database (a replica's base, the
// replicas' conflict list), and the rows a trigger sees (deleted, inserted).
bool SqlColumnScanner::isForeignTable(const QString &word)
{
    static const QSet<QString> foreign = {"MONITOROVANAOPERACE", "STAVZARIZENI", "DUAL", "INFORMATION_SCHEMA",
                                          "SYS", "PRAGMA_TABLE_INFO", "KVORIX_REPLICA", "REPLICA_CONFLICTS",
                                          "DELETED", "INSERTED"};
    const QString upper = word.toUpper();
    return foreign.contains(upper) || upper.startsWith(QLatin1String("SQLITE_"));
}

bool SqlColumnScanner::hasColumn(const QString &table, const QString &column) const
{
    QStringList fields;
    m_structure.getTableFields(table, fields, false);
    return fields.contains(column, Qt::CaseInsensitive);
}

// Serves inserts whose table is not known to the structure: a column is then a fault only if no
// table has it.
bool SqlColumnScanner::anyTableHasColumn(const QString &column) const
{
    for (const QString &table : m_tables)
        if (hasColumn(table, column))
            return true;
    return false;
}

QStringList SqlColumnScanner::problems(const QString &sql) const
{
    QStringList found;
    auto isTable = [&](const QString &word) { return m_structure.tableExists(word); };

    // Aliases: "from T A", "join T as A", ", T A".
    QHash<QString, QSet<QString>> aliases;
    // "from Karta K" gives K for Karta. A second word followed by a dot or a parenthesis is not
    // taken as an alias.
    static const QRegularExpression aliasPattern(
        QStringLiteral(R"((?:\bfrom|\bjoin|,)[\s\x01]+([A-Za-z_]\w*)[\s\x01]+(?:as[\s\x01]+)?([A-Za-z_]\w*)\b(?![\s\x01]*[.(]))"), ci);
    for (auto it = aliasPattern.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        // One alias can stand for several tables, because the text holds the statements of a whole
        // file and two of them may use the same letter. Keys are in upper case, so lookups ignore
        // case.
        if (isTable(m.captured(1)) && !isKeyword(m.captured(2)))
            aliases[m.captured(2).toUpper()].insert(m.captured(1));
    }

    // Tables named in statements.
    static const QRegularExpression tablePattern(QStringLiteral(R"(\b(?:from|join|into|update)\s+([A-Za-z_]\w*)\b(?![$.])(?!\s*\())"),
                                                 ci);
    // A name followed by $ or a dot, as in RDB$RELATIONS, is passed over. So is one followed by a
    // parenthesis, which leaves an insert with a column list to the insert pass below.
    for (auto it = tablePattern.globalMatch(sql); it.hasNext();) {
        const QString word = it.next().captured(1);
        if (!isKeyword(word) && !isTable(word) && !isForeignTable(word) && !aliases.contains(word.toUpper()))
            found << QStringLiteral("unknown table %1").arg(word);
    }

    // Qualified columns.
    static const QRegularExpression qualified(QStringLiteral(R"(\b([A-Za-z_]\w*)\.([A-Za-z_]\w*)\b(?!\s*\())"));
    for (auto it = qualified.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString owner = m.captured(1), column = m.captured(2);
        QSet<QString> tables;
        if (isTable(owner))
            tables.insert(owner);
        else
            tables = aliases.value(owner.toUpper());
        // An owner that is neither a table nor an alias is skipped, since any text with a dot,
        // such as a file name, looks the same.
        if (tables.isEmpty())
            continue;
        // It is enough that one of the tables behind the alias has the column, as the statement
        // that defined the alias is not tracked.
        bool known = false;
        for (const QString &table : tables)
            known = known || hasColumn(table, column);
        if (!known)
            found << QStringLiteral("unknown column %1.%2").arg(owner, column);
    }

    // Column lists of inserts; the table may be named through a variable.
    static const QRegularExpression insertPattern(
        QStringLiteral(R"(\binsert[\s\x01]+into[\s\x01]+([A-Za-z_]\w*)?[\s\x01]*\(([^)]*)\))"), ci);
    for (auto it = insertPattern.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(1);
        for (const QString &part : m.captured(2).split(u',')) {
            // A column list may run over several literals, so the joint can stand beside a name
            // and has to go before the comparison.
            const QString column = QString(part).remove(kJoint).trimmed();
            if (column.isEmpty())
                continue;
            // For a known table the column must be its own. A foreign table is let through, and a
            // table named through a variable falls back to the search in all tables.
            const bool known = isTable(table) ? hasColumn(table, column)
                                              : (isForeignTable(table) || anyTableHasColumn(column));
            if (!known)
                found << QStringLiteral("unknown column %1 in an insert into %2").arg(column, table);
        }
    }

    // Assignments of updates.
    static const QRegularExpression updatePattern(QStringLiteral(R"(\bupdate[\s\x01]+([A-Za-z_]\w*)[\s\x01]+set[\s\x01]+(.*?)\bwhere\b)"),
                                                  ci | QRegularExpression::DotMatchesEverythingOption);
    // Takes a name at the start of the SET part or after a comma if an equals sign follows: "Kod =
    // '778', Kod2 = '778'" gives Kod and Kod2.
    static const QRegularExpression assignment(QStringLiteral(R"((?:^|,)[\s\x01]*([A-Za-z_]\w*)[\s\x01]*=)"));
    for (auto it = updatePattern.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        if (!isTable(m.captured(1)))
            continue;
        for (auto a = assignment.globalMatch(m.captured(2)); a.hasNext();) {
            const QString column = a.next().captured(1);
            if (!hasColumn(m.captured(1), column))
                found << QStringLiteral("unknown column %1 in an update of %2").arg(column, m.captured(1));
        }
    }
    // The same fault may occur in several statements of the text; it is reported once.
    found.removeDuplicates();
    return found;
}
