// A column the user may not read reaches him through no report and no export:
// a clerk without the read right on Osoba.Prijmeni prints the list's stored
// columnar report from the print button, the automatic report of the grid and
// a designed report, whose script reads the column as NULL whichever way it
// asks, and exports the list as text and as XML; a report with queries of its
// own runs for an administrator only; and the terminals' driver parameters
// (the Ombrel mailbox's password) are read by administrators alone, whatever
// rights a clerk was granted. The rights are the program's security object's.
#include "DBPlatform.h"
#include "ReportTemplateXml.h"
#include "ReportsTestSupport.h"
#include "ShippedDefinition.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "OwnSQLCondition.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TFastReportGenerator.h"
#include "TReportEngine.h"
#include "TListReportServices.h"
#include "TPreparedReport.h"
#include "TXMLRowset.h"

#include <QFile>
#include <QTableView>

namespace {

class ReadRightsTest : public ReportPreviewDbTest {
protected:
    void SetUp() override
    {
        ReportPreviewDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createTable(shippedStructure(), QStringLiteral("Osoba"));
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('001', 'Jan', 'Novák')"));
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('002', 'Eva', 'Svobodová')"));
        TFastReportGenerator::windows().print = [this](const TPreparedReport &r, const ReportPrinting::Options &) {
            shown = std::make_shared<TPreparedReport>(r);
            return true;
        };
    }
    QString shownText()
    {
        const QString text = shown ? shown->plainText() : QStringLiteral("<nothing shown>");
        shown.reset();
        return text;
    }
    static QString fileText(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no file>");
    }
    // A designed report: a title with the memo Vysledek (its text the script
    // sets), the rows of MainDataSet printed by the memo Radek, and a band
    // printing the column Jmeno of each query of its own.
    static TGConfigurationContainer::Ptr designedReport(const QString &row, const QString &script = QString(),
                                                        const std::vector<TReportQuery> &queries = {})
    {
        TBandReport designed;
        designed.queries = queries;
        if (!script.isEmpty())
            designed.scriptText = script;
        TReportPage &page = designed.addPage();
        const auto memo = [](TReportBand &band, const QString &name, const QString &text) {
            auto m = std::make_unique<TReportMemo>();
            m->name = name;
            m->width = 600;
            m->height = 20;
            m->text = text;
            band.add(std::move(m));
        };
        TReportBand &title = page.addBand(TBandKind::ReportTitle, QStringLiteral("Titul"));
        memo(title, QStringLiteral("Vysledek"), QString());
        TReportBand &main = page.addBand(TBandKind::MasterData, QStringLiteral("Osoby"));
        main.top = 40;
        main.dataSet = QStringLiteral("MainDataSet");
        memo(main, QStringLiteral("Radek"), row);
        double top = 80;
        for (const TReportQuery &q : queries) {
            TReportBand &own = page.addBand(TBandKind::MasterData, q.name + QStringLiteral("Pas"));
            own.top = top;
            top += 40;
            own.dataSet = q.name;
            memo(own, q.name + QStringLiteral("Radek"), q.name + QStringLiteral(": [") + q.name + QStringLiteral(".\"Jmeno\"]"));
        }
        auto body = TGConfigurationContainer::Create();
        body->currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(designed), true);
        return body;
    }
    // The plain text of a designed report over the rows, or the message that refused it.
    static QString designedText(TDataSet &rows, const TGConfigurationContainer &body)
    {
        TGConfigurationContainer copy;
        body.currentCopyTo(copy, true);
        try {
            return TFastReportGenerator().prepareReport(rows, QStringLiteral("R"), copy, nullptr, false, nullptr)
                ->plainText();
        } catch (const EReportError &e) {
            return QStringLiteral("refused: ") + e.message();
        }
    }
};

TEST_P(ReadRightsTest, AColumnTheUserMayNotReadReachesNoReportAndNoExport)
{
    TDataSet persons(conn.get());
    persons.setSQL(QStringLiteral("select RC, Prijmeni, Jmeno from Osoba order by RC"));
    persons.open();
    TDataSetModel model(&persons);
    QTableView grid;
    grid.setModel(&model);

    // The list's stored columnar report, as the print button runs it.
    auto stored = TGConfigurationContainer::Create();
    stored->currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("COLUMNAL"), true);
    auto columns = TGConfigurationContainer::Create();
    columns->setIsUnSortedContainer(true);
    for (const char *field : {"RC", "Prijmeni", "Jmeno"})
        columns->setContext(QLatin1String(field), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    columns->setContext(QStringLiteral("Prijmeni"), false)
        ->currentSetString(QStringLiteral("TitleLabel"), QStringLiteral("Příjmení"), true);
    columns->currentSetString(QStringLiteral("ReportTitle"), QStringLiteral("Seznam osob"), true);
    stored->currentAddItem(QStringLiteral("ReportSetting"), std::move(columns));
    addListReport(session.user, QStringLiteral("TCSB_Osoba"), QStringLiteral("Seznam osob"),
                  QStringLiteral("COLUMNAL"), *stored, 1);
    // A designed report printing the field.
    const auto body = designedReport(QStringLiteral("[MainDataSet.\"Jmeno\"] [MainDataSet.\"Prijmeni\"]"));

    TClerkWithoutSurname clerk(*conn, session);
    TListReportServices reports;
    TDataSetMover mover(&persons, nullptr);
    TExportWriter writer(persons, mover, true);
    auto exported = TGConfigurationContainer::Create();
    exported->setIsUnSortedContainer(true);
    for (const char *field : {"RC", "Prijmeni", "Jmeno"})
        exported->setContext(QLatin1String(field), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    const struct {
        const char *path;
        std::function<QString()> run;
    } paths[] = {
        {"stored columnar report from the print button",
         [&] {
             reports.printReport(QStringLiteral("TCSB_Osoba"), QStringLiteral("Seznam osob"), persons, &grid, false,
                                 nullptr, false, 0, 1);
             return shownText();
         }},
        {"the grid's automatic report",
         [&] {
             auto definition = reports.createReportCCFFromGrid(QStringLiteral("Osoby"), &grid);
             reports.previewColumnarReport(persons, QStringLiteral("Osoby"), nullptr, &grid, false, *definition);
             return shownText();
         }},
        {"designed report",
         [&] {
             return TFastReportGenerator().prepareReport(persons, QStringLiteral("R"), *body, nullptr, false, nullptr)
                 ->plainText();
         }},
        {"text export",
         [&] {
             writer.writeTextFile(*exported, dir.filePath(QStringLiteral("osoby.txt")));
             return fileText(dir.filePath(QStringLiteral("osoby.txt")));
         }},
        {"XML export",
         [&] {
             saveDataSetToXML(persons, dir.filePath(QStringLiteral("osoby.xml")));
             return fileText(dir.filePath(QStringLiteral("osoby.xml")));
         }},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.path);
        const QString text = p.run();
        EXPECT_TRUE(text.contains(QStringLiteral("Jan")) && text.contains(QStringLiteral("Eva"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Novák")) || text.contains(QStringLiteral("Svobodová"))
                     || text.contains(QStringLiteral("Příjmení")))
            << text.toStdString();
    }
}

// Every way a report's script reads a field, and the questions it can ask of
// the rows (lookup, locate, filter): for the clerk the surname is NULL to all
// of them; an administrator's run shows that each probe does read the column.
// The list's data set gets its filter back when the report ends.
TEST_P(ReadRightsTest, AReportScriptReadsAColumnTheUserMayNotReadAsNull)
{
    TDataSet persons(conn.get());
    persons.setSQL(QStringLiteral("select RC, Prijmeni, Jmeno from Osoba order by RC"));
    persons.open();
    const QString script = QStringLiteral(
        "var s: String;\n"
        "begin\n"
        "  s := 'ByName=' + MainDataSet.FieldByName('Prijmeni').AsString\n"
        "    + ' Values=' + VarToStr(MainDataSet.FieldValues['Prijmeni'])\n"
        "    + ' Index=' + MainDataSet.Fields[1].AsString\n"
        "    + ' Value=' + VarToStr(MainDataSet.Fields[1].Value)\n"
        "    + ' Display=' + MainDataSet.FieldByName('Prijmeni').DisplayText\n"
        "    + ' Null=' + BoolToStr(MainDataSet.FieldByName('Prijmeni').IsNull, True)\n"
        "    + ' Lookup=' + VarToStr(MainDataSet.Lookup('RC', '002', 'Prijmeni'))\n"
        "    + ' LookupBy=' + VarToStr(MainDataSet.Lookup('Prijmeni', 'Svobodová', 'Jmeno'))\n"
        "    + ' Locate=' + BoolToStr(MainDataSet.Locate('Prijmeni', 'Svobodová', []), True);\n"
        "  MainDataSet.Filter := 'Prijmeni = ''Novák''';\n"
        "  MainDataSet.Filtered := True;\n"
        "  s := s + ' Filtered=' + IntToStr(MainDataSet.RecordCount);\n"
        "  MainDataSet.Filtered := False;\n"
        "  MainDataSet.First;\n"
        "  MainDataSet.Filter := 'Prijmeni = ''Svobodová''';\n"
        "  MainDataSet.Filtered := True;\n"
        "  Vysledek.Text := s;\n"
        "end.\n");
    const auto body = designedReport(QStringLiteral("[MainDataSet.\"Jmeno\"]"), script);

    session.admin = true;
    const QString admin = designedText(persons, *body);
    EXPECT_TRUE(admin.contains(QStringLiteral("ByName=Novák Values=Novák Index=Novák Value=Novák Display=Novák "
                                              "Null=False Lookup=Svobodová LookupBy=Eva Locate=True Filtered=1")))
        << admin.toStdString();
    session.admin = false;
    persons.setFiltered(false);
    persons.first();

    TClerkWithoutSurname clerk(*conn, session);
    const QString text = designedText(persons, *body);
    EXPECT_TRUE(text.contains(QStringLiteral("ByName= Values= Index= Value= Display= Null=True Lookup= LookupBy= "
                                             "Locate=False Filtered=0")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Novák")) || text.contains(QStringLiteral("Svobodová")))
        << text.toStdString();
    // The filter the script left (on the surname) stayed with the report: the
    // list shows its rows as before, and reads the column again.
    EXPECT_FALSE(persons.filtered());
    EXPECT_TRUE(persons.concealedFields().isEmpty());
    EXPECT_EQ(persons.recordCount(), 2);
}

// A report only reads its data: whoever runs it, its script can neither edit,
// insert, append nor delete through the data set it gets (a list's own); each
// is refused with the data set's Czech text, the rows stay as they were, and the list can be edited
// again once the report has ended.
TEST_P(ReadRightsTest, AReportScriptChangesNoRowOfItsData)
{
    TDataSet persons(conn.get());
    persons.setSQL(QStringLiteral("select RC, Jmeno from Osoba order by RC"));
    persons.open();
    ASSERT_TRUE(persons.canModify());
    const struct {
        const char *what, *statements;
    } cases[] = {
        {"edit", "MainDataSet.Edit; MainDataSet.FieldByName('Jmeno').AsString := 'X'; MainDataSet.Post;"},
        {"insert", "MainDataSet.Insert; MainDataSet.FieldByName('RC').AsString := '009'; MainDataSet.Post;"},
        {"append", "MainDataSet.Append; MainDataSet.FieldValues['RC'] := '009'; MainDataSet.Post;"},
        {"delete", "MainDataSet.Delete;"},
    };
    const QString refused = QStringLiteral("Data jsou určena jen ke čtení, nelze je měnit.");
    const auto rows = [this] {
        TDataSet all(conn.get());
        all.setSQL(QStringLiteral("select RC || ':' || Jmeno as R from Osoba order by RC"));
        all.open();
        QStringList r;
        for (all.first(); !all.eof(); all.next())
            r << all.fieldByName(QStringLiteral("R")).asString();
        return r.join(u' ');
    };
    for (const bool admin : {true, false}) {
        session.admin = admin;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (admin ? " by an administrator" : " by a clerk"));
            const auto body = designedReport(
                QStringLiteral("[MainDataSet.\"Jmeno\"]"),
                QStringLiteral("begin\n  %1\n  Vysledek.Text := 'zmeneno';\nend.\n").arg(QString::fromUtf8(c.statements)));
            const QString text = designedText(persons, *body);
            EXPECT_TRUE(text.startsWith(QStringLiteral("refused: ")) && text.contains(refused)) << text.toStdString();
            EXPECT_EQ(rows(), QStringLiteral("001:Jan 002:Eva"));
            EXPECT_TRUE(persons.canModify());
        }
    }
}

// What a report's script sets on the fields of the list's data set (their
// labels, visibility, read-only and required marks) lasts only while the
// report runs, also when the script opened the data set anew: the list shows
// and edits its columns as before.
TEST_P(ReadRightsTest, AReportScriptLeavesTheListsFieldsAsTheyWere)
{
    TDataSet persons(conn.get());
    persons.setSQL(QStringLiteral("select RC, Jmeno from Osoba order by RC"));
    persons.open();
    const auto look = [&persons] {
        QStringList r;
        for (int i = 0; i < persons.fieldCount(); ++i) {
            const TField &f = *persons.field(i);
            r << QStringLiteral("%1 %2%3%4").arg(f.displayLabel()).arg(int(f.visible())).arg(int(f.readOnly())).arg(int(f.required()));
        }
        return r.join(u' ');
    };
    const QString before = look();
    for (const char *reopen : {"", "MainDataSet.Close; MainDataSet.Open;"}) {
        SCOPED_TRACE(reopen);
        const auto body = designedReport(
            QStringLiteral("[MainDataSet.\"Jmeno\"]"),
            QStringLiteral("begin\n  %1\n  MainDataSet.FieldByName('Jmeno').DisplayLabel := 'Plat';\n"
                           "  MainDataSet.FieldByName('Jmeno').ReadOnly := True;\n"
                           "  MainDataSet.FieldByName('RC').Visible := False;\n"
                           "  MainDataSet.FieldByName('RC').Required := True;\n"
                           "  Vysledek.Text := MainDataSet.FieldByName('Jmeno').DisplayLabel;\nend.\n")
                .arg(QString::fromUtf8(reopen)));
        EXPECT_TRUE(designedText(persons, *body).startsWith(QStringLiteral("Plat")));
        EXPECT_EQ(look(), before);
    }
}

// A query a report brings along is the author's statement: no row restriction
// or column right can be laid over it, so a clerk (with or without a row
// restriction) is refused the report, and an administrator gets it.
TEST_P(ReadRightsTest, OnlyAnAdministratorRunsAReportWithQueriesOfItsOwn)
{
    TDataSet persons(conn.get());
    persons.setSQL(QStringLiteral("select RC, Jmeno from Osoba where RC = '002'"));
    persons.open();
    const auto body = designedReport(
        QStringLiteral("[MainDataSet.\"Jmeno\"]"), QString(),
        {{QStringLiteral("Q"), QStringLiteral("select Jmeno, Prijmeni from Osoba order by RC")}});
    const QString refused = QStringLiteral("refused: Sestava R čte databázi vlastními dotazy, na které nelze použít "
                                           "práva uživatele; spustit ji smí jen správce.");
    {
        TClerkWithoutSurname clerk(*conn, session);
        EXPECT_EQ(designedText(persons, *body), refused);
        clerk.restrictRows(QStringLiteral("Osoba"), QStringLiteral("RC"), QStringLiteral("002"));
        EXPECT_EQ(designedText(persons, *body), refused);
    }
    session.admin = true;
    const QString text = designedText(persons, *body);
    EXPECT_TRUE(text.contains(QStringLiteral("Q: Jan")) && text.contains(QStringLiteral("Q: Eva"))) << text.toStdString();
}

// A published report whose script opens its own connection and query reads
// past every right of a clerk who only runs it: for him the script gets no
// connection, query, table, SQL command or file of its own, and the report
// says so; an administrator's run reads as the script asks.
TEST_P(ReadRightsTest, AReportScriptReachesNoFurtherThanTheReportsDataForAClerk)
{
    TDataSet persons(conn.get());
    persons.setSQL(QStringLiteral("select RC, Jmeno from Osoba where RC = '002'"));
    persons.open();
    QFile secret(dir.filePath(QStringLiteral("tajne.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("Dvorak:2222");
    secret.close();
    const QString connection = QString(conn->connectionString()).replace(u'\'', QStringLiteral("''"));
    const struct {
        const char *what, *script;
    } cases[] = {
        {"otevřít vlastní spojení s databází",
         "var c: TADOConnection; q: TADOQuery;\n"
         "begin\n"
         "  c := TADOConnection.Create(nil);\n"
         "  c.ConnectionString := '%1';\n"
         "  c.Open;\n"
         "  q := TADOQuery.Create(nil);\n"
         "  q.Connection := c;\n"
         "  q.SQL.Text := 'select Prijmeni from Osoba order by RC';\n"
         "  q.Open;\n"
         "  Vysledek.Text := 'vlastni spojeni: ' + q.FieldByName('Prijmeni').AsString;\n"
         "end."},
        {"otevřít vlastní dotaz do databáze",
         "var q: TADOQuery;\nbegin\n  q := TADOQuery.Create(nil);\n  Vysledek.Text := 'dotaz';\nend."},
        {"otevřít vlastní tabulku databáze",
         "var t: TADOTable;\nbegin\n  t := TADOTable.Create(nil);\n  Vysledek.Text := 'tabulka';\nend."},
        {"číst soubory",
         "var l: TStringList;\n"
         "begin\n"
         "  l := TStringList.Create;\n"
         "  l.LoadFromFile('%2');\n"
         "  Vysledek.Text := 'soubor: ' + l.Text;\n"
         "end."},
        {"číst databázi vlastním dotazem",
         "begin\n  Vysledek.Text := VarToStr(SelectSQLRecord('a', 'b', 'select Prijmeni from Osoba', 'Prijmeni', "
         "'Prijmeni'));\nend."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString script = QString::fromUtf8(c.script).arg(connection, secret.fileName());
        const auto body = designedReport(QStringLiteral("[MainDataSet.\"Jmeno\"]"), script);
        TClerkWithoutSurname clerk(*conn, session);
        const QString text = designedText(persons, *body);
        EXPECT_TRUE(text.startsWith(QStringLiteral("refused: ")) && text.contains(QStringLiteral("Skript nesmí %1: ")
                                                                                    .arg(QString::fromUtf8(c.what))))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Novák")) || text.contains(QStringLiteral("Dvorak")))
            << text.toStdString();
    }
    session.admin = true;
    const QString admin =
        designedText(persons, *designedReport(QStringLiteral("[MainDataSet.\"Jmeno\"]"),
                                              QString::fromUtf8(cases[0].script).arg(connection, QString())));
    EXPECT_TRUE(admin.contains(QStringLiteral("vlastni spojeni: Novák"))) << admin.toStdString();
}

// The terminals' driver parameters hold the Ombrel mailbox's password, only
// scrambled: the clerk, though granted the read right on every column of
// Terminal, reads them through no list export, no own condition (also of a
// list that does not show them), no report and no report script.
TEST_P(ReadRightsTest, TheTerminalsParametersAreReadByAdministratorsAlone)
{
    createTable(shippedStructure(), QStringLiteral("Terminal"));
    conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, Parametry) "
                                 "values ('T1', 'Vrátnice', 1, 'Ombrel', 'Pop3Password=tajne-heslo')"));
    const auto open = [this](const QString &sql) {
        auto ds = std::make_unique<TDataSet>(conn.get());
        ds->setSQL(sql);
        ds->open();
        return ds;
    };
    auto terminals = open(QStringLiteral("select Kod, Popis, Parametry from Terminal"));
    auto listed = open(QStringLiteral("select Kod, Popis from Terminal"));
    const QString own = QStringLiteral("Parametry like '%heslo%'");
    const TDBPlatformCode platform = getDBPlatformOfDataSet(*terminals);
    const auto body =
        designedReport(QStringLiteral("[MainDataSet.\"Kod\"] [MainDataSet.\"Parametry\"]"),
                       QStringLiteral("begin Vysledek.Text := 'S=' + MainDataSet.FieldByName('Parametry').AsString; end."));

    session.admin = true;
    const QString adminReport = designedText(*terminals, *body);
    EXPECT_TRUE(adminReport.contains(QStringLiteral("S=Pop3Password=tajne-heslo"))) << adminReport.toStdString();
    session.admin = false;

    TClerkWithoutSurname clerk(*conn, session);
    const TBrowserServices &services = TBrowserServices::instance();
    EXPECT_FALSE(services.fieldReadRight(terminals->fieldByName(QStringLiteral("Parametry"))));
    EXPECT_FALSE(services.effectiveFieldReadRight(QStringLiteral("Terminal"), QStringLiteral("Parametry")));
    EXPECT_TRUE(services.fieldReadRight(terminals->fieldByName(QStringLiteral("Popis"))));
    for (TDataSet *list : {terminals.get(), listed.get()}) {
        SCOPED_TRACE(list->sql().toStdString());
        EXPECT_TRUE(TBrowserFilter::unreadableColumns(*list).contains(QStringLiteral("PARAMETRY")));
        EXPECT_THROW(checkOwnSQLConditionColumns(own, platform, TBrowserFilter::unreadableColumns(*list)),
                     TGException);
    }

    TDataSetMover mover(terminals.get(), nullptr);
    TExportWriter writer(*terminals, mover, true);
    auto exported = TGConfigurationContainer::Create();
    exported->setIsUnSortedContainer(true);
    for (const char *field : {"Kod", "Parametry"})
        exported->setContext(QLatin1String(field), true)->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
    writer.writeTextFile(*exported, dir.filePath(QStringLiteral("terminaly.txt")));
    const QString file = fileText(dir.filePath(QStringLiteral("terminaly.txt")));
    EXPECT_TRUE(file.contains(QStringLiteral("T1")) && !file.contains(QStringLiteral("heslo"))) << file.toStdString();

    const QString report = designedText(*terminals, *body);
    EXPECT_TRUE(report.contains(QStringLiteral("T1")) && report.contains(QStringLiteral("S="))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("heslo"))) << report.toStdString();
}

REPORTS_DB_TEST_SUITE(ReadRightsTest);

} // namespace
