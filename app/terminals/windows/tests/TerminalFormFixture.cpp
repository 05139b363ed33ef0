/*
 * Sets up and takes down what a test of the terminal form needs: tables, code lists, installed
 * browser services and the maintenance switch. Tests add terminals, then call openForm, which runs
 * the same statement as the main window. The fixture owns both the form and its query, and
 * closeForm releases them in that order.
 */
#include "TerminalFormFixture.h"

#include "ProgramFolder.h"
#include "ProgramSwitches.h"
#include "ShippedDefinition.h"
#include "SystemTableNames.h"
#include "TerminalSettingsWindow.h"

#include <QApplication>

const TDBStructure *TerminalServices::structure() const { return &shippedStructure(); }

void TerminalFormTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // If the base set-up skipped or failed, there may be no connection to create tables on.
    // TearDown still runs after this return, so it must cope with a form and query that were never
    // made.
    if (IsSkipped() || HasFatalFailure())
        return;
    setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR));
    for (const char *table :
         {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "OperaceDochazky", "S_UrceniTerminalu", "Umisteni", "S_CommType", "S_ComPort",
          "S_BaudRate", "S_Parity", "Zamek", "Terminal", "StavTerminalu", "PovolenaOperaceTerminalu",
          "CasNastaveniOperace", "Rozdeleni", "PovoleniPristupuRozdeleni", "PovoleneCasyPristupu",
          "PovoleniPristupuOsoby", "OperacePruchoduProSkupinu", "SpinaniRele", "PraceSTerminalem", "SYS_DB_LOG",
          "PuvodniDochazka", "HistoriePruchodu"})
        createTable(shippedStructure(), QLatin1String(table));
    for (const QString &table : {SystemTableNames::SYS_DDEF, SystemTableNames::SYS_USR, SystemTableNames::SYS_FLT,
                                 SystemTableNames::SYS_LOG})
        createSystemTable(table);
    // These are the three purposes that terminalSettingsQuery lets through.
    for (const auto &[kod, popis] : {std::pair{1, "Docházkový"}, {2, "Přístupový"}, {6, "Docházkový a přístupový"}})
        conn->execute(QStringLiteral("insert into S_UrceniTerminalu (Kod, Popis) values (:k, :p)"),
                      {kod, QString::fromUtf8(popis)});
    for (const auto &[kod, popis] : {std::pair{0, "Driver"}, {1, "TCP/IP"}, {2, "RS232"}})
        conn->execute(QStringLiteral("insert into S_CommType (Kod, Popis) values (:k, :p)"),
                      {kod, QString::fromUtf8(popis)});
    for (const char *op : {"01", "02", "03"})
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values (:k, :p, :p2)"),
                      {QLatin1String(op), QStringLiteral("Operace ") + QLatin1String(op), QLatin1String(op)});
    for (const auto &[kind, code] : {std::pair{7, "G1"}, {7, "G2"}, {3, "D1"}})
        conn->execute(QStringLiteral("insert into Rozdeleni (KodTypuRozdeleni, Kod, Popis) values (:t, :k, :p)"),
                      {kind, QLatin1String(code), QStringLiteral("Skupina ") + QLatin1String(code)});
    services.conn = conn.get();
    // Installs a pointer to a fixture member, so TearDown has to remove it before the fixture is
    // destroyed.
    TBrowserServices::install(&services);
    setMaintenance(true);
}

void TerminalFormTest::TearDown()
{
    // The form goes first, while its services and connection are still in place; the base class is
    // torn down last.
    closeForm();
    ProgramSwitches::setArguments(std::nullopt);
    TBrowserServices::install(nullptr);
    DbFrameworkTest::TearDown();
}

void TerminalFormTest::addTerminal(const QString &code, const QString &driver, int relayMask)
{
    // Purpose 1 makes the terminal appear in the form's query, and communication type 0 is the
    // Driver entry inserted in SetUp.
    conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, MaskaRele, C_TerminalType, "
                                 "C_CommType) values (:k, :p, 1, :d, :m, 'TEST', 0)"),
                  {code, QStringLiteral("Terminál ") + code, driver, relayMask});
}

void TerminalFormTest::setMaintenance(bool on)
{
    ProgramSwitches::setArguments(on ? QStringList{QStringLiteral("/Maintenance")} : QStringList{});
}

TForm_Terminal *TerminalFormTest::openForm()
{
    // An earlier form is closed before its query is replaced, since it still points to it. The
    // returned pointer belongs to the fixture and is valid until the next openForm or closeForm.
    closeForm();
    query = std::make_unique<TDataSet>(conn.get());
    query->setSQLLines(terminalSettingsQuery());
    query->setUpdateTableName(QStringLiteral("Terminal"));
    query->open();
    form.reset(createRecordForm<TForm_Terminal>(nullptr, &settings, TFormData{query.get(), nullptr}));
    form->show();
    QApplication::processEvents();
    return form.get();
}

void TerminalFormTest::closeForm()
{
    if (form) {
        // An unfinished edit is dropped, so closing the form has no pending changes to deal with.
        if (query && query->isEditing())
            query->cancel();
        form->hide();
        form.reset();
    }
    query.reset();
}

QStringList TerminalFormTest::column(const QString &sql)
{
    TDataSet q(conn.get());
    q.setSQL(sql);
    q.open();
    QStringList values;
    // Takes the first column of each row in the statement's order and trims it, so padding of
    // fixed-width text columns does not disturb comparisons.
    for (; !q.eof(); q.next())
        values << q.field(0)->asString().trimmed();
    return values;
}

int TerminalFormTest::count(const QString &table, const QString &where, const QVariantList &params)
{
    // The table and condition become part of the statement as written, while values go through
    // params; a count over all rows needs a condition that is always true.
    return scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where, params).toInt();
}
