/*
 * Imports semicolon-separated text lines into a table within one transaction. The field list
 * becomes a list of items, and for every non-blank line lineCount() decides how many rows it makes
 * and importLine() appends each of them. Items and values are matched by position: only an item
 * whose readsValue() holds uses up a value, and both functions must count in the same way. An
 * error in any line ends the whole import.
 */
#include "TTextImport.h"

#include "AnsiCodePage.h"
#include "DBUtils.h"
#include "ImportedRowChecks.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"
#include "TPacedProgress.h"
#include "UpdateConflicts.h"
#include "UserFileReading.h"


QList<TTextImportItem> parseImportFieldList(const QString &fieldList)
{
    QStringList parts = fieldList.split(u';');
    // A closing semicolon adds no item: "Jmeno;Prijmeni;" gives two. An empty part elsewhere, as
    // in "Jmeno;;Prijmeni", is kept as a skipped column.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QList<TTextImportItem> items;
    for (const QString &part : parts) {
        TTextImportItem item;
        const QStringList byEquals = part.split(u'=', Qt::SkipEmptyParts);
        const QStringList byLess = part.split(u'<', Qt::SkipEmptyParts);
        // The order of the tests decides the kind: a part starting with "#" is a serial number
        // even if it contains "=", and "=" wins over "<".
        if (part.isEmpty()) {
            item.kind = TTextImportItem::Skip;
        } else if (part.compare(QLatin1String("$CNT"), Qt::CaseInsensitive) == 0) {
            item.kind = TTextImportItem::Count;
        } else if (part.startsWith(u'#')) {
            item.kind = TTextImportItem::Serial;
            item.field = part.mid(1);
        } else if (byEquals.size() >= 2) {
            item.kind = TTextImportItem::Constant;
            item.field = byEquals[0];
            item.value = byEquals[1];
        } else if (byLess.size() >= 2) {
            item.kind = TTextImportItem::Copy;
            item.field = byLess[0];
            item.value = byLess[1];
        } else {
            item.kind = TTextImportItem::Read;
            // The text after the first slash is used when the line's value is empty:
            // "Jmeno/Neznamy" reads Jmeno and falls back to Neznamy.
            const qsizetype slash = part.indexOf(u'/');
            item.field = slash < 0 ? part : part.left(slash);
            item.value = slash < 0 ? QString() : part.mid(slash + 1);
        }
        items << item;
    }
    return items;
}

namespace {

// Empty, or spaces and control characters only.
bool isBlankLine(const QString &line)
{
    for (QChar c : line)
        if (c > u' ')
            return false;
    return true;
}

// How many rows a line makes: its "$CNT" value, one when there is none or it
// is not a whole number.
int lineCount(const QList<TTextImportItem> &items, const QStringList &values)
{
    // Position of the next value in the line. For "Jmeno;$CNT" and the line "Novak;3" it is 1 at
    // the count item, so the line makes three rows.
    int at = 0;
    for (const TTextImportItem &item : items) {
        if (item.kind == TTextImportItem::Count) {
            bool ok = false;
            const int n = values.value(at).toInt(&ok);
            if (!ok)
                return 1;
            if (n > TTextImport::kMaxLineCount)
                throw TTextImportException(QStringLiteral("Počet záznamů řádku ($CNT) %1 překračuje nejvyšší "
                                                          "povolený počet %2.")
                                               .arg(n)
                                               .arg(TTextImport::kMaxLineCount));
            // Zero and negative counts still make one row.
            return std::max(n, 1);
        }
        if (item.readsValue())
            ++at;
    }
    return 1;
}

} // namespace

TTextImport::TTextImport(TConnection &connection, const QString &tableName, TBrowserScriptEvents *events)
    : m_connection(connection), m_tableName(tableName), m_events(events)
{
}

// Appends and posts one row. For a line with a count it runs repeatedly with the same values, but
// asks for a new serial number each time.
void TTextImport::importLine(TDataSet &target, const QList<TTextImportItem> &items, const QStringList &values)
{
    target.append();
    // Only fields that receive a value need the edit right.
    int at = 0;
    for (const TTextImportItem &item : items) {
        // The position advances before the skip below, so an ignored column still uses up its
        // value and later fields do not shift. A line that is too short yields empty values.
        const QString value = item.readsValue() ? values.value(at++) : QString();
        if (item.kind == TTextImportItem::Skip || item.kind == TTextImportItem::Count)
            continue;
        TField &field = target.fieldByName(item.field);
        switch (item.kind) {
        case TTextImportItem::Serial:
            checkedImportField(field).setAsInteger(getNextRecordSerialNumber(m_connection, m_tableName, item.field));
            break;
        case TTextImportItem::Constant: setImportedText(checkedImportField(field), item.value); break;
        // Copies what the source field holds at this point, so an item that fills the source must
        // come earlier in the list.
        case TTextImportItem::Copy: checkedImportField(field).setValue(target.fieldByName(item.value).value()); break;
        case TTextImportItem::Read: {
            const QString text = value.isEmpty() ? item.value : value;
            // With neither a value nor a fallback the field is left untouched, and its edit right
            // is not checked.
            if (!text.isEmpty())
                setImportedText(checkedImportField(field), text);
            break;
        }
        default: break;
        }
    }
    postImportedRow(target, m_events);
}

std::optional<int> TTextImport::importFile(const QString &fileName, const QString &fieldListGiven,
                                          TAbstractProgress *progress)
{
    QByteArray bytes;
    try {
        bytes = readUserFile(fileName);
    } catch (const TGException &e) {
        throw TTextImportException(QStringLiteral("Nelze otevřít soubor %1!").arg(fileName) + u'\r' + e.message());
    }
    QStringList lines = fromAnsi(bytes).split(u'\n');
    bytes.clear();
    // Lines may end in CR LF; the split on LF leaves the CR behind.
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    QString fieldList = fieldListGiven;
    if (fieldList.trimmed().isEmpty())
        fieldList = lines.isEmpty() ? QString() : lines.takeFirst();
    const QList<TTextImportItem> items = parseImportFieldList(fieldList);

    TDataSet target(&m_connection);
    target.setParamCheck(false);
    // The condition matches no row: the data set is opened only for its fields and for appending.
    target.setSQL(QStringLiteral("select * from ") + m_tableName + QStringLiteral("\nwhere 0=1"));
    target.open();

    int imported = 0;
    TPacedProgress shown(progress, long(lines.size()));
    // Storno rolls the transaction back; after an update conflict the whole
    // import runs again in a new one.
    struct TCancelled {};
    try {
        inTransaction(m_connection, [&] {
            // Reset here because the lambda may run more than once; otherwise a repeated run would
            // add to the count of the failed one.
            imported = 0;
            int lineNumber = 0;
            for (const QString &line : std::as_const(lines)) {
                if (!shown.advanceTo(lineNumber))
                    throw TCancelled();
                // Blank lines are counted too, which keeps reported numbers in step with the text.
                ++lineNumber;
                if (isBlankLine(line))
                    continue;
                try {
                    const QStringList values = line.split(u';');
                    const int count = lineCount(items, values);
                    for (int i = 0; i < count; ++i)
                        importLine(target, items, values);
                } catch (const TGException &e) {
                    // The half-filled row is dropped so that the data set can be used again if the
                    // import is repeated.
                    if (target.isEditing())
                        target.cancel();
                    // A conflict must leave with its own type, since wrapping it would hide from
                    // the transaction that a new run is possible.
                    if (dynamic_cast<const EUpdateConflict *>(&e))
                        throw;
                    throw TTextImportException(QStringLiteral("Při importu došlo k chybě na řádku %1: \r\n%2\r\n"
                                                              "Nebyl načten žádný záznam.")
                                                   .arg(lineNumber)
                                                   .arg(e.message()));
                }
                // Counts lines, not rows: a line with a count of 3 adds one.
                ++imported;
            }
            // The last chance to cancel, still inside the transaction so that it can be rolled
            // back.
            if (!shown.finish())
                throw TCancelled();
        });
    } catch (const TCancelled &) {
        // No value means cancelled, as distinct from 0 for a file without data lines.
        return std::nullopt;
    }
    return imported;
}
