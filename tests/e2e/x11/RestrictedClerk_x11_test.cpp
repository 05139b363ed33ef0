// The administrator gives a clerk every right but restricts his employments
// to the main ones ("HPP"); the clerk logs in by the login dialog and sees,
// in the persons list, in the employee list of the attendance category and in
// an export of the persons list, only the rows of those employments: the
// persons of the other employments keep their row in the list and the export,
// without their employment's number, start or card.

#include "ClerkAtTheKeyboard.h"

#include "KeptPicture.h"
#include "MainMenuInfo.h"
#include "PublicVariables.h"
#include "TCSB_Osoba.h"
#include "TConnection.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TField.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TRightsPages.h"
#include "TSecurityHooks.h"
#include "TSubjectAdministration.h"
#include "loginDlg.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>

namespace {

using namespace kvorix::testkit;

struct Employee {
    const char *rc, *name, *surname, *number, *type, *card;
};
// One employee of each type; only the first is the clerk's.
const Employee kFirm[] = {
    {"8101", "Hana", "Hlavni", "H-101", "HPP", "K-H101"},
    {"8102", "Dana", "Dohodova", "D-202", "DPP", "K-D202"},
    {"8103", "Cyril", "Cinny", "C-303", "DPČ", "K-C303"},
};
const QString kPassword = QStringLiteral("heslo referenta");

class RestrictedClerkJourney : public ClerkJourney {
protected:
    // The employees, their cards and a day of attendance each.
    void addFirm()
    {
        TConnection &db = module->connection();
        const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
        const QDate yesterday = QDate::currentDate().addDays(-1);
        for (const Employee &e : kFirm) {
            const QString rc = QString::fromLatin1(e.rc), number = QString::fromLatin1(e.number),
                          card = QString::fromLatin1(e.card);
            db.execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (?, ?, ?)"),
                       {rc, QString::fromLatin1(e.name), QString::fromLatin1(e.surname)});
            db.execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, TypPracovnihoPomeru) "
                                      "values (?, ?, ?, ?)"),
                       {rc, number, start, QString::fromUtf8(e.type)});
            db.execute(QStringLiteral("insert into Karta (Kod, ID) values (?, ?)"), {card, rc.toInt()});
            db.execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                      "DatumPrideleni) values (?, ?, ?, ?, ?)"),
                       {rc, number, start, card, start});
            for (const auto &[operation, at] : {std::pair{"P", QTime(7, 0)}, std::pair{"O", QTime(15, 30)}})
                db.execute(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, "
                                          "DatumCasOperace, KodOperace, Karta, VlozenoManualne) "
                                          "values (?, ?, ?, ?, ?, ?, 0)"),
                           {rc, number, start, QDateTime(yesterday, at), QLatin1String(operation), card});
        }
    }

    // As the administrator does in the users editor: named users, the clerk
    // made with a password, every right granted on each page, and his
    // employments restricted to the main ones.
    void restrictClerk()
    {
        TSecurity &admin = *module->security();
        TDBPublicVariables(&module->connection(), QStringLiteral("KVORIX"))
            .setValue(QStringLiteral("SecurityType"), QStringLiteral("2"), QString());
        TSecurityHooks hooks;
        TUsersAdministration users(admin, hooks);
        const QString clerk = users.createUser(QStringLiteral("referent"), kPassword, false, QString());
        ASSERT_EQ(clerk, QStringLiteral("REFERENT"));
        TDataSet row(&module->connection());
        row.setSQL(QStringLiteral("select * from SYS_USR where applicationID = 'KVORIX' and UserName = 'REFERENT'"));
        row.open();
        TRightsPages pages(admin);
        pages.setSubjectRow(&row);
        pages.loadTables();
        pages.buildMenuRightsTree(mainMenuInfo(window->menuBar(), invisibleMenuItems(window->menuBar())));
        pages.buildReportRightsTree();
        const TRightsPages::TPage all[] = {TRightsPages::Basic, TRightsPages::Menu, TRightsPages::Database,
                                           TRightsPages::ReportManager};
        for (TRightsPages::TPage page : all)
            pages.loadPage(page);
        pages.grantAll();
        int employments = -1, type = -1;
        for (size_t i = 0; i < pages.tables().size(); ++i)
            if (pages.tables()[i].ObjectName == QStringLiteral("PracovniPomer"))
                employments = int(i);
        ASSERT_GE(employments, 0);
        pages.selectTable(employments);
        for (size_t i = 0; i < pages.fields().size(); ++i)
            if (pages.fields()[i].ObjectName == QStringLiteral("TypPracovnihoPomeru"))
                type = int(i);
        ASSERT_GE(type, 0);
        pages.storeFieldRestriction(type, QStringLiteral("HPP"));
        for (TRightsPages::TPage page : all)
            pages.storePage(page);
    }

    // The program started again; the clerk types his name and password into
    // the login dialog (where Enter moves to the next field) and clicks OK.
    void logInAsClerk()
    {
        showMessageBoxes = false;
        bool started = false;
        ASSERT_TRUE(throughModal(QStringLiteral("TLoginDialogForm"), [&] { started = start(); }, [](QWidget *w) {
            auto *login = qobject_cast<TLoginDialogForm *>(w);
            ASSERT_TRUE(login);
            ASSERT_TRUE(waitUntil([login] { return login->isActiveWindow(); }));
            keepPicture(login->grab().toImage(), QStringLiteral("restricted-clerk-login.png"));
            ASSERT_TRUE(tabTo(login->EditUserName));
            keys(QStringLiteral("ctrl+a"));
            type(QStringLiteral("referent"));
            ASSERT_TRUE(tabTo(login->EditPassword));
            type(kPassword);
            ASSERT_TRUE(waitUntil([login] { return login->EditPassword->text() == kPassword; }));
            click(login->B_OK);
            waitUntil([login] { return !login->isVisible(); });
        }));
        ASSERT_TRUE(started && module->connection().connected()) << takeMessages().join(u'\n').toStdString();
        ASSERT_EQ(module->security()->userName(), QStringLiteral("REFERENT"));
        ASSERT_FALSE(module->security()->admin());
        showMessageBoxes = true;
        window->resize(1100, 800);
        window->activateWindow();
        ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow(); }));
    }

    QString database() const { return firebird() ? QStringLiteral("firebird") : QStringLiteral("sqlite"); }
};

// Every text of the grid's cells, a row's cells joined by "|".
QStringList gridTexts(const TDBGrid *grid)
{
    const QAbstractItemModel *model = grid->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString().trimmed();
        rows << cells.join(u'|');
    }
    return rows;
}

TEST_P(RestrictedClerkJourney, TheClerkSeesOnlyTheRowsOfHisEmploymentsInTheListTheAttendanceCategoryAndAnExport)
{
    addFirm();
    restrictClerk();
    if (HasFatalFailure())
        return;
    logInAsClerk();
    if (HasFatalFailure())
        return;
    const auto hidden = [](const QString &text) {
        QStringList shown;
        for (const Employee &e : kFirm)
            if (QLatin1String(e.type) != QLatin1String("HPP"))
                for (const char *value : {e.number, e.card})
                    if (text.contains(QLatin1String(value)))
                        shown << QLatin1String(value);
        return shown;
    };

    // The persons list: every person, the employment and card of the main one only.
    TCSB_Osoba *list = openPersonsList();
    ASSERT_TRUE(list);
    list->Refresh();
    click(list->grid()->viewport());
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));
    keepPicture(window->grab().toImage(), QStringLiteral("restricted-clerk-persons-%1.png").arg(database()));
    QStringList listed;
    TDataSet *ds = list->GetDataSet();
    for (ds->first(); !ds->eof(); ds->next())
        listed << ds->fieldByName(QStringLiteral("RC")).asString().trimmed() + u'|'
                      + ds->fieldByName(QStringLiteral("OsobniCislo")).asString().trimmed() + u'|'
                      + (ds->fieldByName(QStringLiteral("DatumNastupu")).isNull() ? QString() : QStringLiteral("nástup"))
                      + u'|' + ds->fieldByName(QStringLiteral("KodKarty")).asString().trimmed();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"8101|H-101|nástup|K-H101", "8102|||", "8103|||"}));
    const QStringList cells = gridTexts(list->grid());
    EXPECT_EQ(cells.size(), 3);
    EXPECT_EQ(hidden(cells.join(u'\n')), QStringList()) << cells.join(u'\n').toStdString();

    // The export of the list: the same rows.
    QString question, offered;
    exportToSpreadsheet(question, offered, QStringLiteral("restricted-clerk-export-%1.png").arg(database()));
    if (HasFatalFailure())
        return;
    const QString sheet = sheetText(home() + QStringLiteral("/Export.xlsx"));
    ASSERT_FALSE(sheet.isEmpty()) << takeMessages().join(u'\n').toStdString();
    for (const char *shown : {"H-101", "K-H101", "Hlavni", "Dohodova", "Cinny"})
        EXPECT_TRUE(sheet.contains(QLatin1String(shown))) << shown << ": " << sheet.toStdString();
    EXPECT_EQ(hidden(sheet), QStringList()) << sheet.toStdString();

    // The employee list of the attendance category: the main employment alone.
    const QString employees = printFromReportManager(QStringLiteral("Seznam zaměstnanců"),
                                                     QStringLiteral("restricted-clerk-attendance-%1.png").arg(database()));
    EXPECT_EQ(employees.count(QStringLiteral("H-101")), 1) << employees.toStdString();
    EXPECT_EQ(employees.count(QStringLiteral("Hlavni")), 1);
    for (const char *absent : {"Dohodova", "Cinny"})
        EXPECT_FALSE(employees.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(hidden(employees), QStringList()) << employees.toStdString();
    EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(Db, RestrictedClerkJourney, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
