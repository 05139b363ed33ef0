#pragma once
// The attendance application's report manager without its window: manager
// number 0 with the fixed category "Docházka" over the persons and their
// employments, the periods offered (the current month and the twelve before
// it), the persons to choose from, and the 15 report variables of a period
// and an optional person. Its reports print through the band report
// generator (TFR_ARM_Report).

#include "TReport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TConnection;
class TDBConnectionInfo;
class TDataSet;
class TField;
class TReportManager;

inline constexpr int kAttendanceManagerNumber = 0;

// A period of the list: the first day of a month and its caption.
struct TPeriodInfo {
    QString caption;
    QDate firstDay;
};

// 13 months, newest first, from the month of today; captions "<month> <year>".
QList<TPeriodInfo> attendancePeriods(const QDate &today);

// The person chosen in the window (only when "Jen osoba" is ticked).
struct TAttendancePerson {
    bool only = false;
    QString rc;
    QString osobniCislo;
    QDate datumNastupu;
};

// The 15 variables of the period and person, in their order; dates as dates,
// and as the dialect's literals in the "_SQL_Const" variables.
void setAttendanceReportVariables(TGConfigurationContainer &variables, const TPeriodInfo &period,
                                  const TAttendancePerson &person, const TDBConnectionInfo &dialect);

// The statement of the fixed category: every employment that overlaps the
// period, of all persons or of the chosen one, with the card of the employment.
QString attendanceCategorySQL();
// One row per person and employment for the person lookup (RC, Prijmeni,
// Jmeno, OsobniCislo, DatumNastupu), by surname and first name in their
// Czech order.
QString attendancePersonsSQL(TConnection &connection);
// How the lookup names the person of the current row: surname, first name
// and birth number, each only where the user may read its column.
QString attendancePersonCaption(const TDataSet &persons, const std::function<bool(const TField &)> &mayRead);

// Creates the fixed category "Dochazka" in the manager over the program's query.
TReportCategory *createAttendanceCategory(TReportManager &manager, TDataSet *query);

class TFR_ARM_Report : public TReport {
public:
    TReportGeneratorClass getReportGeneratorClass() const override;
    static TReportClass cls();
};
