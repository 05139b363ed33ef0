/*
 * Adds a filter row for a period and a person to the inherited report-manager window and turns the
 * choice into report variables. The constructor builds the row, prepares the category's data set,
 * runs the inherited initialisation and then fills the two combo boxes. Each combo box has a list
 * beside it, m_periods or m_persons, in the same order, so a combo index is also a list index. The
 * choice is not stored anywhere else: setReportVariables() reads the widgets at the moment it is
 * called.
 */
#include "TReportManagerDialogForm.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "GSysUtil.h"
#include "HelpPages.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TReportManager.h"
#include "TReportRows.h"
#include "TReportSession.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QVBoxLayout>

TReportManagerDialogForm::TReportManagerDialogForm(QWidget *owner)
    : TAbstractReportManagerDialogForm(owner, kAttendanceManagerNumber, TFR_ARM_Report::cls())
{
    TWaitCursor wait;
    setObjectName(QStringLiteral("TReportManagerDialogForm"));
    // The help of the main window's action that opens it.
    setHelpContext(this, 10270);
    L_Obdobi = new QLabel(QStringLiteral("Období"));
    L_Obdobi->setObjectName(QStringLiteral("L_Obdobi"));
    CB_QF_Obdobi = new QComboBox;
    CB_QF_Obdobi->setObjectName(QStringLiteral("CB_QF_Obdobi"));
    CB_QF_JenOsoba = new QCheckBox(QStringLiteral("Jen osoba"));
    CB_QF_JenOsoba->setObjectName(QStringLiteral("CB_QF_JenOsoba"));
    DBLCB_QF_Osoba = new QComboBox;
    DBLCB_QF_Osoba->setObjectName(QStringLiteral("DBLCB_QF_Osoba"));
    DBLCB_QF_Osoba->setMinimumWidth(260);
    auto *row = new QHBoxLayout;
    row->addWidget(L_Obdobi);
    row->addWidget(CB_QF_Obdobi);
    row->addSpacing(16);
    row->addWidget(CB_QF_JenOsoba);
    row->addWidget(DBLCB_QF_Osoba, 1);
    P_Filter = new QWidget;
    P_Filter->setObjectName(QStringLiteral("P_Filter"));
    P_Filter->setLayout(row);
    row->setContentsMargins(4, 4, 4, 0);
    // The cast is unchecked, so the base constructor must already have given the window a
    // QVBoxLayout. Position 0 puts the filter above what the base placed there.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, P_Filter);

    // The fixed category's statement runs on the program's connection.
    Q_Osoba = std::make_unique<TDataSet>(&TReportSession::current().connection());
    // The statement is set but not run here. The data set is ready before initialise(), so
    // loadCategoriesAndReports() has it to pass on from then on.
    Q_Osoba->setSQL(attendanceCategorySQL());
    Q_Osoba->setReadOnly(true);
    initialise();
    loadPersons();
    fillPeriodList(QDate::currentDate());
}

// Defined here, where TDataSet is a complete type, because the unique_ptr has to delete it.
TReportManagerDialogForm::~TReportManagerDialogForm() = default;

void TReportManagerDialogForm::loadCategoriesAndReports()
{
    // Runs before the base loads, so that the fixed category already exists in the manager by
    // then.
    createAttendanceCategory(manager(), Q_Osoba.get());
    TAbstractReportManagerDialogForm::loadCategoriesAndReports();
}

void TReportManagerDialogForm::loadPersons()
{
    TConnection &connection = TReportSession::current().connection();
    TDataSet persons(&connection);
    // Only the persons and employments the user's row restriction lets him see.
    QStringList statement = attendancePersonsSQL(connection).split(u'\n');
    const TBrowserServices &services = TBrowserServices::instance();
    // The condition is worked into the statement's lines, which is why the SQL was split at its
    // line ends. The restrictions of both tables are joined into one condition first.
    addSQLWhereCondition(statement,
                         joinSQLConditions({services.tableRestrictionCondition(QStringLiteral("Osoba")),
                                            services.tableRestrictionCondition(QStringLiteral("PracovniPomer"))}),
                         getDBPlatformOfConnection(connection));
    persons.setSQLLines(statement);
    persons.setReadOnly(true);
    persons.open();
    DBLCB_QF_Osoba->clear();
    m_persons.clear();
    for (persons.first(); !persons.eof(); persons.next()) {
        const QString rc = persons.fieldByName(QStringLiteral("RC")).asString().trimmed();
        const QDateTime started = dateTimeToQDateTime(persons.fieldByName(QStringLiteral("DatumNastupu")).asDateTime());
        // The row and its caption are added in the same pass and no record is skipped.
        // chosenPerson() relies on this when it uses the combo index to look into m_persons.
        m_persons.append({rc, persons.fieldByName(QStringLiteral("OsobniCislo")).asString().trimmed(), started.date()});
        DBLCB_QF_Osoba->addItem(attendancePersonCaption(persons, ReportRows::sessionMayRead));
    }
    if (!m_persons.isEmpty())
        DBLCB_QF_Osoba->setCurrentIndex(0);
}

void TReportManagerDialogForm::fillPeriodList(const QDate &today)
{
    m_periods = attendancePeriods(today);
    CB_QF_Obdobi->clear();
    for (const TPeriodInfo &p : m_periods)
        CB_QF_Obdobi->addItem(p.caption);
    CB_QF_Obdobi->setCurrentIndex(0);
}

TAttendancePerson TReportManagerDialogForm::chosenPerson() const
{
    TAttendancePerson person;
    person.only = CB_QF_JenOsoba->isChecked();
    const int i = DBLCB_QF_Osoba->currentIndex();
    // The key values are copied only when the box is checked and the index lies within the list.
    // Otherwise they keep their defaults, for example when the user may see no person and the
    // index is -1.
    if (person.only && i >= 0 && i < m_persons.size()) {
        person.rc = m_persons.at(i).rc;
        person.osobniCislo = m_persons.at(i).osobniCislo;
        person.datumNastupu = m_persons.at(i).datumNastupu;
    }
    return person;
}

void TReportManagerDialogForm::setReportVariables(TGConfigurationContainer &variables)
{
    TAbstractReportManagerDialogForm::setReportVariables(variables);
    const int i = CB_QF_Obdobi->currentIndex();
    // When the combo box has no selection, the first period counted from today stands in, so the
    // reports still get a period.
    const TPeriodInfo period = i >= 0 && i < m_periods.size() ? m_periods.at(i)
                                                              : attendancePeriods(QDate::currentDate()).first();
    setAttendanceReportVariables(variables, period, chosenPerson(),
                                 TDBConnectionInfo(TReportSession::current().connection()));
}

void TReportManagerDialogForm::updateReportActions()
{
    // The base sets the actions' states first and the loop then overrides them; in the other order
    // the base could enable them again. In maintenance mode the base's result stays as it is.
    TAbstractReportManagerDialogForm::updateReportActions();
    if (TReportSession::current().maintenanceMode())
        return;
    for (QAction *a : {A_NewReport, A_NewReportFromCopy, A_EditReport, A_RenameReport, A_Properties, A_DeleteReport}) {
        a->setEnabled(false);
        a->setVisible(false);
    }
}
