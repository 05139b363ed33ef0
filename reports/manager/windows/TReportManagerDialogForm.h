#pragma once
// The attendance application's report manager: the report-manager window for
// manager number 0 with the fixed category "Docházka", a period (the current
// month or one of the twelve before it) and optionally one person, whose
// values reach the category's statement and the reports as the 15 report
// variables. Without the switch "maintenance" the actions that change the
// catalogue are hidden.

#include "AttendanceReports.h"
#include "TAbstractReportManagerDialogForm.h"

class QCheckBox;
class QComboBox;
class QLabel;

class TReportManagerDialogForm : public TAbstractReportManagerDialogForm {
    Q_OBJECT
public:
    explicit TReportManagerDialogForm(QWidget *owner);
    ~TReportManagerDialogForm() override;

    void updateReportActions() override;
    void setReportVariables(TGConfigurationContainer &variables) override;
    void loadCategoriesAndReports() override;

    // The periods from the month of the day, the first selected.
    void fillPeriodList(const QDate &today);
    const QList<TPeriodInfo> &periods() const { return m_periods; }
    // The person the lookup stands on (empty when there is none).
    TAttendancePerson chosenPerson() const;

    QWidget *P_Filter;
    QLabel *L_Obdobi;
    QComboBox *CB_QF_Obdobi;
    QCheckBox *CB_QF_JenOsoba;
    QComboBox *DBLCB_QF_Osoba;

private:
    void loadPersons();

    std::unique_ptr<TDataSet> Q_Osoba;
    QList<TPeriodInfo> m_periods;
    struct PersonRow {
        QString rc, osobniCislo;
        QDate datumNastupu;
    };
    QList<PersonRow> m_persons;
};
