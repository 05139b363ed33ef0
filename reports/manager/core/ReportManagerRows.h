#pragma once
// The row work shared by report-manager categories and reports: queries over
// the report-manager tables with every value bound, the messages of failures
// to open them, and the blob columns that hold the containers.

#include "RowAsRead.h"
#include "TGException.h"

#include <QString>
#include <QVariantList>
#include <memory>

class TConnection;
class TDataSet;
class TField;

KVORIX_EXCEPTION(TReportManagerException, TGException)

namespace ReportManagerRows {

// A query of the statement with its "?" values bound, opened. A failure to open
// is raised as "Chyba v metodě <method> ! Nelze otevřít tabulku: "<table>" !",
// a carriage return and the database's message.
std::unique_ptr<TDataSet> open(TConnection &connection, const QString &sql, const QVariantList &values,
                               const QString &method, const QString &table);
// The blob column of the current row; a column of another type raises "Chyba v
// metodě <method> ! Pole: "<column>", v tabulce: "<table>", není typu BLOB!".
TField &blobField(TDataSet &dataSet, const QString &column, const QString &method, const QString &table);
// A column's String value without its trailing blanks.
QString text(const TDataSet &dataSet, const QString &column);
// SMALLINT flag columns: 1 is true, anything else (NULL too) false.
bool flag(const TDataSet &dataSet, const QString &column);
inline int flagValue(bool on) { return on ? 1 : 0; }
// Runs a statement without result rows; a failure is raised with the text and
// a carriage return in front of the database's message.
void execute(TConnection &connection, const QString &sql, const QVariantList &values, const QString &failureText);
// Changes the columns of the row as it was read, while it still is so
// (TRowAsRead::update); a failure is raised as execute() raises it.
void update(TConnection &connection, TRowAsRead &row, const QList<QPair<QString, QVariant>> &changes,
            const QString &failureText);

} // namespace ReportManagerRows
