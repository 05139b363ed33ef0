/*
 * Builds the database the window tests run on, and gives them helpers to query it, drive terminal
 * T1 and wait for events. SetUp creates the tables, fills in the base rows and installs plain
 * services; logInUser may then replace those with services that go through a security object,
 * which works only for windows opened afterwards. The test driver reports back through two files
 * in the temporary folder: setTerminalParams names them, and journal() and confirmed() read them.
 */
#include "AppWindowsFixture.h"

#include "DBSecurity.h"
#include "ProgramFolder.h"
#include "ShippedDefinition.h"
#include "SystemTableNames.h"
#include "TSecurityBrowserServices.h"
#include "TSystemTables.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

void AppWindowsTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked before the connection is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR));
    for (const char *table : {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "Terminal", "PovoleniPristupuOsoby",
                              "OperaceDochazky", "S_AnoNe", "PuvodniDochazka", "SYS_DB_LOG",
                              // what a history read writes besides (the persons loader reads one)
                              "PovolenaOperaceTerminalu", "HistoriePruchodu", "PuvDochProMonitorovani", "Rozdeleni",
                              "RozdeleniOsob", "OperacePruchoduProSkupinu", "PraceSTerminalem", "NepotvrzenaCteni", "ZaznamyNepotvrzenychCteni", "CekajiciZaznamy", "OdlozeneZaznamy", "ZaznamyZprav"})
        createTable(shippedStructure(), QLatin1String(table));
    using namespace SystemTableNames;
    for (const QString &table : {SYS_DDEF, SYS_USR, SYS_FLT, SYS_SCR})
        createSystemTable(table);
    conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
    // T2 is inserted before T1, so code that took the first terminal by insertion order would get
    // T2, while the loader window's test expects T1.
    for (const char *code : {"T2", "T1"})
        conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver) values (:k, :p, 1, "
                                     "'TestDriver')"),
                      {QLatin1String(code), QStringLiteral("Terminál ") + QLatin1String(code)});
    conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values ('P', 'Příchod', "
                                 "'Příchod')"));
    conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values ('O', 'Odchod', "
                                 "'Odchod')"));
    conn->execute(QStringLiteral("insert into S_AnoNe (Kod, Popis) values (0, 'Ne')"));
    conn->execute(QStringLiteral("insert into S_AnoNe (Kod, Popis) values (1, 'Ano')"));
    services.conn = conn.get();
    TBrowserServices::install(&services);
}

void AppWindowsTest::TearDown()
{
    // The installed services are a raw pointer, so they are withdrawn before anything they use
    // goes away. The objects are then freed in reverse order of creation, because the later ones
    // were given pointers to the earlier ones.
    TBrowserServices::install(nullptr);
    m_securityServices.reset();
    m_security.reset();
    m_structure.reset();
    DbFrameworkTest::TearDown();
}

TSecurity &AppWindowsTest::logInUser(const std::vector<std::pair<QString, QVariant>> &databaseRights)
{
    m_structure = std::make_unique<TDBStructure>(conn.get(), QStringLiteral("KVORIX"));
    TGConfigurationContainer tables;
    // The system tables are added to a copy of the shipped definition, and the structure must have
    // the result before the security object is used.
    shippedSdf().currentFindElement(QStringLiteral("DatabaseStructure"))->currentCopyTo(tables, true);
    TSystemTables::addSystemTablesDefinition(tables);
    m_structure->setDefinition(tables);
    m_security = std::make_unique<TSecurity>(conn.get(), &m_userSettings, m_structure.get());
    m_security->setUserName(QStringLiteral("JAN"));
    m_security->setAdmin(false);
    TGConfigurationContainer &rights = m_security->dbRights();
    for (const auto &[path, value] : databaseRights) {
        // The part after the last bar is the key and the rest is the node: "A|B|C" sets key C in
        // node A|B, which is created if absent.
        const qsizetype last = path.lastIndexOf(QLatin1Char('|'));
        TGConfigurationContainer *node = rights.setContext(path.left(last), true);
        if (value.typeId() == QMetaType::Bool)
            node->currentSetBoolean(path.mid(last + 1), value.toBool(), true);
        else
            node->currentSetString(path.mid(last + 1), value.toString(), true);
    }
    rights.setContext(QString(), false);
    m_securityServices = std::make_unique<TSecurityBrowserServices>(conn.get(), m_security.get(), m_structure.get(),
                                                                    QStringLiteral("KVORIX"));
    TBrowserServices::install(m_securityServices.get());
    return *m_security;
}

int AppWindowsTest::count(const QString &table, const QString &where, const QVariantList &params)
{
    // The where text is pasted in as it stands, so values belong in params as bound parameters.
    return scalar(QStringLiteral("select count(*) from ") + table
                      + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                  params)
        .toInt();
}

QString AppWindowsTest::text(const QString &query, const QVariantList &params)
{
    // Trimming removes the padding a fixed-length column can return, so results compare equal to
    // plain literals.
    return scalar(query, params).toString().trimmed();
}

void AppWindowsTest::setTerminalParams(const QString &params)
{
    // Each call replaces the whole parameter text, so the two file entries are added every time,
    // even for empty params. The files themselves are not cleared here.
    const QString all = params + QStringLiteral("\r\nJournalFile=") + files.filePath(QStringLiteral("journal.txt"))
                        + QStringLiteral("\r\nConfirmFile=") + files.filePath(QStringLiteral("confirmed.txt"));
    conn->execute(QStringLiteral("update Terminal set Parametry = :p where Kod = 'T1'"), {all});
}

QStringList AppWindowsTest::journal() const
{
    QFile file(files.filePath(QStringLiteral("journal.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // Keeps only the call's name, the text before the first bracket, so tests can match it without
    // its arguments. A journal not yet written gives an empty list.
    for (const QString &call : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        names << call.section(u'(', 0, 0);
    return names;
}

int AppWindowsTest::confirmed() const
{
    QFile file(files.filePath(QStringLiteral("confirmed.txt")));
    // A missing file counts as 0, the same as a terminal that was told nothing.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed().toInt() : 0;
}

bool AppWindowsTest::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time left. A condition that is always false turns this into a fixed wait that still handles
    // events.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Signals queued from a worker thread, such as cardRead, are delivered to this thread only
        // while events are processed, so a plain sleep would never see their effect.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
