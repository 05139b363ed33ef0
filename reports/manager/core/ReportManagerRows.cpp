/*
 * Runs the report manager's database work and turns database errors into TReportManagerException
 * with a readable text in front. Reading starts with open(), after which text, flag and blobField
 * take values from the current row; changes go through execute and update.
 */
#include "ReportManagerRows.h"

#include "TConnection.h"
#include "TDataSet.h"

namespace ReportManagerRows {

std::unique_ptr<TDataSet> open(TConnection &connection, const QString &sql, const QVariantList &values,
                               const QString &method, const QString &table)
{
    auto ds = std::make_unique<TDataSet>(&connection);
    ds->setSQL(sql);
    try {
        // Value i goes to parameter i, so the list must follow the order of the parameters. An
        // error while setting a value gets the same message as a failed opening.
        for (int i = 0; i < values.size(); ++i)
            ds->parameters()[i].setValue(values.at(i));
        ds->open();
    } catch (const TGException &e) {
        throw TReportManagerException(methodErrorPrefix(method) + u' '
                                      + QStringLiteral("Nelze otevřít tabulku: \"%1\" !").arg(table) + u'\r'
                                      + e.message());
    }
    return ds;
}

TField &blobField(TDataSet &dataSet, const QString &column, const QString &method, const QString &table)
{
    TField *field = dataSet.findField(column);
    // A column that is not found ends in the same message as one of another type.
    if (!field || !field->isBlob())
        throw TReportManagerException(methodErrorPrefix(method) + u' '
                                      + QStringLiteral("Pole: \"%1\", v tabulce: \"%2\", není typu BLOB!")
                                            .arg(column, table));
    return *field;
}

QString text(const TDataSet &dataSet, const QString &column)
{
    QString value = dataSet.fieldByName(column).asString();
    qsizetype n = value.size();
    while (n > 0 && value.at(n - 1).isSpace())
        --n;
    value.truncate(n);
    // Leading white space goes here too, so "  A " gives "A".
    return value.trimmed();
}

bool flag(const TDataSet &dataSet, const QString &column)
{
    const TField &field = dataSet.fieldByName(column);
    // NULL is tested first and never reaches asInteger; a value such as 2 is false.
    return !field.isNull() && field.asInteger() == 1;
}

void execute(TConnection &connection, const QString &sql, const QVariantList &values, const QString &failureText)
{
    try {
        // Only a TGException is reworded; other exceptions pass through unchanged, in update as
        // well.
        connection.execute(sql, values);
    } catch (const TGException &e) {
        throw TReportManagerException(failureText + u'\r' + e.message());
    }
}

void update(TConnection &connection, TRowAsRead &row, const QList<QPair<QString, QVariant>> &changes,
            const QString &failureText)
{
    try {
        row.update(connection, changes);
    } catch (const TGException &e) {
        throw TReportManagerException(failureText + u'\r' + e.message());
    }
}

} // namespace ReportManagerRows
