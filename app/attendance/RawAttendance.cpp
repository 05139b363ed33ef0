/*
 * Composes the SQL of the raw attendance list, keeps its quick filter in the settings and exports
 * its rows to a history file. The list's statement comes as lines without a WHERE or an ORDER BY,
 * so that a caller can add the filter's condition and an order of its own. The filter travels from
 * the settings into a plain struct and from there into a condition text. The export works on a
 * data set that is already open and moves its cursor. It reads its columns by name, so those names
 * tie it to the statement.
 */
#include "RawAttendance.h"
#include "OpenDatabaseFiles.h"

#include "AnsiCodePage.h"
#include "DatabaseCollation.h"
#include "DBSQLUtils.h"
#include "THistoryFileLine.h"
#include "TAbstractProgress.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "WholeSaveFile.h"

#include <QSaveFile>
#include <cmath>

// A blank description counts as missing: trim makes "  " into '', nullif makes that null, and
// coalesce then takes the code.
QStringList rawAttendanceSQL()
{
    // Outer joins: a record whose person or operation was deleted stays listed
    // (and exported) with empty names. An operation without a name shows its code.
    return {QStringLiteral("select PuvodniDochazka.*, "),
            QStringLiteral("          coalesce(nullif(trim(OperaceDochazky.popis), ''), PuvodniDochazka.KodOperace) "
                           "as OperacePopis, "),
            QStringLiteral("          S_AnoNe.Popis as ManualneVlozenoPopis,"),
            QStringLiteral("          osoba.jmeno, osoba.prijmeni, osoba.titul "),
            QStringLiteral("from ((PuvodniDochazka "),
            QStringLiteral("    left outer join OperaceDochazky on (OperaceDochazky.kod = PuvodniDochazka.KodOperace))"),
            QStringLiteral("    left outer join Osoba on (osoba.RC = PuvodniDochazka.RC))"),
            QStringLiteral("    left outer join S_AnoNe on (S_AnoNe.kod = PuvodniDochazka.VlozenoManualne)")};
}

// Sorts by the two name columns and not by the joined text, so the surname decides first and the
// first name only between equal surnames.
QStringList rawAttendancePersonLookupSQL(TConnection &connection)
{
    const QString concat = SQL_StrConcatOperator(connection);
    return {QStringLiteral("SELECT RC, prijmeni") + concat + QStringLiteral("' '") + concat
                + QStringLiteral("jmeno as Prijmeni_Jmeno"),
            QStringLiteral("FROM Osoba"),
            QStringLiteral("ORDER BY %1, %2").arg(nameOrderItem(connection, QStringLiteral("Prijmeni"), QStringLiteral("Osoba")),
                                                   nameOrderItem(connection, QStringLiteral("Jmeno"), QStringLiteral("Osoba")))};
}

QStringList rawAttendanceOperationLookupSQL(TConnection &connection)
{
    return {QStringLiteral("SELECT kod, Popis"), QStringLiteral("FROM OperaceDochazky"),
            QStringLiteral("ORDER BY ") + nameOrderItem(connection, QStringLiteral("Popis"))};
}

// Each box that is on adds one condition in its own parentheses, and joinSQLConditions makes one
// text of them. The columns carry their table's name because the statement joins tables that share
// names such as RC.
QString rawAttendanceFilterCondition(const TDBConnectionInfo &connection, const TRawAttendanceFilter &filter)
{
    QStringList conditions;
    if (filter.byDateTime) {
        // The whole day of the date picker and the time of day of the time picker.
        const auto moment = [&](TDateTime date, TDateTime time) {
            // Only the day is taken from the date and only the fraction from the time: 45717.375
            // with a time of 0.25 gives 06:00 of day 45717. The absolute value keeps the time of
            // day positive when the time lies before day zero.
            return DB_DateTimeToSQLConst(connection, false,
                                         ComposeDateTime(std::trunc(date), std::fabs(time - std::trunc(time))));
        };
        // With a timeTo of 0 the range ends at the first moment of dateTo, not at the end of that
        // day.
        conditions << QStringLiteral("((PuvodniDochazka.DatumCasOperace >= ") + moment(filter.dateFrom, filter.timeFrom)
                          + QStringLiteral(") and (PuvodniDochazka.DatumCasOperace <= ")
                          + moment(filter.dateTo, filter.timeTo) + QStringLiteral("))");
    }
    // The value is turned into a literal by the database layer, so a quote in it remains part of
    // the value.
    if (filter.byPerson)
        conditions << QStringLiteral("(PuvodniDochazka.RC = ") + DB_VariantToSQLConst(connection, filter.personRC, false)
                          + QLatin1Char(')');
    if (filter.byOperation)
        conditions << QStringLiteral("(PuvodniDochazka.KodOperace = ")
                          + DB_VariantToSQLConst(connection, filter.operation, false) + QLatin1Char(')');
    return joinSQLConditions(conditions);
}

// The keys and defaults here must match those in writeRawAttendanceFilter. A value equal to its
// default is not stored, so a different default here would bring back another value than the one
// saved.
TRawAttendanceFilter readRawAttendanceFilter(const TGConfigurationContainer &settings, TDateTime today)
{
    TRawAttendanceFilter f;
    f.byDateTime = settings.getBooleanDefault(QStringLiteral("QF_JenDatumCasOdDo"), false);
    f.dateFrom = settings.getDateTimeDefault(QStringLiteral("QF_DatumOd"), today);
    f.dateTo = settings.getDateTimeDefault(QStringLiteral("QF_DatumDo"), today);
    f.timeFrom = settings.getDateTimeDefault(QStringLiteral("QF_CasOd"), 0);
    f.timeTo = settings.getDateTimeDefault(QStringLiteral("QF_CasDo"), 0);
    f.byPerson = settings.getBooleanDefault(QStringLiteral("QF_JenOsoba"), false);
    f.personRC = settings.getStringDefault(QStringLiteral("QF_OsobaRC"), QString());
    f.byOperation = settings.getBooleanDefault(QStringLiteral("QF_JenOperace"), false);
    f.operation = settings.getStringDefault(QStringLiteral("QF_Operace"), QString());
    return f;
}

// The filter's dates are compared with the today passed in, so a date equal to it leaves no key
// behind.
void writeRawAttendanceFilter(TGConfigurationContainer &settings, const TRawAttendanceFilter &f, TDateTime today)
{
    settings.setBooleanDefault(QStringLiteral("QF_JenDatumCasOdDo"), f.byDateTime, false);
    settings.setDateTimeDefault(QStringLiteral("QF_DatumOd"), f.dateFrom, today);
    settings.setDateTimeDefault(QStringLiteral("QF_DatumDo"), f.dateTo, today);
    settings.setDateTimeDefault(QStringLiteral("QF_CasOd"), f.timeFrom, 0);
    settings.setDateTimeDefault(QStringLiteral("QF_CasDo"), f.timeTo, 0);
    settings.setBooleanDefault(QStringLiteral("QF_JenOsoba"), f.byPerson, false);
    settings.setStringDefault(QStringLiteral("QF_OsobaRC"), f.personRC, QString());
    settings.setBooleanDefault(QStringLiteral("QF_JenOperace"), f.byOperation, false);
    settings.setStringDefault(QStringLiteral("QF_Operace"), f.operation, QString());
}

// The rows are walked from the first one whatever the cursor's position was. Afterwards the cursor
// is past the end, or on the row where the export was cancelled.
bool writeRawAttendanceHistoryFile(TDataSet &rows, const QString &fileName, TAbstractProgress &progress)
{
    // Written whole under a temporary name: a Storno or a failure leaves an
    // older file of the name as it was.
    OpenDatabaseFiles::refuse(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ERawAttendanceExportError(QStringLiteral("Chyba při vytvoření souboru: \"%1\" !").arg(fileName)
                                        + QLatin1Char('\r') + file.errorString());
    // A column the data set lacks gives an empty item instead of an error. Trimming drops the
    // padding of fixed-width columns, which would otherwise get into the line.
    const auto text = [&](const char *field) {
        TField *f = rows.findField(QLatin1String(field));
        return f ? f->asString().trimmed() : QString();
    };
    rows.first();
    while (!rows.eof()) {
        // Asked before the row is written, so a cancel at the first row writes nothing. A data set
        // without rows never asks.
        if (progress.Step(1)) {
            file.cancelWriting();
            return false;
        }
        TField &stamp = rows.fieldByName(QStringLiteral("DatumCasOperace"));
        const QByteArray line = toAnsi(historyFileLine(text("Terminal"), text("Karta"), text("KodOperace"),
                                                       stamp.asDateTime()));
        // Compared with the length after the conversion to ANSI, in bytes; a partial write is a
        // failure too. The exception leaves the file uncommitted, so the older one stays.
        if (file.write(line) != line.size())
            throw ERawAttendanceExportError(QStringLiteral("Chyba při zápisu do souboru: \"%1\" !").arg(fileName)
                                            + QLatin1Char('\r') + file.errorString());
        rows.next();
    }
    // Only here does the new content take the place of the older file. An empty data set gets here
    // too and leaves a file of zero length.
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw ERawAttendanceExportError(QStringLiteral("Chyba při zápisu do souboru: \"%1\" !").arg(fileName)
                                        + QLatin1Char('\r') + failure);
    return true;
}
