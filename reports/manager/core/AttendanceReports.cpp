/*
 * Supplies what the attendance reports work with: the months to choose from, the variables of the
 * chosen month and person, the SQL of the data and of the list of persons, and the report
 * category. The parameters in attendanceCategorySQL() bear the names of variables set by
 * setAttendanceReportVariables(), so a name has to change in both. attendancePersonCaption() reads
 * columns that attendancePersonsSQL() selects. The category does not fetch its own SQL:
 * createAttendanceCategory() gets a ready dataset from the caller.
 */
#include "AttendanceReports.h"

#include "DBPlatform.h"
#include "DatabaseCollation.h"
#include "GTranslate.h"
#include "TDateTime.h"
#include "TDataSet.h"
#include "TFastReportGenerator.h"
#include "TField.h"
#include "TReportCategory.h"
#include "TReportManager.h"

#include <QLocale>

QList<TPeriodInfo> attendancePeriods(const QDate &today)
{
    // Counting back from the first of the month avoids clipped days: a month before 31 March would
    // be the end of February.
    const QDate first(today.year(), today.month(), 1);
    const QLocale locale;
    QList<TPeriodInfo> periods;
    // Thirteen entries, newest first, so the same month of last year is included: for 15 March
    // 2024 they run from March 2024 to March 2023.
    for (int i = 0; i <= 12; ++i) {
        const QDate month = first.addMonths(-i);
        periods.append({locale.standaloneMonthName(month.month(), QLocale::LongFormat) + u' '
                            + QString::number(month.year()),
                        month});
    }
    return periods;
}

// Writes every variable on each call, empty ones too, so no value of a person chosen earlier is
// left in the container.
void setAttendanceReportVariables(TGConfigurationContainer &v, const TPeriodInfo &period,
                                  const TAttendancePerson &person, const TDBConnectionInfo &dialect)
{
    // Has to be the first of a month, since the other dates are derived from it. For 1 February
    // 2024 the end is 29 February (1 March less a day) and the previous period starts on 1
    // January.
    const QDate start = period.firstDay;
    const QDate end = start.addMonths(1).addDays(-1);
    const QDate previous = start.addMonths(-1);
    const auto date = [](const QDate &d) { return EncodeDate(d.year(), d.month(), d.day()); };
    v.currentSetInteger(QStringLiteral("TypObdobi"), 0, true);
    v.currentSetString(QStringLiteral("NazevTypuObdobi"), gtr(QStringLiteral("Období")), true);
    v.currentSetString(QStringLiteral("NazevTypuObdobiDo"), QString(), true);
    v.currentSetDateTime(QStringLiteral("PocatekZvolenehoObdobi"), date(start), true);
    v.currentSetDateTime(QStringLiteral("KonecZvolenehoObdobi"), date(end), true);
    v.currentSetString(QStringLiteral("NazevZvolenehoObdobi"), period.caption, true);
    v.currentSetString(QStringLiteral("NazevZvolenehoObdobiDo"), QString(), true);
    v.currentSetString(QStringLiteral("PocatekZvolenehoObdobi_SQL_Const"),
                       DB_DateToSQLConst(dialect, false, date(start)), true);
    v.currentSetString(QStringLiteral("KonecZvolenehoObdobi_SQL_Const"), DB_DateToSQLConst(dialect, false, date(end)),
                       true);
    v.currentSetDateTime(QStringLiteral("PocatekPredchozihoObdobi"), date(previous), true);
    // With 0 the first condition in attendanceCategorySQL() holds for everybody and Osoba_RC does
    // not matter; with 1 only the person with that RC is left.
    v.currentSetInteger(QStringLiteral("Jen_Zvolena_Osoba"), person.only ? 1 : 0, true);
    v.currentSetString(QStringLiteral("Osoba_RC"), person.only ? person.rc : QString(), true);
    v.currentSetString(QStringLiteral("Osoba_OsobniCislo"), person.only ? person.osobniCislo : QString(), true);
    // Without a chosen person, or with no valid start date, the value is 0, and the SQL constant
    // below is made from that same 0.
    const TDateTime started = person.only && person.datumNastupu.isValid() ? date(person.datumNastupu) : 0;
    v.currentSetDateTime(QStringLiteral("Osoba_DatumNastupu"), started, true);
    v.currentSetString(QStringLiteral("Osoba_DatumNastupu_SQL_Const"), DB_DateTimeToSQLConst(dialect, false, started),
                       true);
}

// Selects employments that overlap the period: begun by its end and not finished before its start.
// One from 10 January to 5 February 2024 is in the February report but not in March. An open end
// counts as still running. The test of DatumVraceni belongs in the join: in WHERE it would not
// keep a person whose only card has been returned, who now stays with an empty KodKarty.
QString attendanceCategorySQL()
{
    return QStringList{
        QStringLiteral("SELECT Osoba.RC, Osoba.Titul, Osoba.Jmeno, Osoba.Prijmeni, PracovniPomer.OsobniCislo, PracovniPomer.DatumNastupu, "
                       "PracovniPomer.DatumUkonceni, PrirazeniKarty.KodKarty"),
        QStringLiteral("FROM ((Osoba "),
        QStringLiteral("LEFT OUTER JOIN PracovniPomer ON  (PracovniPomer.RC = Osoba.RC))"),
        QStringLiteral("LEFT OUTER JOIN PrirazeniKarty ON  (PrirazeniKarty.RC = PracovniPomer.RC)"),
        QStringLiteral("AND (PrirazeniKarty.OsobniCislo = PracovniPomer.OsobniCislo)"),
        QStringLiteral("AND (PrirazeniKarty.DatumNastupu = PracovniPomer.DatumNastupu)"),
        QStringLiteral("AND (PrirazeniKarty.DatumVraceni IS NULL))"),
        QStringLiteral("WHERE ((:Jen_Zvolena_Osoba = 0) OR (Osoba.RC = :Osoba_RC))"),
        QStringLiteral("AND (PracovniPomer.DatumNastupu <= :KonecZvolenehoObdobi)"),
        QStringLiteral("AND ((PracovniPomer.DatumUkonceni >= :PocatekZvolenehoObdobi) OR "
                       "(PracovniPomer.DatumUkonceni IS NULL))"),
    }
        .join(u'\n');
}

// One row per employment, not per person: somebody with two employments is listed twice, told
// apart by OsobniCislo and DatumNastupu.
QString attendancePersonsSQL(TConnection &connection)
{
    return QStringLiteral("SELECT Osoba.RC, Osoba.Prijmeni, Osoba.Jmeno, PracovniPomer.OsobniCislo, "
                          "PracovniPomer.DatumNastupu\n"
                          "FROM Osoba, PracovniPomer\n"
                          "WHERE (PracovniPomer.RC = Osoba.RC)\n"
                          "ORDER BY %1, %2")
        .arg(nameOrderItem(connection, QStringLiteral("Osoba.Prijmeni"), QStringLiteral("Osoba")),
             nameOrderItem(connection, QStringLiteral("Osoba.Jmeno"), QStringLiteral("Osoba")));
}

// A field the user may not read counts as empty and drops out, without leaving a stray space
// between the names. With only Prijmeni readable the caption is "Novák"; RC, if readable, follows
// after three spaces.
QString attendancePersonCaption(const TDataSet &persons, const std::function<bool(const TField &)> &mayRead)
{
    const auto part = [&](const char *name) {
        const TField &field = persons.fieldByName(QLatin1String(name));
        return mayRead(field) ? field.asString().trimmed() : QString();
    };
    QStringList names{part("Prijmeni"), part("Jmeno")};
    names.removeAll(QString());
    const QString rc = part("RC");
    return rc.isEmpty() ? names.join(u' ') : names.join(u' ') + QStringLiteral("   ") + rc;
}

TReportCategory *createAttendanceCategory(TReportManager &manager, TDataSet *query)
{
    TReportCategory *category =
        TReportCategory::Create(&manager, true, true, QStringLiteral("Dochazka"), gtr(QStringLiteral("Docházka")),
                                TReport::kImplicitUser, false, query, QString());
    category->setDescription(gtr(QStringLiteral("Docházka.")));
    return category;
}

TReportGeneratorClass TFR_ARM_Report::getReportGeneratorClass() const
{
    return TFastReportGenerator::generatorClass();
}

// Returns a factory, not a report: each call of it makes a new TFR_ARM_Report owned by whoever
// called.
TReportClass TFR_ARM_Report::cls()
{
    return [] { return std::make_unique<TFR_ARM_Report>(); };
}
