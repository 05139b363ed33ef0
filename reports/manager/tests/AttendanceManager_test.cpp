// The attendance report manager over a database of persons, employments,
// cards and punches: the periods and the 15 variables, the fixed category
// listing the employments of a month, and the window end to end (the shipped
// columnar report printed to PDF for all and for one person, a favourite with
// its ordering printed in its copies, a category with its reports written to
// a file and read back into emptied tables). The window is kept as
// kvorix-report-manager.png in $KVORIX_SCREENSHOT_DIR, when set, to be looked
// at.

#include "AttendanceReports.h"
#include "DBPlatform.h"
#include "KeptPicture.h"
#include "ReportManagerTestSupport.h"
#include "ReportPdfExport.h"
#include "ShippedDefinition.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TEditExportForm.h"
#include "TFastReportGenerator.h"
#include "TPreparedReport.h"
#include "TCreatingCategoryOrReportDialogForm.h"
#include "TReportManagerDialogForm.h"
#include "TTabReport_Editor_Form.h"
#include "GMessags.h"
#include "DBSecurity.h"
#include "TDBStructure.h"
#include "TSystemTables.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QButtonGroup>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs the action on the next modal dialog of the class shown (polled every 10 ms).
void whenDialog(const char *className, std::function<void(QDialog *)> action)
{
    // The timer is polled from inside the event loop of the modal dialog itself, so whenDialog has
    // to be called before the action that opens the dialog: that call does not return until the
    // dialog is closed. The timer has no parent and is freed by its own handler.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, className, action] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The class name is compared exactly, so a dialog of a derived class is passed over and
        // the polling goes on.
        if (dialog && dialog->isVisible() && QLatin1String(dialog->metaObject()->className()) == QLatin1String(className)) {
            // Stopped before the action runs, because an action that spins an event loop of its
            // own would otherwise be started again by the next tick. Deletion is deferred since
            // this code runs within the timer's own signal.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// Midnight of the date through the same helper as the punch times, so the dates bound as
// parameters and those of the punches are made in one way.
QVariant day(int y, int m, int d)
{
    return wallClockDateTime(QDate(y, m, d), QTime(0, 0));
}

// January is used so that both the list and the previous period cross a year's end: thirteen
// entries run from January 2026 back to January 2025, the same month a year earlier included.
TEST(AttendancePeriods, ThirteenMonthsNewestFirst)
{
    const QList<TPeriodInfo> periods = attendancePeriods(QDate(2026, 1, 15));
    ASSERT_EQ(periods.size(), 13);
    EXPECT_EQ(periods.first().firstDay, QDate(2026, 1, 1));
    EXPECT_EQ(periods.last().firstDay, QDate(2025, 1, 1));
    EXPECT_TRUE(periods.first().caption.endsWith(QStringLiteral(" 2026")));

    TGConfigurationContainer v;
    // The person is left empty, and the connection info is made from the platform alone, so this
    // test needs no database.
    setAttendanceReportVariables(v, periods.first(), {}, TDBConnectionInfo::forPlatform(dbpSQLite));
    QStringList names;
    for (int i = 0; i < v.currentGetCountOfElements(); ++i)
        names << v.currentGetNameOfElement(i);
    // Both lists are sorted before they are compared: the set of names is checked, not the order
    // in which they are stored.
    names.sort();
    QStringList expected{"TypObdobi", "NazevTypuObdobi", "NazevTypuObdobiDo", "PocatekZvolenehoObdobi",
                         "KonecZvolenehoObdobi", "NazevZvolenehoObdobi", "NazevZvolenehoObdobiDo",
                         "PocatekZvolenehoObdobi_SQL_Const", "KonecZvolenehoObdobi_SQL_Const",
                         "PocatekPredchozihoObdobi", "Jen_Zvolena_Osoba", "Osoba_RC", "Osoba_OsobniCislo",
                         "Osoba_DatumNastupu", "Osoba_DatumNastupu_SQL_Const"};
    expected.sort();
    EXPECT_EQ(names, expected);
    // For January 2026 the previous period starts on 1 December 2025, and the end of the chosen
    // one is its last day, 31 January, not the first day of February.
    EXPECT_EQ(v.currentGetDateTime(QStringLiteral("PocatekPredchozihoObdobi")), EncodeDate(2025, 12, 1));
    EXPECT_EQ(v.currentGetDateTime(QStringLiteral("KonecZvolenehoObdobi")), EncodeDate(2026, 1, 31));
    EXPECT_EQ(v.currentGetInteger(QStringLiteral("Jen_Zvolena_Osoba")), 0);
    EXPECT_TRUE(v.currentGetString(QStringLiteral("Osoba_RC")).isEmpty());
    EXPECT_TRUE(v.currentGetString(QStringLiteral("NazevZvolenehoObdobiDo")).isEmpty());
    // Even with no person chosen the SQL constant must be a real value: a comparison with NULL is
    // never true in SQL, and an empty text would leave a hole in the statement it is put into.
    EXPECT_NE(v.currentGetString(QStringLiteral("Osoba_DatumNastupu_SQL_Const")).toUpper(), QStringLiteral("NULL"));
    EXPECT_FALSE(v.currentGetString(QStringLiteral("Osoba_DatumNastupu_SQL_Const")).isEmpty());
}

// Collects the message boxes shown while it lives, answering with their default.
struct CapturedMessagesHere {
    // The handler captures this object, so the object must stay where it is while installed. The
    // handler found before is put back by the destructor, which lets captures nest as long as they
    // end in reverse order.
    CapturedMessagesHere()
    {
        previous = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
            texts << r.text;
            return r.defaultButton;
        });
    }
    ~CapturedMessagesHere() { setMessageHandler(previous); }
    QStringList texts;
    TMessageHandler previous;
};

// Captures what the band generator prints and previews, and writes the
// printed reports as PDF files.
struct CapturedPrints {
    // The whole set of window hooks is copied before any is replaced. A test may therefore set
    // further hooks after creating this object, such as columnarEditor, and the destructor undoes
    // them too.
    CapturedPrints()
    {
        TFastReportGenerator::Windows &w = TFastReportGenerator::windows();
        previous = w;
        w.print = [this](const TPreparedReport &report, const ReportPrinting::Options &options) {
            // The number is taken before the text is appended, so the first job is
            // kvorix-attendance-0.pdf and the number in the name equals the job's index in the
            // lists.
            const QString pdf = folder.filePath(QStringLiteral("kvorix-attendance-%1.pdf").arg(texts.size()));
            ReportPdfExport::exportToFile(report, pdf);
            texts << report.plainText();
            files << pdf;
            copies << options.copies;
            dialogs << options.showPrintDialog;
            return true;
        };
        // Previews go to a list of their own and leave the indices of the print jobs alone.
        w.preview = [this](std::shared_ptr<TPreparedReport> report) { previews << report->plainText(); };
    }
    ~CapturedPrints() { TFastReportGenerator::windows() = previous; }

    TFastReportGenerator::Windows previous;
    QTemporaryDir folder; // the PDFs, gone with the capture
    // One print job has the same index in texts, files, copies and dialogs, so files[2], copies[2]
    // and dialogs[2] all describe the third job.
    QStringList texts, files, previews;
    QList<int> copies;
    QList<bool> dialogs;
};

// The program's services of list windows over the test's database (the
// category filters live there).
class DbBrowserServices : public TBrowserServices {
public:
    // Null until the fixture's SetUp gives the connection; the services do not own it.
    TConnection *connection() const override { return db; }
    QString applicationID() const override { return QStringLiteral("KVORIX"); }
    // The user may define own SQL conditions in filters.
    bool mayDefineOwnConditions(const QString &) const override { return true; }
    // Records the script events the windows fire, as "<source> <code>".
    std::unique_ptr<TBrowserScriptEvents> createScriptEvents(const QString &source, const QStringList &) override
    {
        // The recorder refers to the list kept by the services, so the events can still be read
        // once the window and its recorder are gone.
        struct Recorder : TBrowserScriptEvents {
            Recorder(QStringList &events, const QString &source) : events(events), source(source) {}
            void fireEvent(const QString &code, TDataSet *) override { events << source + u' ' + code; }
            QStringList &events;
            QString source;
        };
        return std::make_unique<Recorder>(events, source);
    }
    TConnection *db = nullptr;
    QStringList events;
};

// The expected rows of the tests follow from the three persons inserted here. Jana (001) works
// from 1 January 2026 with no end and has had two cards. Petr (002) works from 1 January 2025 to
// 31 October 2026. Karel (003) has two employments, 31 to the end of 2025 and 32 from 1 February
// 2026, with January 2026 free between them. A change of any of these dates changes what several
// tests expect.
class AttendanceDb : public ReportManagerDbTest {
protected:
    void SetUp() override
    {
        ReportManagerDbTest::SetUp();
        // A skip or a fatal failure in the base returns only from the base's SetUp, so it has to
        // be asked about here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The connection is set before the services are installed, so whoever asks for them finds
        // it in place.
        browserServices.db = conn.get();
        TBrowserServices::install(&browserServices);
        // The tables are made from the shipped structure, so the statements of the reports run
        // against the columns the program itself defines.
        for (const char *table : {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "PuvodniDochazka"})
            createTable(shippedStructure(), QLatin1String(table));
        createSystemTable(QStringLiteral("SYS_LOG"));
        conn->beginTransaction();
        // The empty third value is the end date: an employment without one is still running.
        person("001", "Jana", "Nováková", {{"11", day(2026, 1, 1), {}}}, "K1");
        // Jana's first card, given back in January: her rows show the card she holds.
        conn->execute(QStringLiteral("insert into Karta (Kod, ID) values ('K0', 100)"));
        // A second assignment for the same employment, with a return date, beside that of K1
        // without one. The category must still give a single row, 001/11/K1, neither doubled nor
        // showing K0.
        conn->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                     "DatumPrideleni, DatumVraceni) values ('001', '11', ?, 'K0', ?, ?)"),
                      {day(2026, 1, 1), day(2026, 1, 1), day(2026, 1, 31)});
        // The end lies on the last day of a month to test the limit: Petr belongs to October 2026
        // and is gone in November.
        person("002", "Petr", "Svoboda", {{"22", day(2025, 1, 1), day(2026, 10, 31)}}, "K2");
        // Two employments under one RC: December 2025 must show 31 and October 2026 must show 32,
        // and the person look-up has Karel twice.
        person("003", "Karel", "Dvořák", {{"31", day(2025, 3, 1), day(2025, 12, 31)}, {"32", day(2026, 2, 1), {}}},
               "K3");
        // Six punches in all: on 2, 3 and 4 November 2026 a P at 7:30 and an O at 15:30, each tied
        // to Jana's employment by RC, number and start date.
        for (int d = 2; d <= 4; ++d)
            for (const char *op : {"P", "O"})
                conn->execute(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, "
                                             "DatumCasOperace, KodOperace, VlozenoManualne) values (?, ?, ?, ?, ?, 0)"),
                              {QStringLiteral("001"), QStringLiteral("11"), day(2026, 1, 1),
                               wallClockDateTime(QDate(2026, 11, d), QTime(*op == 'P' ? 7 : 15, 30)),
                               QLatin1String(op)});
        conn->commit();
        // Runs after the commit, and its result stays in the database, where the windows opened by
        // the tests find the reports.
        shipReports();
        // The inherited manager is let go: the tests here work with managers of their own or with
        // that of the window.
        manager.reset();
    }
    void TearDown() override
    {
        // Taken out before the base cleans up, so that no installed pointer is left to a fixture
        // that is about to be destroyed or to its connection.
        TBrowserServices::install(nullptr);
        ReportManagerDbTest::TearDown();
    }
    DbBrowserServices browserServices;

    // An end left as a null QVariant is stored as NULL and means that the employment goes on.
    struct Employment {
        const char *number;
        QVariant start, end;
    };
    // Inserts the person and one card, then each employment with an assignment of that same card
    // from its first day. Names are read as UTF-8 for their accents; the codes are plain ASCII.
    void person(const char *rc, const char *first, const char *last, const QList<Employment> &employments,
                const char *card)
    {
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (?, ?, ?)"),
                      {QLatin1String(rc), QString::fromUtf8(first), QString::fromUtf8(last)});
        // The card's ID is the RC read as a number, so "003" gives 3. The codes therefore have to
        // be numeric and distinct; K0 has 100 to keep clear of them.
        conn->execute(QStringLiteral("insert into Karta (Kod, ID) values (?, ?)"),
                      {QLatin1String(card), QString::fromLatin1(rc).toInt()});
        for (const Employment &e : employments) {
            conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni) "
                                         "values (?, ?, ?, ?)"),
                          {QLatin1String(rc), QLatin1String(e.number), e.start, e.end});
            // DatumVraceni is left out and stays NULL, which marks the card as still held. Karel's
            // K3 is thus assigned twice, once for each employment.
            conn->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                         "DatumPrideleni) values (?, ?, ?, ?, ?)"),
                          {QLatin1String(rc), QLatin1String(e.number), e.start, QLatin1String(card), e.start});
        }
    }

    // The shipped columnar reports of the attendance category, as the database
    // receives them at its first start.
    void shipReports()
    {
        // The definitions are read from the built kvorix.rdf, so the tests print what the program
        // ships and not a copy of it. The path goes through the first manager, its category
        // Dochazka and that category's reports.
        TGConfigurationContainer rdf;
        rdf.loadFromFile(QStringLiteral(KVORIX_BUILD_PROGRAM_DIR "/kvorix.rdf"));
        const TGConfigurationContainer *reports = rdf.currentFindElement(QStringLiteral("ReportManagerStructure"))
                                                      ->currentGetElement(0)
                                                      ->currentFindElement(QStringLiteral("Categories"))
                                                      ->currentFindElement(QStringLiteral("Dochazka"))
                                                      ->currentFindElement(QStringLiteral("Reports"));
        // This manager only carries the reports on their way into the database and ends with the
        // method; the windows make their own and read the stored rows.
        TReportManager shipping(kAttendanceManagerNumber, TFR_ARM_Report::cls(), nullptr);
        TDataSet query(conn.get());
        query.setSQL(attendanceCategorySQL());
        TReportCategory *category = createAttendanceCategory(shipping, &query);
        for (int i = 0; i < reports->currentGetCountOfElements(); ++i) {
            const TGConfigurationContainer *r = reports->currentGetElement(i);
            // The report's name is the name of its element in the file, its title and definition
            // come from the entries ReportTitle and Contents.
            TReport *report = TReport::loadFromCCF(TFR_ARM_Report::cls(), category, reports->currentGetNameOfElement(i),
                                                   r->currentGetString(QStringLiteral("ReportTitle")),
                                                   TReport::kImplicitUser,
                                                   *r->currentFindElement(QStringLiteral("Contents")));
            // Both flags are set before the store, so that it already finds a system report with
            // no pending change.
            report->setIsSystem(true);
            report->setModified(false);
            report->storeToDatabase();
        }
    }

    // The RC and employment of each row the category gives for the period and person.
    QStringList employments(const QDate &month, const TAttendancePerson &person)
    {
        // Goes the way of the window without opening one: the category is made current, the
        // variables are set for month and person, and prepareCategoryDataSet runs the category's
        // query with them. The query is not opened here, so that call has to come before the loop.
        TReportManager m(kAttendanceManagerNumber, TFR_ARM_Report::cls(), nullptr);
        TDataSet query(conn.get());
        query.setSQL(attendanceCategorySQL());
        TReportCategory *category = createAttendanceCategory(m, &query);
        m.setCurrentCategory(category);
        TGConfigurationContainer v;
        // The caption "m" is a filler, as the rows are picked by the month's date.
        setAttendanceReportVariables(v, {QStringLiteral("m"), month}, person, TDBConnectionInfo(*conn));
        m.prepareCategoryDataSet(v);
        QStringList rows;
        // The values are trimmed so that the padding of fixed-width columns makes no difference
        // between databases. A row reads RC/employment/card, for example 002/22/K2.
        for (query.first(); !query.eof(); query.next())
            rows << query.fieldByName(QStringLiteral("RC")).asString().trimmed() + u'/'
                        + query.fieldByName(QStringLiteral("OsobniCislo")).asString().trimmed() + u'/'
                        + query.fieldByName(QStringLiteral("KodKarty")).asString().trimmed();
        // Sorted because the cases compare which rows come, not the order the query gives them in.
        rows.sort();
        return rows;
    }

    // A snapshot of the catalogue as text, a "C" row for each category followed by an "R" row for
    // each report, to be compared before and after a change. The attendance category is left out
    // because the fixture's own reports are stored under it.
    QStringList catalogueRows()
    {
        QStringList rows;
        TDataSet ds(conn.get());
        ds.setSQL(QStringLiteral("select CategoryName, CategoryTitle, OwnerName, GSystem, GPublic from SYS_RMRC "
                                 "where CategoryName <> 'Dochazka' order by CategoryName"));
        ds.open();
        for (ds.first(); !ds.eof(); ds.next())
            rows << QStringLiteral("C %1 %2 %3 %4 %5")
                        .arg(ds.field(0)->asString().trimmed(), ds.field(1)->asString().trimmed(),
                             ds.field(2)->asString().trimmed(), ds.field(3)->asString(), ds.field(4)->asString());
        TDataSet reports(conn.get());
        reports.setSQL(QStringLiteral("select CategoryName, ReportName, ReportTitle, OwnerName, GPublic from SYS_RMRE "
                                      "where CategoryName <> 'Dochazka' order by CategoryName, ReportName"));
        reports.open();
        for (reports.first(); !reports.eof(); reports.next())
            rows << QStringLiteral("R %1 %2 %3 %4 %5")
                        .arg(reports.field(0)->asString().trimmed(), reports.field(1)->asString().trimmed(),
                             reports.field(2)->asString().trimmed(), reports.field(3)->asString().trimmed(),
                             reports.field(4)->asString());
        return rows;
    }

    // A category "Osoby" of its own over the statement with a text export
    // "Textem" (UTF-8) of the fields.
    void addTextExport(const QString &statement, const QStringList &fields)
    {
        // The manager is local: what the test's window sees of this category is what was stored.
        TReportManager m(kAttendanceManagerNumber, TFR_ARM_Report::cls(), nullptr);
        TReportCategory *c = TReportCategory::Create(&m, false, false, QStringLiteral("Osoby"), QStringLiteral("Osoby"),
                                                     QStringLiteral("NOVAK"), true, nullptr, statement);
        // The category goes in before its report, whose row refers to it by name.
        c->storeToDatabase();
        TReport *r = TReport::Create(TFR_ARM_Report::cls(), c, false, false, TReport::kExport,
                                     QStringLiteral("Textem"), QStringLiteral("Textem"), QStringLiteral("NOVAK"), true,
                                     true, QString());
        TGConfigurationContainer &body = r->getReportCCF();
        body.currentSetInteger(QStringLiteral("TypeOfExport"), 2, true);
        body.currentSetBoolean(QStringLiteral("TextKodovaniUTF8"), true, true);
        // Each field becomes a column element of the report's body, named after the field. The
        // same position is used for all, so the elements' order is that of the list.
        for (const QString &field : fields) {
            TGConfigurationContainer *column = body.setContext(field, true);
            column->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
            column->currentSetBoolean(QStringLiteral("No"), true, true);
        }
        // setContext moves the container's current position into the column, so it is returned to
        // the root before the report is stored.
        body.setContext(QString(), false);
        r->storeToDatabase();
    }
    // Exports run while it lives write to its file, asked nothing and opened by nothing.
    struct ExportFileAnswered {
        ExportFileAnswered()
        {
            // Whatever name the form suggests, the answer is the file in the temporary folder.
            // That folder is deleted with this object, so a test has to read the file while the
            // object still lives.
            TEditExportForm::askFileName = [this](QWidget *, int, const QString &) { return file; };
            TEditExportForm::openFile = [](const QString &) {};
        }
        ~ExportFileAnswered()
        {
            TEditExportForm::askFileName = asked;
            TEditExportForm::openFile = opened;
        }
        QTemporaryDir folder;
        // Built from folder, so it must stay declared after it: members are initialised in the
        // order of their declaration.
        const QString file = folder.filePath(QStringLiteral("osoby.txt"));
        // These initialisers run before the constructor's body replaces the hooks, so they hold
        // the original functions that the destructor puts back.
        decltype(TEditExportForm::askFileName) asked = TEditExportForm::askFileName;
        decltype(TEditExportForm::openFile) opened = TEditExportForm::openFile;
    };

    // Finds the first direct child whose caption begins with the text, as a caption may go on
    // after the title. A null root gives null, so a missing category shows up as a missing child.
    static QTreeWidgetItem *child(QTreeWidgetItem *root, const QString &caption)
    {
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0).startsWith(caption))
                return root->child(i);
        return nullptr;
    }
};

TEST_P(AttendanceDb, CategoryListsTheEmploymentsOfTheMonth)
{
    // Only the RC is given, not an employment. October 2026 then leaves Karel with 32 alone, since
    // 31 ended in 2025.
    TAttendancePerson karel;
    karel.only = true;
    karel.rc = QStringLiteral("003");
    // The cases sit at the limits of the employments. In November Petr has left the day before the
    // month begins; in October he counts through its last day. In December 2025 Jana has not
    // started and Karel still has employment 31. December 2024 lies before the earliest start, 1
    // January 2025, and gives an empty list, not an error.
    struct Case {
        QDate month;
        TAttendancePerson person;
        QStringList rows;
    } cases[] = {
        {QDate(2026, 11, 1), {}, {"001/11/K1", "003/32/K3"}},
        {QDate(2026, 10, 1), {}, {"001/11/K1", "002/22/K2", "003/32/K3"}},
        {QDate(2025, 12, 1), {}, {"002/22/K2", "003/31/K3"}},
        {QDate(2026, 10, 1), karel, {"003/32/K3"}},
        {QDate(2024, 12, 1), {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(employments(c.month, c.person), c.rows) << c.month.toString().toStdString();

    // The lookup lists a person once per employment, by surname and first name.
    TDataSet persons(conn.get());
    persons.setSQL(attendancePersonsSQL(*conn));
    persons.open();
    QStringList names;
    // The predicate lets each field into the caption, which gives surname, first name and RC.
    // Karel appears twice because the look-up keeps his two employments apart.
    for (persons.first(); !persons.eof(); persons.next())
        names << attendancePersonCaption(persons, [](const TField &) { return true; });
    EXPECT_EQ(names, (QStringList{"Dvořák Karel   003", "Dvořák Karel   003", "Nováková Jana   001",
                                  "Svoboda Petr   002"}));
}

TEST_P(AttendanceDb, WindowPrintsTheShippedReportForAllAndForOnePersonAndAFavouriteInItsCopies)
{
    session.admin = true;
    CapturedPrints prints;
    TReportManagerDialogForm form(nullptr);
    // The fixed date makes the test independent of today: November 2026 is entry 0 of the period
    // list and October is entry 1, which is used further down.
    form.fillPeriodList(QDate(2026, 11, 20));
    form.show();
    // Lets the window finish what showing it has queued before its tree is read.
    QApplication::processEvents();

    // The attendance category is taken to be the first item of the tree, here and in the tests
    // below.
    QTreeWidgetItem *attendance = form.TreeViewReports->topLevelItem(0);
    ASSERT_TRUE(attendance);
    EXPECT_EQ(attendance->text(0), QStringLiteral("Docházka"));
    EXPECT_FALSE(form.A_NewReport->isVisible()); // no "maintenance"
    QTreeWidgetItem *list = child(attendance, QStringLiteral("Seznam zaměstnanců"));
    ASSERT_TRUE(list);
    // Making the item current is what fills the label, the captions of the actions and the combo
    // boxes checked next.
    form.TreeViewReports->setCurrentItem(list);
    EXPECT_EQ(form.LabelCurrReport->text(), QStringLiteral("Seznam zaměstnanců"));
    EXPECT_TRUE(form.A_ReportPrint->isEnabled());
    EXPECT_EQ(form.A_ReportPrint->text(), QStringLiteral("&Tisk"));
    EXPECT_GT(form.ComboBoxOrder->count(), 0); // default orderings over the category's fields
    EXPECT_EQ(form.ComboBoxGrouping->itemText(0), QStringLiteral("< Nevytvářet skupiny záznamů >"))
        << services.errors.join(u'\n').toStdString();

    {
        // The tree is opened and its events handled before the grab, so that the picture shows the
        // reports already laid out.
        form.TreeViewReports->expandAll();
        QApplication::processEvents();
        keepPicture(form.grab().toImage(), QStringLiteral("kvorix-report-manager.png"));
    }

    // The action runs through to the replaced print hook before it returns, so the result can be
    // read on the next line. November holds Jana and Karel.
    form.A_ReportPrint->trigger();
    ASSERT_EQ(prints.texts.size(), 1);
    EXPECT_TRUE(prints.texts[0].contains(QStringLiteral("Nováková")));
    EXPECT_TRUE(prints.texts[0].contains(QStringLiteral("Dvořák")));
    EXPECT_FALSE(prints.texts[0].contains(QStringLiteral("Svoboda"))); // left in October
    EXPECT_GT(QFile(prints.files[0]).size(), 0);
    // A single report goes through the print dialog, unlike the printing of a whole favourite list
    // below.
    EXPECT_TRUE(prints.dialogs[0]);

    // From here the reports are limited to one person. The item is found by its beginning, since
    // the caption goes on with the RC.
    form.CB_QF_JenOsoba->setChecked(true);
    form.DBLCB_QF_Osoba->setCurrentIndex(form.DBLCB_QF_Osoba->findText(QStringLiteral("Nováková Jana"),
                                                                       Qt::MatchStartsWith));
    // The preview adds nothing to the printed texts, so the print after it is job 1.
    form.A_ReportPreview->trigger();
    ASSERT_EQ(prints.previews.size(), 1);
    EXPECT_TRUE(prints.previews[0].contains(QStringLiteral("Nováková")));
    EXPECT_FALSE(prints.previews[0].contains(QStringLiteral("Dvořák")));
    form.A_ReportPrint->trigger();
    ASSERT_EQ(prints.texts.size(), 2);
    EXPECT_TRUE(prints.texts[1].contains(QStringLiteral("Nováková")));
    EXPECT_FALSE(prints.texts[1].contains(QStringLiteral("Dvořák")));
    // Cleared again, or the favourite would be printed for Jana alone and her filter below would
    // leave nothing.
    form.CB_QF_JenOsoba->setChecked(false);

    // A favourite list, a favourite with a filter and an ordering, its copies, the list printed.
    services.inputs = {QStringLiteral("Měsíční")};
    // The prompt for the list's name is answered from services.inputs, which therefore has to be
    // filled before the action.
    form.A_FavouriteList_New->trigger();
    EXPECT_EQ(form.currentFavouriteList(), QStringLiteral("Měsíční"));
    form.DBLookupComboBoxFavoriteReports->setCurrentIndex(0);
    // Called by hand, since a combo box whose index is set from code does not emit the signal of a
    // user's choice.
    form.DBLookupComboBoxFavoriteReportsClick();
    TGConfigurationContainer withoutJana;
    // A filter is a tree of lines: the outer Line0 holds the connective AND, the inner Line0 the
    // condition. The position of the container is set back to the root at once, and the lines are
    // then filled through their pointers.
    TGConfigurationContainer *conditions = withoutJana.setContext(QStringLiteral("Line0"), true);
    withoutJana.setContext(QString(), false);
    conditions->currentSetString(QStringLiteral("SpojkaSQL"), QStringLiteral("AND"), true);
    TGConfigurationContainer *own = conditions->setContext(QStringLiteral("Line0"), true);
    // A condition in plain SQL, marked as such by IsOwnCondition. It removes Jana, so October is
    // left with Karel and Petr.
    own->currentSetString(QStringLiteral("OwnCondition"), QStringLiteral("Osoba.RC <> '001'"), true);
    own->currentSetBoolean(QStringLiteral("IsOwnCondition"), true, true);
    form.manager().recordFilter()->insertFilter(QStringLiteral("Bez Jany"), withoutJana, false);
    // The filter was inserted directly into the manager, so the combo boxes must be filled again
    // before findText can find it.
    form.TreeViewReportsChange(); // the combos again
    form.ComboBoxFilter->setCurrentIndex(form.ComboBoxFilter->findText(QStringLiteral("Bez Jany")));
    // MatchFixedString compares without regard to case, so the ordering is found whether the
    // database calls the column Prijmeni or PRIJMENI.
    const int byName = form.ComboBoxOrder->findText(QStringLiteral("Prijmeni"), Qt::MatchFixedString);
    ASSERT_GE(byName, 0) << form.ComboBoxOrder->itemText(0).toStdString();
    form.ComboBoxOrder->setCurrentIndex(byName);
    services.inputs = {QStringLiteral("Zaměstnanci")};
    form.A_AddReportToFavorites->trigger();
    // The tree has the lists at its top level and their favourites below them, so the new
    // favourite is the first child of the one list.
    ASSERT_EQ(form.TreeViewFavouriteList->topLevelItemCount(), 1) << services.errors.join(u'\n').toStdString();
    QTreeWidgetItem *favourite = form.TreeViewFavouriteList->topLevelItem(0)->child(0);
    ASSERT_TRUE(favourite);
    // Firebird names the columns in upper case.
    EXPECT_EQ(favourite->text(0).toUpper(),
              QStringLiteral("Zaměstnanci  -  [Fl: Bez Jany / Řz: Prijmeni / Sest:Seznamzamestnancu]").toUpper());
    form.TreeViewFavouriteList->setCurrentItem(favourite);
    // Answers the properties dialog with two copies; the number must show in the caption at once
    // and reach the print job later.
    services.favouriteCopies = 2;
    form.A_FavouriteReport_Properties->trigger();
    EXPECT_TRUE(favourite->text(0).contains(QStringLiteral("2x  [")));
    // The category's filter is dropped; the favourite keeps its own.
    form.ComboBoxFilter->setCurrentIndex(0);
    form.CB_QF_Obdobi->setCurrentIndex(1); // October, when Svoboda still worked
    // The choice of a printer is answered beforehand, and the list is then printed without the
    // print dialog.
    services.printer = 0;
    form.A_FavouriteList_Print->trigger();
    ASSERT_EQ(prints.texts.size(), 3) << services.errors.join(u'\n').toStdString();
    EXPECT_EQ(prints.copies[2], 2);
    EXPECT_FALSE(prints.dialogs[2]);
    EXPECT_FALSE(prints.texts[2].contains(QStringLiteral("Nováková")));
    // Ordered by surname: Dvořák before Svoboda.
    EXPECT_GE(prints.texts[2].indexOf(QStringLiteral("Dvořák")), 0);
    // The check before this one is needed: a missing Dvořák has the position -1, which would also
    // be less than Svoboda's.
    EXPECT_LT(prints.texts[2].indexOf(QStringLiteral("Dvořák")), prints.texts[2].indexOf(QStringLiteral("Svoboda")));
    EXPECT_TRUE(services.log.contains(QStringLiteral(
        "Přidána sestava: \"Zaměstnanci\" do seznamu oblíbených sestav | Rodičovský seznam oblíbených sestav: Měsíční")));
    // The current favourite alone: through the print dialog, in one copy, with its own filter.
    form.A_FavouriteReport_Print->trigger();
    ASSERT_EQ(prints.texts.size(), 4) << services.errors.join(u'\n').toStdString();
    EXPECT_TRUE(prints.dialogs[3]);
    // The two copies set in the properties belong to printing the list; the favourite printed
    // alone comes with 1.
    EXPECT_EQ(prints.copies[3], 1);
    EXPECT_FALSE(prints.texts[3].contains(QStringLiteral("Nováková")));
    EXPECT_TRUE(prints.texts[3].contains(QStringLiteral("Dvořák")));

    // Deleting the last list leaves no favourites in the tree.
    services.answerYes = true;
    // The question before the deletion is answered yes through services.answerYes.
    form.A_FavouriteList_Delete->trigger();
    EXPECT_EQ(form.TreeViewFavouriteList->topLevelItemCount(), 0);
    EXPECT_TRUE(form.currentFavouriteList().isEmpty());
    EXPECT_FALSE(form.A_FavouriteList_Print->isEnabled());
    // The stored favourites must be gone as well, or they would come back when the window is next
    // opened.
    EXPECT_EQ(count(QStringLiteral("SYS_RMFR")), 0);

    // "OPEN" once the window was shown, "CLOSE" by the close action.
    form.A_Close->trigger();
    // The whole list is compared, so a second OPEN or an event of another window would fail here
    // too.
    EXPECT_EQ(browserServices.events, (QStringList{QStringLiteral("TReportManagerDialogForm OPEN"),
                                                   QStringLiteral("TReportManagerDialogForm CLOSE")}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_P(AttendanceDb, TheColumnarEditorKeepsTheReportsColumnOrder)
{
    session.admin = true;
    session.maintenance = true;
    CapturedPrints prints;
    QStringList listed;
    // Replaced after prints was created, so the destructor of prints puts the original editor
    // back. The hook stands in for the user: it notes the columns, makes one change and confirms.
    TFastReportGenerator::windows().columnarEditor = [&](TTabReport_Editor_Form &editor) {
        for (const auto &item : editor.model().items())
            listed << item.child.toUpper();
        // Moves the item at index 1, counted from 0, one place down. PRIJMENI, JMENO, RC becomes
        // PRIJMENI, RC, JMENO and the rest stays, which is the order of the headings looked for in
        // the print.
        editor.model().moveDown({1});
        return int(QDialog::Accepted);
    };
    // ASSERT_TRUE needs a function returning void, which this lambda is. A failure in it ends only
    // the lambda, not the test.
    const auto selectList = [&](TReportManagerDialogForm &form) {
        form.fillPeriodList(QDate(2026, 11, 20));
        form.show();
        QTreeWidgetItem *list = child(form.TreeViewReports->topLevelItem(0), QStringLiteral("Seznam zaměstnanců"));
        ASSERT_TRUE(list);
        form.TreeViewReports->setCurrentItem(list);
    };
    {
        // This window is closed before the second one opens, so the second has to take the column
        // order from the database and not from memory.
        TReportManagerDialogForm form(nullptr);
        selectList(form);
        form.A_EditReport->trigger();
    }
    EXPECT_EQ(listed, (QStringList{"PRIJMENI", "JMENO", "RC", "OSOBNICISLO", "DATUMNASTUPU", "DATUMUKONCENI"}))
        << services.errors.join(u'\n').toStdString();
    // The one move is all that changed, as stored and printed.
    TReportManagerDialogForm form(nullptr);
    selectList(form);
    form.A_ReportPrint->trigger();
    ASSERT_EQ(prints.texts.size(), 1) << services.errors.join(u'\n').toStdString();
    // The positions of the headings in the printed text, in the order the columns should have;
    // rising positions mean that order was kept.
    QList<qsizetype> at;
    for (const char *title : {"Příjmení", "Rodné číslo / ID", "Jméno", "Osobní číslo", "Počátek evidence",
                              "Konec evidence"})
        at << prints.texts[0].indexOf(QString::fromUtf8(title));
    // The first position must be found, and the sorting check covers the others: a missing heading
    // gives -1, which after a position of 0 or more breaks the order.
    EXPECT_GE(at.front(), 0) << prints.texts[0].toStdString();
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << prints.texts[0].toStdString();
}

TEST_P(AttendanceDb, PersonLookUpOffersOnlyTheRowsOfTheUsersRestriction)
{
    // A clerk restricted to surnames A..O and employments from 2026 on.
    const QLocale oldLocale;
    // Set before the restrictions, since one of them is a date written the Czech way, 1.1.2026,
    // and another a range of Czech surnames. The former default is put back at the end of the
    // test.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // The rights are checked against the program's whole structure, so the shipped definition is
    // copied and the system tables are added to it before the security object is made.
    TDBStructure structure(conn.get(), QStringLiteral("KVORIX"));
    TGConfigurationContainer tables;
    shippedSdf().currentFindElement(QStringLiteral("DatabaseStructure"))->currentCopyTo(tables, true);
    TSystemTables::addSystemTablesDefinition(tables);
    structure.setDefinition(tables);
    TGConfigurationContainer userSettings;
    TSecurity security(conn.get(), &userSettings, &structure);
    // The security object treats the user as a clerk, while session.admin below keeps the window's
    // own actions open: the two are separate.
    security.setAdmin(false);
    // The rights of a column are kept under "table|column". The range A..O takes in Dvořák and
    // Nováková and leaves Svoboda out.
    security.dbRights().setContext(QStringLiteral("Osoba|Prijmeni"), true)
        ->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("A..O"), true);
    // The range has no end and includes its first day, so Jana, who started on 1 January 2026,
    // passes.
    security.dbRights().setContext(QStringLiteral("PracovniPomer|DatumNastupu"), true)
        ->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("1.1.2026.."), true);
    security.dbRights().setContext(QString(), false);
    // Differs from the fixture's services in one answer: the condition for a table is taken from
    // the security object.
    struct Restricted : DbBrowserServices {
        TSecurity *security = nullptr;
        QString tableRestrictionCondition(const QString &table) const override
        {
            return security->getTableRestrictionCondition(table);
        }
    } restricted;
    // Both pointers are set before the services are installed, as the window asks them while it is
    // being filled.
    restricted.db = conn.get();
    restricted.security = &security;
    TBrowserServices::install(&restricted);
    session.admin = true;

    QStringList offered;
    {
        // The window lives in a block of its own, so that it is gone before the services it used
        // are replaced.
        TReportManagerDialogForm form(nullptr);
        for (int i = 0; i < form.DBLCB_QF_Osoba->count(); ++i)
            offered << form.DBLCB_QF_Osoba->itemText(i).simplified();
    }
    // The restricted services are a local object, so the fixture's must be back in place before
    // the test ends.
    TBrowserServices::install(&browserServices);
    QLocale::setDefault(oldLocale);
    // Karel is listed once, where the look-up without restrictions has him twice: employment 31
    // began on 1 March 2025 and is cut off, 32 began on 1 February 2026 and stays. Petr fails both
    // restrictions.
    EXPECT_EQ(offered, (QStringList{"Dvořák Karel 003", "Nováková Jana 001"}));
}

TEST_P(AttendanceDb, CategoryWrittenToAFileAndReadBackGivesTheSameRows)
{
    session.admin = true;
    {
        // The manager ends with this block, so the window below knows the category only from the
        // database.
        TReportManager m(kAttendanceManagerNumber, TFR_ARM_Report::cls(), nullptr);
        TReportCategory *c = TReportCategory::Create(&m, false, false, QStringLiteral("Prehledy"),
                                                     QStringLiteral("Přehledy"), QStringLiteral("NOVAK"), true, nullptr,
                                                     QStringLiteral("select RC, Prijmeni, Jmeno from Osoba"));
        c->storeToDatabase();
        for (const char *title : {"Jména", "Příjmení"}) {
            // The name comes from the title through titleToName, so accented titles are used on
            // purpose to carry both forms through the file.
            TReport *r = TReport::Create(TFR_ARM_Report::cls(), c, false, false, TReport::kColumnal,
                                         TReport::titleToName(QString::fromUtf8(title)), QString::fromUtf8(title),
                                         QStringLiteral("NOVAK"), true, true, QString());
            r->getReportCCF().currentSetString(QStringLiteral("Popis"), QString::fromUtf8(title), true);
            r->storeToDatabase();
        }
    }
    const QStringList before = catalogueRows();
    // One row for the category and two for its reports.
    ASSERT_EQ(before.size(), 3);

    QTemporaryDir folder;
    // Answers the question for the target folder, which the window afterwards remembers in its
    // settings as SavingDestDir.
    services.folder = folder.path();
    {
        TReportManagerDialogForm form(nullptr);
        form.show();
        QTreeWidgetItem *category = nullptr;
        // The category is looked up by its caption, as its place among the others is not what is
        // being tested.
        for (int i = 0; i < form.TreeViewReports->topLevelItemCount(); ++i)
            if (form.TreeViewReports->topLevelItem(i)->text(0) == QStringLiteral("Přehledy"))
                category = form.TreeViewReports->topLevelItem(i);
        ASSERT_TRUE(category);
        form.TreeViewReports->setCurrentItem(category);
        ASSERT_TRUE(form.A_SaveReport->isEnabled());
        form.A_SaveReport->trigger();
        EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join(u'\n').toStdString();
        EXPECT_EQ(form.settings().currentGetString(QStringLiteral("SavingDestDir")), folder.path());
    }
    // The file is named after the title with its accents, not after the name Prehledy.
    const QString file = folder.filePath(QStringLiteral("Přehledy.RMC"));
    ASSERT_TRUE(QFile::exists(file));

    // The catalogue emptied (an empty database), then the file read back.
    conn->execute(QStringLiteral("delete from SYS_RMRE where CategoryName <> 'Dochazka'"));
    // The reports were deleted first and their category after them, so at no time do reports stand
    // without one. The attendance category stays.
    conn->execute(QStringLiteral("delete from SYS_RMRC where CategoryName <> 'Dochazka'"));
    EXPECT_TRUE(catalogueRows().isEmpty());
    // Answers the choice of the files to read.
    services.importFiles = {file};
    {
        TReportManagerDialogForm form(nullptr);
        form.show();
        form.A_LoadReport->trigger();
        EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join(u'\n').toStdString();
        // The category read in becomes the current item, with both reports already below it.
        QTreeWidgetItem *current = form.TreeViewReports->currentItem();
        ASSERT_TRUE(current);
        EXPECT_EQ(current->text(0), QStringLiteral("Přehledy"));
        EXPECT_EQ(current->childCount(), 2);
    }
    // Compared as whole rows, so the owner, the public flag and the titles have to come back as
    // well as the names.
    EXPECT_EQ(catalogueRows(), before);
    EXPECT_TRUE(services.log.contains(QStringLiteral("Načtena kategorie: Prehledy | Ze souboru: \"%1\" .").arg(file)));
}

TEST_P(AttendanceDb, ExportReportWritesTheCategoryRowsToItsFile)
{
    session.admin = true;
    // The statement has no condition on the month, so all three persons must appear, Petr
    // included.
    addTextExport(QStringLiteral("select RC, Prijmeni from Osoba order by RC"), {QStringLiteral("Prijmeni")});
    ExportFileAnswered answered;
    const QString &file = answered.file;
    {
        TReportManagerDialogForm form(nullptr);
        form.show();
        QTreeWidgetItem *report = nullptr;
        // The category's place in the tree is left open: each top-level item is asked for the
        // report, and those without it give null.
        for (int i = 0; i < form.TreeViewReports->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *r = child(form.TreeViewReports->topLevelItem(i), QStringLiteral("Textem")))
                report = r;
        ASSERT_TRUE(report);
        form.TreeViewReports->setCurrentItem(report);
        EXPECT_EQ(form.A_ReportPrint->text(), QStringLiteral("&Export"));
        // An export goes to a file and has nothing to preview.
        EXPECT_FALSE(form.A_ReportPreview->isEnabled());
        form.A_ReportPrint->trigger();
        // Another report gives the print action back.
        form.TreeViewReports->setCurrentItem(child(form.TreeViewReports->topLevelItem(0), QStringLiteral("Seznam")));
        EXPECT_EQ(form.A_ReportPrint->text(), QStringLiteral("&Tisk"));
    }
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join(u'\n').toStdString();
    QFile written(file);
    // Read here because the folder, and the file with it, lasts only as long as answered.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Nováková")) && text.contains(QStringLiteral("Dvořák"))
                && text.contains(QStringLiteral("Svoboda")))
        << text.toStdString();
}

TEST_P(AttendanceDb, AClerkWithoutTheSurnameFindsItInNoBoxReportOrExport)
{
    session.admin = true; // the manager's own rights; the columns' are the security object's
    createSystemTable(QStringLiteral("SYS_SCR")); // the program's services look for window scripts there
    addTextExport(QStringLiteral("select RC, Prijmeni, Jmeno from Osoba order by RC"),
                  {QStringLiteral("Prijmeni"), QStringLiteral("Jmeno")});
    ExportFileAnswered answered;
    CapturedPrints prints;
    QStringList box;
    {
        // Declared before the window and so destroyed after it: the clerk's rights hold for the
        // window's whole life and end with the block.
        TClerkWithoutSurname clerk(*conn, session);
        TReportManagerDialogForm form(nullptr);
        form.fillPeriodList(QDate(2026, 11, 20));
        form.show();
        for (int i = 0; i < form.DBLCB_QF_Osoba->count(); ++i)
            box << form.DBLCB_QF_Osoba->itemText(i).simplified();
        form.TreeViewReports->setCurrentItem(child(form.TreeViewReports->topLevelItem(0),
                                                   QStringLiteral("Seznam zaměstnanců")));
        form.A_ReportPrint->trigger();
        // Selects the export after the printed report; one print action serves both, depending on
        // the current item.
        for (int i = 0; i < form.TreeViewReports->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *r = child(form.TreeViewReports->topLevelItem(i), QStringLiteral("Textem")))
                form.TreeViewReports->setCurrentItem(r);
        form.A_ReportPrint->trigger();
    }
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join(u'\n').toStdString();
    // The surname is missing from the captions, yet the order is still by surname: Dvořák, Dvořák,
    // Nováková, Svoboda.
    EXPECT_EQ(box, (QStringList{"Karel 003", "Karel 003", "Jana 001", "Petr 002"}));
    // The print action was triggered twice, but the second was the export, which writes to its
    // file and is no print job.
    ASSERT_EQ(prints.texts.size(), 1);
    QFile written(answered.file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    for (const QString &text : {prints.texts[0], QString::fromUtf8(written.readAll())}) {
        EXPECT_TRUE(text.contains(QStringLiteral("Jana")) && text.contains(QStringLiteral("Karel"))) << text.toStdString();
        // Neither the values nor the column may be there: the heading Příjmení is looked for, and
        // the field name Prijmeni in either case.
        EXPECT_FALSE(text.contains(QStringLiteral("Nováková")) || text.contains(QStringLiteral("Dvořák"))
                     || text.contains(QStringLiteral("Příjmení")) || text.contains(QStringLiteral("Prijmeni"),
                                                                                     Qt::CaseInsensitive))
            << text.toStdString();
    }
}

TEST_P(AttendanceDb, CatalogueActionsKeepTheTreeAndTheLog)
{
    session.admin = true;
    session.maintenance = true;
    CapturedPrints prints; // keeps the columnar editor away
    // Set after prints so that it is undone with it. Rejected stands for a user who leaves the
    // editor without saving.
    TFastReportGenerator::windows().columnarEditor = [](TTabReport_Editor_Form &) { return int(QDialog::Rejected); };
    TReportManagerDialogForm form(nullptr);
    form.show();
    ASSERT_TRUE(form.A_NewReport->isVisible());

    // A new category: a taken name is refused in the dialog, then its statement is entered.
    services.categorySQL = QStringLiteral("select RC, Prijmeni from Osoba");
    QStringList dialogErrors;
    // Prepared before the action below, which does not return until the dialog closes.
    // dialogErrors is filled by reference and can be read after that.
    whenDialog("TCreatingCategoryOrReportDialogForm", [&](QDialog *d) {
        auto *dialog = static_cast<TCreatingCategoryOrReportDialogForm *>(d);
        dialog->RadioButtonNewCategory->setChecked(true);
        // Takes the refusal box in place of a user and lives to the end of the lambda, so it
        // covers both attempts.
        CapturedMessagesHere messages;
        dialog->EditName->setText(QStringLiteral("Docházka"));
        dialog->A_OKExecute();
        // Copied between the two attempts, so the list holds the messages of the refused name
        // alone. After the refusal the dialog is still open and takes a new name.
        dialogErrors = messages.texts;
        dialog->EditName->setText(QStringLiteral("Noví"));
        dialog->A_OKExecute();
    });
    form.A_NewReport->trigger();
    ASSERT_EQ(dialogErrors.size(), 1);
    EXPECT_TRUE(dialogErrors[0].startsWith(QStringLiteral("Kategorie s názvem: \"Docházka\" již existuje!")));
    QTreeWidgetItem *category = form.TreeViewReports->currentItem();
    ASSERT_TRUE(category);
    EXPECT_EQ(category->text(0), QStringLiteral("Noví"));
    EXPECT_EQ(form.LabelCurrReport->text(), QStringLiteral("Noví"));

    // A new report in it, stored before its editor (cancelled) opens.
    whenDialog("TCreatingCategoryOrReportDialogForm", [](QDialog *d) {
        auto *dialog = static_cast<TCreatingCategoryOrReportDialogForm *>(d);
        dialog->EditName->setText(QStringLiteral("Seznam nových"));
        dialog->m_types->button(1)->setChecked(true);
        dialog->A_OKExecute();
    });
    // The new category is the current item, so the report is created in it without further choice.
    form.A_NewReport->trigger();
    QTreeWidgetItem *report = form.TreeViewReports->currentItem();
    ASSERT_TRUE(report && report->parent() == category);
    // Looked up by the name made from the title, "Seznam nových" giving Seznamnovych, while the
    // title itself is stored with its accents.
    EXPECT_EQ(scalar(QStringLiteral("select ReportTitle from SYS_RMRE where ReportName = 'Seznamnovych'")).toString()
                  .trimmed(),
              QStringLiteral("Seznam nových"));

    // Renamed, then deleted with its category.
    services.inputs = {QStringLiteral("Noví zaměstnanci")};
    // A rename changes the report's name along with its title, as the log below shows: from here
    // it is Novizamestnanci.
    form.A_RenameReportExecute();
    EXPECT_TRUE(form.TreeViewReports->currentItem()->text(0).startsWith(QStringLiteral("Noví zaměstnanci")));
    services.answerYes = true;
    // Deletes the report that is still current. The category is then selected by hand, so the
    // second call deletes the category, by now empty.
    form.A_DeleteReportExecute();
    EXPECT_EQ(category->childCount(), 0);
    form.TreeViewReports->setCurrentItem(category);
    form.A_DeleteReportExecute();
    // The text after the table name is a condition, so only the rows of this category are counted.
    // The stored name is Novi, without the accent.
    EXPECT_EQ(count(QStringLiteral("SYS_RMRC where CategoryName = 'Novi'")), 0);
    for (int i = 0; i < form.TreeViewReports->topLevelItemCount(); ++i)
        EXPECT_NE(form.TreeViewReports->topLevelItem(i)->text(0), QStringLiteral("Noví"));
    // Compared whole and in order: five successful actions give five entries, and the refused
    // category name leaves none.
    EXPECT_EQ(services.log,
              (QStringList{QStringLiteral("Vytvořena nová kategorie: Novi"),
                           QStringLiteral("Vytvořena nová sestava: Seznamnovych | Rodičovská kategorie: Novi"),
                           QStringLiteral("Změněn název sestavy: Seznam nových --> Novizamestnanci | Rodičovská "
                                          "kategorie: Novi"),
                           QStringLiteral("Zrušena sestava: Novizamestnanci | Rodičovská kategorie: Novi"),
                           QStringLiteral("Zrušena kategorie: Novi")}));
}

REPORTS_DB_TEST_SUITE(AttendanceDb);

} // namespace
