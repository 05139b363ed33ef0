/*
 * Brings the Czech order of CzechOrderKey into SQL statements. For SQLite it registers two
 * collations whose callbacks decode UTF-8 and call the compare functions; they belong to one
 * connection, so registerNameCollation must run on it before a statement names them. For Firebird
 * it orders and compares by keys, either computed in the statement or read from a key column that
 * a trigger fills. The column's description in the catalogue ties the two together: the statements
 * that create the trigger write it, and the lookup parses it back.
 */
#include "DatabaseCollation.h"

#include "CzechOrderKey.h"
#include "TConnection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVarLengthArray>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kName[] = "CZECH";
constexpr char kIgnoringCaseName[] = "CZECH_CI";

// UTF-8 as UTF-16 in a buffer of the stack (names are short): SQLite calls
// a collation for every comparison of a sort.
using Utf16 = QVarLengthArray<char16_t, 128>;

// The view returned points into out, so out must outlive it and stay unchanged. A byte that starts
// no sequence, a sequence cut off by the end and a missing continuation byte give U+FFFD, and
// decoding goes on after it.
QStringView fromUtf8(const void *text, int length, Utf16 &out)
{
    const auto *p = static_cast<const unsigned char *>(text);
    out.clear();
    for (int i = 0; i < length;) {
        const unsigned char c = p[i];
        char32_t u = 0xFFFD;
        // The number of continuation bytes the lead byte announces, -1 for a byte that cannot
        // lead.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra == 0) {
            u = c;
        } else if (extra > 0 && i + extra < length) {
            // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
            // further bytes. "Č" is C4 8C: C4 leaves 4, and (4 << 6) | 0x0C makes 0x10C.
            u = c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) {
                    u = 0xFFFD;
                    // Skips only the bytes that fitted, so that the one that did not is read again
                    // as a start: E2 41 gives U+FFFD and then "A".
                    extra = k - 1;
                    break;
                }
                u = (u << 6) | (p[i + k] & 0x3F);
            }
        } else {
            extra = 0;
        }
        i += 1 + std::max(extra, 0);
        if (u > 0xFFFF) {
            out.append(QChar::highSurrogate(u));
            out.append(QChar::lowSurrogate(u));
        } else {
            out.append(char16_t(u));
        }
    }
    return QStringView(out.constData(), out.size());
}

int compareUtf8Texts(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    // SQLite compares two texts only: values of other kinds never get here.
    if (lengthA == lengthB && memcmp(a, b, size_t(lengthA)) == 0)
        return 0;
    // Two buffers, because both views are in use during the comparison.
    Utf16 x, y;
    return compareCzech(fromUtf8(a, lengthA, x), fromUtf8(b, lengthB, y));
}

int compareUtf8TextsIgnoringCase(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    if (lengthA == lengthB && memcmp(a, b, size_t(lengthA)) == 0)
        return 0;
    Utf16 x, y;
    return compareCzechIgnoringCase(fromUtf8(a, lengthA, x), fromUtf8(b, lengthB, y));
}

QString textLiteral(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// A key as Firebird reads it: its separators (U+0001) by ASCII_CHAR, so that
// the statement's text holds no control character.
QString keyLiteral(const QString &key)
{
    // A bound ends with a separator, so its last part is empty; split keeps it, and the joined
    // literal still ends with the separator.
    QStringList parts;
    for (const QString &part : key.split(QChar(u'\x01')))
        parts << textLiteral(part);
    return parts.join(QStringLiteral("||ASCII_CHAR(1)||"));
}

QString qualifierOf(const QString &column)
{
    // The dot stays with the qualifier: "a.NAME" gives "a.", a plain "NAME" gives nothing.
    const qsizetype dot = column.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : column.left(dot + 1);
}

} // namespace

void registerNameCollation(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    // The variant holds the pointer itself, so its data is the address of a sqlite3*; the type
    // name checked above makes this cast valid.
    if (sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData())) {
        sqlite3_create_collation(sqlite, kName, SQLITE_UTF8, nullptr, compareUtf8Texts);
        sqlite3_create_collation(sqlite, kIgnoringCaseName, SQLITE_UTF8, nullptr, compareUtf8TextsIgnoringCase);
    }
}

QString nameCollationClause(TConnection &connection)
{
    return connection.isSQLite() ? QStringLiteral(" COLLATE ") + QLatin1String(kName) : QString();
}

QString nameOrderItem(TConnection &connection, const QString &column, const QString &table)
{
    if (connection.isFirebird()) {
        // The catalogue knows bare column names, so "a.NAME" is looked up as NAME and the
        // qualifier is put back before the key column found. Without a key column the key is
        // computed in the statement.
        const QString stored = table.isEmpty() ? QString()
                                               : storedNameKeyColumn(connection, table, column.section(u'.', -1));
        return stored.isEmpty() ? czechOrderKeySQL(column) : qualifierOf(column) + stored;
    }
    return column + nameCollationClause(connection);
}

QString storedNameKeyDescription(const QString &column)
{
    // Descriptions in existing databases are recognised by this text: after a change to it, key
    // columns described earlier are no longer found. With an empty column it is the prefix the
    // lookup searches for.
    return QStringLiteral("Klíč českého řazení sloupce ") + column.toUpper();
}

QString storedNameKeyColumn(TConnection &connection, const QString &table, const QString &column)
{
    if (!connection.isFirebird() || table.isEmpty() || column.isEmpty())
        return {};
    // "TABLE.COLUMN" and its key column, one after the other.
    const QStringList keys = connection.cachedCatalogue(QStringLiteral("czech-keys"), [&] {
        QStringList found;
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        const QString prefix = storedNameKeyDescription(QString());
        // The description is a blob, so its start is cast to a VARCHAR; the names are trimmed
        // because the catalogue pads them with blanks.
        if (!q.prepare(QStringLiteral("select trim(rdb$relation_name), trim(rdb$field_name), "
                                      "cast(substring(rdb$description from 1 for 100) as varchar(100)) "
                                      "from rdb$relation_fields where rdb$description starting with ?")))
            return found;
        q.addBindValue(prefix);
        // A query that fails yields an empty list, which the caller sees as no key column.
        if (!q.exec())
            return found;
        while (q.next()) {
            const QString described = q.value(2).toString().trimmed();
            if (described.startsWith(prefix))
                found << q.value(0).toString() + QLatin1Char('.') + described.mid(prefix.size()).trimmed()
                      << q.value(1).toString();
        }
        return found;
    });
    // Upper case on both sides: the description was written with the column's name in upper case.
    const QString wanted = table.trimmed().toUpper() + QLatin1Char('.') + column.trimmed().toUpper();
    for (qsizetype i = 0; i + 1 < keys.size(); i += 2)
        if (keys[i] == wanted)
            return keys[i + 1];
    return {};
}

QStringList storedNameKeyStatements(const QString &table, const std::vector<std::pair<QString, QString>> &keyOfColumn,
                                    const std::vector<int> &textLengths)
{
    if (keyOfColumn.empty())
        return {};
    QString body;
    // In each pair the first name is the key column and the second the text column it is made
    // from. A length missing from textLengths is passed as 0, for which czechOrderKeySQL assumes
    // its default length.
    for (size_t i = 0; i < keyOfColumn.size(); ++i)
        body += QStringLiteral("  NEW.%1 = %2;\n")
                    .arg(keyOfColumn[i].first,
                         czechOrderKeySQL(QStringLiteral("NEW.") + keyOfColumn[i].second,
                                          i < textLengths.size() ? textLengths[i] : 0));
    // Firebird's names have at most 31 characters.
    QStringList statements{QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS\n"
                                          "BEGIN\n%3END")
                               .arg((QStringLiteral("TK_") + table).left(31), table, body)};
    // These comments are what storedNameKeyColumn searches for; without them the trigger would
    // fill key columns that no lookup finds. Rows already stored are not touched by any of the
    // statements.
    for (const auto &[key, column] : keyOfColumn)
        statements << QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                          .arg(table, key, textLiteral(storedNameKeyDescription(column)));
    return statements;
}

TNameComparisonPlatform nameComparisonPlatform(TConnection &connection)
{
    return connection.isSQLite()     ? TNameComparisonPlatform::SQLite
           : connection.isFirebird() ? TNameComparisonPlatform::Firebird
                                     : TNameComparisonPlatform::Other;
}

QString nameComparison(TNameComparisonPlatform platform, const QString &column, const QString &op,
                       const QString &value, const QString &keyColumn, int textLength)
{
    const bool below = op == QLatin1String("<") || op == QLatin1String("<=");
    const bool above = op == QLatin1String(">") || op == QLatin1String(">=");
    // Only the four range operators are handled; for any other, "=" included, the result is empty,
    // as it is for other platforms.
    if (!below && !above)
        return {};
    switch (platform) {
    case TNameComparisonPlatform::SQLite:
        // All arguments go into one arg call, so a "%1" inside the value stays as it is.
        return QStringLiteral("%1 COLLATE %2 %3 %4").arg(column, QLatin1String(kIgnoringCaseName), op, textLiteral(value));
    case TNameComparisonPlatform::Firebird: {
        // Below the lower bound lie the texts before the value, above the
        // upper one those after it; the texts equal to it lie between.
        const bool toUpper = op == QLatin1String("<=") || op == QLatin1String(">");
        // For the value "Sklad" the key of "sklad" is the lower bound followed by "sklad", so it
        // lies above the lower and below the upper bound. "<=" and ">" therefore take the upper
        // bound, "<" and ">=" the lower: ">" against the lower one would let "sklad" through as
        // greater.
        const QString bound = toUpper ? czechOrderUpperBound(value) : czechOrderLowerBound(value);
        const QString key = keyColumn.isEmpty() ? czechOrderKeySQL(column, textLength) : keyColumn;
        return QStringLiteral("%1 %2 %3").arg(key, op, keyLiteral(bound));
    }
    case TNameComparisonPlatform::Other:
        break;
    }
    return {};
}
