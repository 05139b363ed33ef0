// Two clerks, each in a program of his own with a home of his own, on one
// database: this test's program is the first clerk's, the same test run again
// in a second process (its test of the second clerk) is the other's. They act
// in turns, each told the next step through a file in a folder both see, and
// the database is read after each step.
//
// A favourite: the first sets its copies and a note, the second, whose report
// manager was open before, saves "Tisknout pouze součty" and is refused in the
// system's words; the first's copies and note stand. Deleted by the first, the
// second's save does not make it again.
//
// A terminal's allowed operations: both forms open on the page "Operace"; the
// first adds all operations, the second adds "P"; the first's Storno undoes
// only his own additions, the second's "P" stays.

#include "ClerkAtTheKeyboard.h"

#include "KeptPicture.h"
#include "ShippedDefinition.h"
#include "TConnection.h"
#include "TField.h"
#include "TForm_Terminal.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TQORAbstractDataModule.h"
#include "TReportManagerDialogForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QScopeGuard>

#include <iostream>
#include <optional>

namespace {

using namespace kvorix::testkit;

const QString kList = QStringLiteral("Mesicni");
const QString kFavourite = QStringLiteral("Vyplaty");
const QString kNote = QStringLiteral("Pro mzdovou ucetni");
// A step each program waits for at most: the other's step on a loaded machine.
constexpr int kTurn = 120000;

// Each program's turns: a file per step said, in a folder both see.
class Turns {
public:
    explicit Turns(QString folder) : m_folder(std::move(folder)) {}
    // Says the step, with what the other should know of it, and puts this
    // program's windows below the other's, as a clerk turning to his own
    // computer leaves them.
    void say(const QString &step, const QString &text = QString()) const
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                top->lower();
        QApplication::processEvents();
        QSaveFile file(m_folder + u'/' + step);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        ASSERT_TRUE(file.commit());
    }
    // Waits (the program working meanwhile) until the other said the step;
    // answers what it said, nothing when it never did or the first stopped.
    std::optional<QString> heard(const QString &step) const
    {
        QFile file(m_folder + u'/' + step);
        const QString stop = m_folder + QStringLiteral("/stop");
        if (!waitUntil([&] { return file.exists() || QFile::exists(stop); }, kTurn) || !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        takeTheScreen();
        return QString::fromUtf8(file.readAll());
    }

private:
    // This program's front window activated and raised through the window
    // manager, as a click on its frame does: the other's may lie over it.
    static void takeTheScreen()
    {
        QWidget *front = QApplication::activeModalWidget();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!front && top->isVisible() && qobject_cast<QMainWindow *>(top))
                front = top;
        if (!front)
            return;
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(front->winId())});
        waitUntil([front] { return front->isActiveWindow(); });
    }

    QString m_folder;
};

// The whole screen, both programs' windows on it.
void keepScreen(const QString &name)
{
    keepPicture(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
}

// The button of the action on the page shown.
QAbstractButton *buttonOf(QWidget *form, const QString &action)
{
    for (auto *button : form->findChildren<QAbstractButton *>())
        if (button->isVisible()
            && (button->objectName() == QStringLiteral("SB_") + action || button->objectName() == QStringLiteral("B_") + action
                || button->objectName() == QStringLiteral("B_") + action + u'2'))
            return button;
    ADD_FAILURE() << "no button of " << action.toStdString() << " shown";
    return nullptr;
}

// The item of the page tree with that text, clicked.
bool showPage(QWidget *form, const QString &page)
{
    auto *tree = form->findChild<QTreeWidget *>(QStringLiteral("TV"));
    const QList<QTreeWidgetItem *> found =
        tree ? tree->findItems(page, Qt::MatchExactly | Qt::MatchRecursive) : QList<QTreeWidgetItem *>();
    if (found.size() != 1)
        return false;
    tree->scrollToItem(found.first());
    return click(tree->viewport(), tree->visualItemRect(found.first()).center())
        && waitUntil([&] { return tree->currentItem() == found.first(); });
}

class TwoPrograms : public ClerkJourney {
protected:
    void SetUp() override
    {
        m_turnsFolder = qEnvironmentVariable("KVORIX_SECOND_CLERK");
        m_secondClerk = !m_turnsFolder.isEmpty();
        ClerkJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        showMessageBoxes = false;
    }

    // The second clerk's program works on the first one's database.
    ::testing::AssertionResult startProgram() override
    {
        // The terminal's driver beside the program, as installed.
        if (!QFile::link(programDir() + QStringLiteral("/drivers"), programFolder() + QStringLiteral("/drivers")))
            return ::testing::AssertionFailure() << "no drivers beside the program";
        if (!m_secondClerk)
            return ClerkJourney::startProgram();
        const QString database = qEnvironmentVariable("KVORIX_SECOND_CLERK_DATABASE");
        TAbstractDataModule::getConfigurationContainer().currentClear();
        {
            TQORAbstractDataModule configurator;
            configurator.setDatabaseProvider(firebird() ? QStringLiteral("Firebird") : QStringLiteral("SQLite"));
            if (firebird())
                configurator.setConnectionString(database);
            else
                configurator.setMDBDatabasePath(database);
            TAbstractDataModule::saveApplicationCCF();
        }
        if (!start(arguments()) || !module->connection().connected())
            return ::testing::AssertionFailure() << takeMessages().join(u'\n').toStdString();
        // The first's database: its terminal is there.
        if (rows(QStringLiteral("select Kod from Terminal")) != QStringList{QStringLiteral("T1")})
            return ::testing::AssertionFailure() << "not the first program's database";
        return ::testing::AssertionSuccess();
    }

    // The terminal's settings are kept by the maintenance.
    QStringList arguments() const override { return {QStringLiteral("/maintenance")}; }

    QString databaseConnectionString() const
    {
        return firebird() ? connectionString : QStringLiteral("Provider=SQLite;Data Source=") + programFolder()
                + QStringLiteral("/data.db");
    }

    // The value of a query on a connection of its own, as another program reads the database.
    QVariantList read(const QString &sql)
    {
        QVariantList values;
        TConnection db(databaseConnectionString());
        db.open();
        {
            QSqlQuery q(db.database());
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next())
                values << q.value(0);
        }
        db.close();
        return values;
    }

    struct StoredFavourite {
        int rows = 0;
        int copies = 0;
        bool sums = false;
        QString note;
    };
    StoredFavourite storedFavourite()
    {
        StoredFavourite stored;
        const QVariantList settings = read(QStringLiteral("select SettingsCCF from SYS_RMFR"));
        stored.rows = int(settings.size());
        if (settings.size() == 1) {
            TGConfigurationContainer ccf;
            ccf.loadFromBytes(settings[0].toByteArray());
            stored.copies = ccf.currentGetIntegerDefault(QStringLiteral("NumberOfCopies"), 1);
            stored.sums = ccf.currentGetBooleanDefault(QStringLiteral("PrintOnlySums"), false);
            stored.note = ccf.currentGetStringDefault(QStringLiteral("Description"), QString());
        }
        return stored;
    }
    QStringList allowedOperations()
    {
        QStringList codes;
        for (const QVariant &code :
             read(QStringLiteral("select Operace from PovolenaOperaceTerminalu where Terminal = 'T1' order by Operace")))
            codes << code.toString().trimmed();
        return codes;
    }

    // The report manager opened from the menu "Výstupy" by the mouse, the steps run in it, and closed.
    void inReportManager(const std::function<void(TReportManagerDialogForm *)> &steps)
    {
        QMenu *outputs = window->findChild<QMenu *>(QStringLiteral("Vystupy"));
        ASSERT_TRUE(outputs);
        const auto open = [&] {
            ASSERT_TRUE(activeWindow(window.get()));
            QMenuBar *bar = window->menuBar();
            click(bar, bar->actionGeometry(outputs->menuAction()).center());
            ASSERT_TRUE(waitUntil([outputs] { return QApplication::activePopupWidget() == outputs; }));
            QAction *item = nullptr;
            for (QAction *a : outputs->actions())
                if (a->objectName() == QStringLiteral("MI_ReportManager"))
                    item = a;
            ASSERT_TRUE(item);
            click(outputs, outputs->actionGeometry(item).center());
        };
        EXPECT_TRUE(throughModal(QStringLiteral("TReportManagerDialogForm"), open, [&](QWidget *w) {
            auto *form = qobject_cast<TReportManagerDialogForm *>(w);
            ASSERT_TRUE(activeWindow(form));
            steps(form);
            // Closing stores the manager's own settings; whatever it says is kept in messages.
            click(buttonOf(form, QStringLiteral("A_Close")));
            waitUntil([form] { return !form->isVisible(); });
        }));
    }

    static void showTab(TReportManagerDialogForm *form, QWidget *page)
    {
        QTabWidget *tabs = form->PageControlReportManager;
        ASSERT_TRUE(click(tabs->tabBar(), tabs->tabBar()->tabRect(tabs->indexOf(page)).center()));
        ASSERT_TRUE(waitUntil([&] { return tabs->currentWidget() == page; }));
    }

    // The favourite's item in the favourites tree, clicked.
    void chooseFavourite(TReportManagerDialogForm *form)
    {
        showTab(form, form->TabSheetFavoriteReports);
        QComboBox *list = form->DBLookupComboBoxCurrentFavoriteList;
        if (list->currentText() != kList) {
            ASSERT_TRUE(choose(list, kList)) << list->count() << " lists; "
                                             << rows(QStringLiteral("select applicationID, UserName, ManagerNumber, ListName from SYS_RMFL")).join(u';').toStdString();
        }
        QTreeWidget *tree = form->TreeViewFavouriteList;
        QTreeWidgetItem *item = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            const auto found = tree->findItems(kFavourite, Qt::MatchStartsWith | Qt::MatchRecursive);
            item = found.value(0);
            return item != nullptr;
        })) << "no favourite in the list";
        tree->scrollToItem(item);
        ASSERT_TRUE(click(tree->viewport(), tree->visualItemRect(item).center()));
        ASSERT_TRUE(waitUntil([&] { return tree->currentItem() == item && form->A_FavouriteReport_Properties->isEnabled(); }));
    }

    // The text typed over the input dialog's and taken with Enter.
    static void answerInput(QWidget *dialog, const QString &text)
    {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("EditText"));
        ASSERT_TRUE(edit);
        ASSERT_TRUE(waitUntil([&] { return hasKeyboard(edit); })) << keyboardHolder();
        keys(QStringLiteral("ctrl+a BackSpace"));
        type(text);
        ASSERT_TRUE(waitUntil([&] { return edit->text() == text; })) << edit->text().toStdString();
        keys(QStringLiteral("Return"));
    }

    // The favourite's properties edited and saved with the button "Uložit";
    // answers the message shown after it (empty when none), the screen kept
    // as a picture of that name while the message shows.
    QString saveProperties(TReportManagerDialogForm *form, const std::function<void(QWidget *)> &edit,
                           const QString &picture, bool refusal)
    {
        QString message;
        const auto properties = [&](QWidget *dialog) {
            ASSERT_TRUE(activeWindow(dialog));
            edit(dialog);
            if (HasFatalFailure())
                return;
            click(dialog->findChild<QPushButton *>(QStringLiteral("A_OK")));
        };
        showMessageBoxes = true;
        // A refusal comes as a message box after the dialog; none when stored.
        bool refused = false;
        const auto box = [&](QWidget *w) {
            refused = true;
            message = qobject_cast<QMessageBox *>(w)->text();
            ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
            keepScreen(picture);
            keys(QStringLiteral("Return"));
            waitUntil([w] { return !w->isVisible(); });
        };
        const auto trigger = [&] { click(buttonOf(form, QStringLiteral("A_FavouriteReport_Properties"))); };
        if (refusal) {
            EXPECT_TRUE(throughModals(trigger, {{QStringLiteral("TFavouriteReportPropertiesDialogForm"), properties},
                                                {QStringLiteral("QMessageBox"), box}}));
        } else {
            EXPECT_TRUE(throughModal(QStringLiteral("TFavouriteReportPropertiesDialogForm"), trigger, properties));
            if (waitUntil([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; }, 2000))
                box(QApplication::activeModalWidget());
        }
        showMessageBoxes = false;
        return message;
    }

    QString m_turnsFolder;
    bool m_secondClerk = false;
};

// The first clerk's journey; the second clerk's program is started by it.
TEST_P(TwoPrograms, AFavouriteAndATerminalsOperationsChangedInTwoProgramsKeepEachClerksChange)
{
    if (m_secondClerk)
        GTEST_SKIP() << "the first clerk's journey";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Turns turns(folder.path());
    // The terminal both will open, written as another program writes it.
    module->connection().executeDirect(
        QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, MaskaRele, C_TerminalType, C_CommType, "
                       "C_Host, C_Port) values ('T1', 'Vratnice', 1, 'Orvel', 0, 'ORVEL_T', 1, '127.0.0.1', 1)"));

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KVORIX_SECOND_CLERK"), folder.path());
    environment.insert(QStringLiteral("KVORIX_SECOND_CLERK_DATABASE"),
                       firebird() ? connectionString : programFolder() + QStringLiteral("/data.db"));
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    const char *suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=%1.SecondClerk/%2")
                      .arg(QLatin1String(suite), firebird() ? QStringLiteral("Firebird") : QStringLiteral("SQLite"))});
    ASSERT_TRUE(second.waitForStarted(30000));
    const auto endSecond = qScopeGuard([&] {
        turns.say(QStringLiteral("stop"));
        if (second.state() != QProcess::NotRunning && !second.waitForFinished(kTurn)) {
            ADD_FAILURE() << "the second program did not end";
            second.kill();
            second.waitForFinished();
        }
    });

    // The second program's windows shown before the first clerk's keys.
    ASSERT_TRUE(turns.heard(QStringLiteral("ready"))) << "the second program did not start";
    ASSERT_TRUE(activeWindow(window.get()));

    // --- a favourite ---
    // The first makes a list and adds a report to it as a favourite.
    inReportManager([&](TReportManagerDialogForm *form) {
        showTab(form, form->TabSheetFavoriteReports);
        ASSERT_TRUE(throughModal(QStringLiteral("QDialog"),
                                 [&] { click(buttonOf(form, QStringLiteral("A_FavouriteList_New"))); },
                                 [&](QWidget *dialog) { answerInput(dialog, kList); }));
        showTab(form, form->TabSheetReportList);
        QTreeWidget *tree = form->TreeViewReports;
        ASSERT_GT(tree->topLevelItemCount(), 0);
        ASSERT_TRUE(click(tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center()));
        ASSERT_TRUE(waitUntil([tree] { return hasKeyboard(tree) && tree->currentItem(); }));
        for (int i = 0; i < 10 && tree->currentItem()->childCount() > 0; ++i) {
            QTreeWidgetItem *at = tree->currentItem();
            const bool open = !at->isExpanded();
            keys(open ? QStringLiteral("Right") : QStringLiteral("Down"));
            waitUntil([tree, at, open] { return open ? at->isExpanded() : tree->currentItem() != at; }, 5000);
        }
        ASSERT_TRUE(waitUntil([form] { return form->A_AddReportToFavorites->isEnabled(); }));
        if (form->DBLookupComboBoxFavoriteReports->currentText() != kList) {
            ASSERT_TRUE(choose(form->DBLookupComboBoxFavoriteReports, kList));
        }
        ASSERT_TRUE(throughModal(QStringLiteral("QDialog"),
                                 [&] { click(buttonOf(form, QStringLiteral("A_AddReportToFavorites"))); },
                                 [&](QWidget *dialog) { answerInput(dialog, kFavourite); }));
        ASSERT_EQ(storedFavourite().rows, 1) << takeMessages().join(u'\n').toStdString();
    });
    if (HasFatalFailure())
        return;
    takeMessages();

    // The second opens his manager on it; then the first sets copies and a note.
    turns.say(QStringLiteral("open-manager"));
    ASSERT_TRUE(turns.heard(QStringLiteral("manager-open"))) << "the second program's manager";
    inReportManager([&](TReportManagerDialogForm *form) {
        chooseFavourite(form);
        if (HasFatalFailure())
            return;
        const QString said = saveProperties(form, [&](QWidget *dialog) {
            auto *copies = dialog->findChild<QLineEdit *>(QStringLiteral("EditNumberOfCopies"));
            ASSERT_TRUE(typeInto(copies, QStringLiteral("3")));
            auto *note = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MemoComment"));
            ASSERT_TRUE(click(note));
            ASSERT_TRUE(waitUntil([&] { return hasKeyboard(note); }));
            type(kNote);
            ASSERT_TRUE(waitUntil([&] { return note->toPlainText() == kNote; }));
            keepScreen(QStringLiteral("89-1-first-sets-copies-and-note.png"));
        }, QStringLiteral("89-1-first-refused.png"), false);
        EXPECT_EQ(said, QString()) << "the first clerk's save";
        const StoredFavourite stored = storedFavourite();
        EXPECT_EQ(stored.copies, 3);
        EXPECT_EQ(stored.note, kNote);

        // The second saves "Tisknout pouze součty" on what his manager read before: refused.
        turns.say(QStringLiteral("save-sums"));
        EXPECT_EQ(turns.heard(QStringLiteral("sums-saved")), rowNotLocatedMessage()) << "what the second clerk was told";
        const StoredFavourite after = storedFavourite();
        EXPECT_EQ(after.rows, 1);
        EXPECT_EQ(after.copies, 3);
        EXPECT_EQ(after.note, kNote);
        EXPECT_FALSE(after.sums);

        // The first deletes it; the second's next save does not make it again.
        answers = {TMsgButton::Yes};
        ASSERT_TRUE(activeWindow(form));
        click(buttonOf(form, QStringLiteral("A_FavouriteReport_Delete")));
        ASSERT_TRUE(waitUntil([&] { return storedFavourite().rows == 0; })) << takeMessages().join(u'\n').toStdString();
        answers.clear();
        turns.say(QStringLiteral("save-copies"));
        EXPECT_EQ(turns.heard(QStringLiteral("copies-saved")), rowNotLocatedMessage());
        EXPECT_EQ(storedFavourite().rows, 0) << "the deleted favourite made again";
    });
    turns.say(QStringLiteral("close-manager"));
    const std::optional<QString> secondClosed = turns.heard(QStringLiteral("manager-closed"));
    ASSERT_TRUE(secondClosed);
    std::cout << "The first's manager closed with: " << takeMessages().join(u'\n').toStdString() << "\n"
              << "The second's manager closed with: " << secondClosed->toStdString() << std::endl;
    EXPECT_EQ(storedFavourite().rows, 0);

    // --- a terminal's allowed operations ---
    turns.say(QStringLiteral("open-terminal"));
    ASSERT_TRUE(turns.heard(QStringLiteral("terminal-open"))) << "the second program's terminal form";
    bool formShown = false;
    onNextModal(QStringLiteral("TForm_Terminal"), [&](QWidget *form) {
        formShown = true;
        ASSERT_TRUE(activeWindow(form));
        ASSERT_TRUE(showPage(form, QStringLiteral("Operace")));
        auto *permitted = form->findChild<QTableView *>(QStringLiteral("DBGridPlatneOperace"));
        answers = {TMsgButton::Yes}; // "Přidat všechny operace do seznamu povolených operací?"
        ASSERT_TRUE(click(form->findChild<QToolButton *>(QStringLiteral("B_PridejVsechnyOperace"))));
        const bool allAdded = waitUntil([&] { return permitted->model()->rowCount() == 2; });
        keepScreen(QStringLiteral("89-2-first-added-all.png"));
        ASSERT_TRUE(allAdded) << takeMessages().join(u'\n').toStdString() << "; stored: "
                              << allowedOperations().join(u',').toStdString();
        EXPECT_EQ(allowedOperations(), (QStringList{QStringLiteral("O"), QStringLiteral("P")}));
        answers.clear();

        turns.say(QStringLiteral("add-P"));
        EXPECT_EQ(turns.heard(QStringLiteral("P-added")), QString()) << "the second clerk was told";
        EXPECT_EQ(allowedOperations(), (QStringList{QStringLiteral("O"), QStringLiteral("P"), QStringLiteral("P")}));

        // Storno: the question, then what stays, each shown and looked at.
        takeMessages();
        showMessageBoxes = true;
        QStringList told;
        int box = 0;
        const auto answer = [&](QWidget *w) {
            told << qobject_cast<QMessageBox *>(w)->text();
            ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
            keepScreen(QStringLiteral("89-2-first-storno-%1.png").arg(++box));
            keys(QStringLiteral("Return"));
            waitUntil([w] { return !w->isVisible(); });
        };
        // The question's default button is its No: OK is chosen by the key of its text.
        const auto question = [&](QWidget *w) {
            told << qobject_cast<QMessageBox *>(w)->text();
            ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
            keepScreen(QStringLiteral("89-2-first-storno-%1.png").arg(++box));
            auto *msg = qobject_cast<QMessageBox *>(w);
            QAbstractButton *ok = nullptr;
            for (QAbstractButton *b : msg->buttons())
                if (msg->buttonRole(b) == QMessageBox::AcceptRole || msg->buttonRole(b) == QMessageBox::YesRole)
                    ok = b;
            ASSERT_TRUE(ok);
            click(ok);
            waitUntil([w] { return !w->isVisible(); });
        };
        const auto storno = [&] { click(form->findChild<QPushButton *>(QStringLiteral("B_Storno"))); };
        EXPECT_TRUE(throughModals(storno, {{QStringLiteral("QMessageBox"), question}}));
        // What stays, if the undo could not be whole, is told next.
        waitUntil([&] { return !form->isVisible() || qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
                  5000);
        if (auto *w = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            answer(w);
        showMessageBoxes = false;
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.first(), QStringLiteral("Zrušit provedené změny?"));
        std::cout << "The first's Storno told: " << told.join(QStringLiteral(" / ")).toStdString() << std::endl;
        EXPECT_TRUE(waitUntil([&] { return !form->isVisible(); }));
        EXPECT_EQ(allowedOperations(), QStringList{QStringLiteral("P")}) << "the second's P stays, the first's undone";
    });
    ASSERT_TRUE(activeWindow(window.get()));
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniTerminalu")));
    ASSERT_TRUE(waitUntil([&] { return formShown && !QApplication::activeModalWidget(); }))
        << takeMessages().join(u'\n').toStdString();

    // The second saves his form with OK: his "P" is the terminal's one operation.
    turns.say(QStringLiteral("save-terminal"));
    const std::optional<QString> secondSaved = turns.heard(QStringLiteral("terminal-saved"));
    ASSERT_TRUE(secondSaved);
    std::cout << "The second's OK told: " << secondSaved->toStdString() << std::endl;
    EXPECT_EQ(allowedOperations(), QStringList{QStringLiteral("P")});

    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(kTurn));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << "the second clerk's steps failed (see its output above)";
}

// The second clerk's program: run by the journey above in a process of its own.
TEST_P(TwoPrograms, SecondClerk)
{
    if (!m_secondClerk)
        GTEST_SKIP() << "run by the first clerk's journey in a program of its own";
    const Turns turns(m_turnsFolder);
    const auto failed = qScopeGuard([&] {
        // The first is not kept waiting by a failed step.
        if (HasFailure())
            for (const char *step : {"ready", "manager-open", "sums-saved", "copies-saved", "manager-closed", "terminal-open",
                                     "P-added", "terminal-saved"})
                if (!QFile::exists(m_turnsFolder + u'/' + QLatin1String(step)))
                    turns.say(QLatin1String(step), QStringLiteral("<the second clerk's step failed>"));
    });
    turns.say(QStringLiteral("ready"));
    ASSERT_TRUE(turns.heard(QStringLiteral("open-manager")));
    inReportManager([&](TReportManagerDialogForm *form) {
        chooseFavourite(form);
        if (HasFatalFailure())
            return;
        turns.say(QStringLiteral("manager-open"));
        ASSERT_TRUE(turns.heard(QStringLiteral("save-sums")));
        const QString refused = saveProperties(form, [&](QWidget *dialog) {
            auto *sums = dialog->findChild<QCheckBox *>(QStringLiteral("CheckBoxPrintOnlySums"));
            // Its box, at its left: the check box has no text of its own.
            ASSERT_TRUE(click(sums, QPoint(sums->height() / 2, sums->height() / 2)));
            ASSERT_TRUE(waitUntil([&] { return sums->isChecked(); }));
        }, QStringLiteral("89-1-second-sums-refused.png"), true);
        turns.say(QStringLiteral("sums-saved"), refused);
        ASSERT_TRUE(turns.heard(QStringLiteral("save-copies")));
        const QString again = saveProperties(form, [&](QWidget *dialog) {
            ASSERT_TRUE(typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("EditNumberOfCopies")), QStringLiteral("2")));
        }, QStringLiteral("89-1-second-deleted-favourite-refused.png"), true);
        turns.say(QStringLiteral("copies-saved"), again);
        ASSERT_TRUE(turns.heard(QStringLiteral("close-manager")));
        takeMessages();
    });
    turns.say(QStringLiteral("manager-closed"), takeMessages().join(u'\n'));

    ASSERT_TRUE(turns.heard(QStringLiteral("open-terminal")));
    bool formShown = false;
    onNextModal(QStringLiteral("TForm_Terminal"), [&](QWidget *form) {
        formShown = true;
        ASSERT_TRUE(activeWindow(form));
        ASSERT_TRUE(showPage(form, QStringLiteral("Operace")));
        turns.say(QStringLiteral("terminal-open"));
        ASSERT_TRUE(turns.heard(QStringLiteral("add-P")));
        // "P" chosen in the grid of unused operations, read before the first added them all.
        auto *unused = form->findChild<QTableView *>(QStringLiteral("DBGridNepouziteOperace"));
        int row = -1;
        for (int r = 0; r < unused->model()->rowCount(); ++r)
            if (unused->model()->index(r, 0).data().toString().trimmed() == QStringLiteral("P"))
                row = r;
        ASSERT_GE(row, 0) << "no P among the unused operations";
        ASSERT_TRUE(activeWindow(form));
        ASSERT_TRUE(click(unused->viewport(), unused->visualRect(unused->model()->index(row, 0)).center()));
        ASSERT_TRUE(waitUntil([&] { return unused->currentIndex().row() == row; }));
        takeMessages();
        answers = {TMsgButton::Yes}; // "Přidat vybrané operace do seznamu povolených operací?"
        ASSERT_TRUE(click(form->findChild<QToolButton *>(QStringLiteral("B_PridejOperaci"))));
        auto *permitted = form->findChild<QTableView *>(QStringLiteral("DBGridPlatneOperace"));
        waitUntil([&] { return permitted->model()->rowCount() > 0; });
        keepScreen(QStringLiteral("89-2-second-added-P.png"));
        answers.clear();
        QStringList told = takeMessages();
        told.removeAll(QStringLiteral("Přidat vybrané operace do seznamu povolených operací?"));
        turns.say(QStringLiteral("P-added"), told.join(u'\n'));

        ASSERT_TRUE(turns.heard(QStringLiteral("save-terminal")));
        ASSERT_TRUE(activeWindow(form));
        ASSERT_TRUE(click(form->findChild<QPushButton *>(QStringLiteral("B_OK"))));
        waitUntil([&] { return !form->isVisible() || !messages.isEmpty(); }, 10000);
        keepScreen(QStringLiteral("89-2-second-ok.png"));
        if (form->isVisible()) {
            answers = {TMsgButton::Ok};
            click(form->findChild<QPushButton *>(QStringLiteral("B_Storno")));
            waitUntil([&] { return !form->isVisible(); }, 10000);
        }
    });
    ASSERT_TRUE(activeWindow(window.get()));
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniTerminalu")));
    ASSERT_TRUE(waitUntil([&] { return formShown && !QApplication::activeModalWidget(); }, kTurn));
    turns.say(QStringLiteral("terminal-saved"), takeMessages().join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Db, TwoPrograms, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

} // namespace
