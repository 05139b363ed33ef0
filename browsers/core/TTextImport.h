#pragma once
// Appends rows to a table from a text file (lines of values separated by ";",
// in Windows-1250) by a field list: which value goes to which field, with
// constants, defaults, copies of other fields, serial numbers and lines that
// make several rows ("$CNT").
//
// A file is imported in one transaction: a failing line leaves nothing of the
// file in the table, and the error names the line. Every row is checked as a
// record form checks it: the user's edit right of each field the import sets,
// the row restriction, and the BEFORE_POST scripts of the list. A progress
// counts the lines, and its cancel ("Storno") rolls the file back too.

#include "TGException.h"

#include <QList>
#include <QString>
#include <optional>

class TAbstractProgress;
class TBrowserScriptEvents;
class TConnection;
class TDataSet;

KVORIX_EXCEPTION(TTextImportException, TGException)

// One item of a field list.
struct TTextImportItem {
    enum TKind {
        Skip,     // "": the value is skipped
        Count,    // "$CNT": the value is how many rows the line makes
        Serial,   // "#Field": the table's largest value plus 1
        Constant, // "Field=value"
        Copy,     // "Field<Source": the value the source field has in the new row
        Read,     // "Field" or "Field/default"
    };
    TKind kind = Skip;
    QString field;
    QString value; // constant, source field or default
    bool readsValue() const { return kind == Skip || kind == Count || kind == Read; }
    bool operator==(const TTextImportItem &) const = default;
};

// The items of a field list (";" between them, a trailing ";" adds none).
QList<TTextImportItem> parseImportFieldList(const QString &fieldList);

class TTextImport {
public:
    // The most rows one line can make by "$CNT".
    static constexpr int kMaxLineCount = 10000;

    // The events (not owned, may be none) are the list window's scripts.
    TTextImport(TConnection &connection, const QString &tableName, TBrowserScriptEvents *events = nullptr);

    // Imports the file; an empty field list is the file's first line. Answers
    // the number of lines imported (a line repeated by "$CNT" counts once), or
    // none when the progress (which may be none) was cancelled: nothing of the
    // file stays then.
    std::optional<int> importFile(const QString &fileName, const QString &fieldList,
                                  TAbstractProgress *progress = nullptr);

private:
    void importLine(TDataSet &target, const QList<TTextImportItem> &items, const QStringList &values);

    TConnection &m_connection;
    QString m_tableName;
    TBrowserScriptEvents *m_events;
};
