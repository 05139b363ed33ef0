// The unattended reader's journey beside the program: an Orvel, a Tarnik and
// an Ombrel terminal (its mailbox on the private Dovecot server) against their
// simulators, the real kvorix-reader binary reading them every few seconds
// into the database the program works with (SQLite and the Firebird server),
// punches added while it runs, a clerk's "Načtení historie z terminálu" in the
// program meanwhile, the reader killed with SIGKILL once and restarted, then
// ended with SIGTERM in the middle of a read and a last --once round. Every
// punch the terminals held is in the database exactly once, the terminals end
// empty with their clocks set, the reader's reads are in the event log and the
// main window shows each terminal's last unattended read.
//
// And the binary's start: logging in as a named user, or with the database's
// one password, the password from the environment or an owner-only file,
// never from the command line.

#include "../ProgramRun.h"
#include "MailFixtures.h"
#include "ShippedDefinition.h"
#include "SimulatedFamilies.h"

#include "GStrUtil.h"
#include "TAbstractDataModule.h"
#include "PasswordHash.h"
#include "PublicVariables.h"
#include "THistorySpool.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TUnattendedReadsDock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTableWidget>
#include <QThread>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Whether the condition came true within the time, the program's events handled meanwhile.
bool waitUntil(const std::function<bool()> &condition, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The Ombrel terminal system that mails its punches: one message a punch,
// taken by the driver from the mailbox into its import file.
class OmbrelByMail final : public SimulatedFamily {
public:
    OmbrelByMail(const Pop3Server &server, const QString &code) : m_server(server), m_mailbox(server), m_code(code) {}
    QString driver() const override { return QStringLiteral("Ombrel"); }
    QString terminalType() const override { return QString(); }
    QString commType() const override { return QStringLiteral("Podle parametrů ovladače"); }
    QList<QPair<QString, QString>> parameters() const override
    {
        return {{QStringLiteral("Stahovat data mailem"), QStringLiteral("ANO")},
                {QStringLiteral("POP3 server"), m_server.host},
                {QStringLiteral("POP3 port"), QString::number(m_server.port)},
                {QStringLiteral("POP3 user"), m_mailbox.user()},
                {QStringLiteral("POP3 password"), m_server.password},
                {QStringLiteral("Attachement mask"), QStringLiteral("*.txt")}};
    }
    QString card(int n) const override { return QStringLiteral("K%1").arg(n, 4, 10, QLatin1Char('0')); }
    void punch(const QString &card, const QDateTime &when, int operationCode) override
    {
        const QByteArray line = QStringLiteral("%1,%2,%3,%4,%5\r\n")
                                    .arg(m_code, card, when.toString(QStringLiteral("yyyyMMdd")))
                                    .arg(operationCode)
                                    .arg(when.toString(QStringLiteral("HH:mm:ss")))
                                    .toLatin1();
        m_mailbox.deliver(mailMessage(QStringLiteral("Ombrel T1"), {{QStringLiteral("karty%1.txt").arg(++m_mails), line}}));
    }
    // A branch's clerk mails a file of several punches.
    void mailFile(const QString &subject, const QByteArray &lines)
    {
        m_mailbox.deliver(mailMessage(subject, {{QStringLiteral("karty%1.txt").arg(++m_mails), lines}}));
    }
    int punchesLeft() const override
    {
        QFile imported(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kvorix/Ombrel/_IMP_%1.Kyl").arg(m_code));
        return m_mailbox.count() + (imported.open(QIODevice::ReadOnly) ? int(imported.readAll().count('\n')) : 0);
    }
    int personsHeld() const override { return 0; }
    bool hasClock() const override { return false; }

private:
    Pop3Server m_server;
    Pop3Mailbox m_mailbox;
    QString m_code;
    int m_mails = 0;
};

// A line between the reader and the Firebird server that the test holds:
// from then on nothing passes either way, as when the server stops answering.
// Its sockets work in the test's thread, while it waits for events.
class HeldLine : public QObject {
public:
    explicit HeldLine(const QString &dataSource)
    {
        static const QRegularExpression parts(QStringLiteral("^([^/:]+)(?:/(\\d+))?:(.*)$"));
        const QRegularExpressionMatch m = parts.match(dataSource);
        m_host = m.captured(1);
        m_port = m.captured(2).isEmpty() ? quint16(3050) : m.captured(2).toUShort();
        m_path = m.captured(3);
        if (!m.hasMatch() || !m_server.listen(QHostAddress::LocalHost))
            return;
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *near = m_server.nextPendingConnection()) {
                auto *far = new QTcpSocket(near);
                const auto pass = [this](QTcpSocket *from, QTcpSocket *to) {
                    if (!m_held && to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                };
                connect(near, &QTcpSocket::readyRead, near, [=] { pass(near, far); });
                connect(far, &QTcpSocket::readyRead, near, [=] { pass(far, near); });
                connect(far, &QTcpSocket::connected, near, [=] { pass(near, far); });
                connect(near, &QTcpSocket::disconnected, near, &QObject::deleteLater);
                connect(far, &QTcpSocket::disconnected, near, [near] { near->disconnectFromHost(); });
                far->connectToHost(m_host, m_port);
            }
        });
    }
    bool isListening() const { return m_server.isListening(); }
    QString dataSource() const { return QStringLiteral("127.0.0.1/%1:%2").arg(m_server.serverPort()).arg(m_path); }
    void hold() { m_held = true; }

private:
    QTcpServer m_server;
    QString m_host;
    quint16 m_port = 0;
    QString m_path;
    bool m_held = false;
};

struct Terminal {
    QString code;
    std::unique_ptr<SimulatedFamily> family;
};

class UnattendedReaderJourney : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The driver libraries beside the program in this process; the reader has its own.
        ASSERT_TRUE(QFile::link(programDir() + QStringLiteral("/drivers"), programFolder() + QStringLiteral("/drivers")));
        ASSERT_TRUE(startOnTestDatabase());
        takeMessages();
    }
    void TearDown() override
    {
        if (m_reader && m_reader->state() != QProcess::NotRunning) {
            m_reader->kill();
            m_reader->waitForFinished(30000);
        }
        ProgramRun::TearDown();
    }

    void exec(const QString &sql, const QVariantList &params = {}) { module->connection().execute(sql, params); }
    QStringList column(const QString &sql)
    {
        QStringList values;
        QSqlQuery q(module->connection().database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString().trimmed();
            values << row.join(u'|');
        }
        values.sort();
        return values;
    }

    // The connection text the reader is given (no password in it: that comes
    // through the environment), and the environment it runs in.
    QString readerConnection() const
    {
        if (!firebird())
            return QStringLiteral("Provider=SQLite;Data Source=%1/data.db").arg(programFolder());
        TConnectionString text(connectionString);
        text.setValue(QStringLiteral("Password"), QString());
        return text.toString();
    }
    QProcessEnvironment readerEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (m_plainLocale) {
            // As a service runs: no language of its own.
            environment.remove(QStringLiteral("LANG"));
            environment.remove(QStringLiteral("LANGUAGE"));
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        }
        if (firebird())
            environment.insert(QStringLiteral("KVORIX_READER_DB_PASSWORD"),
                               TConnectionString(connectionString).value(QStringLiteral("Password")));
        return environment;
    }
    // The reader run to its end; its exit code, its lines in output.
    int runReader(const QStringList &arguments, const QProcessEnvironment &environment, QString *output = nullptr)
    {
        QProcess once;
        once.setProcessEnvironment(environment);
        once.start(QStringLiteral(KVORIX_READER), arguments);
        EXPECT_TRUE(once.waitForFinished(60000));
        const QString said = QString::fromUtf8(once.readAllStandardError());
        if (output)
            *output = said;
        m_said += said;
        return once.exitStatus() == QProcess::NormalExit ? once.exitCode() : -1;
    }
    void startReader()
    {
        m_reader = std::make_unique<QProcess>();
        m_reader->setProcessEnvironment(readerEnvironment());
        m_reader->start(QStringLiteral(KVORIX_READER), {QStringLiteral("--watch"), QStringLiteral("--every"),
                                                         QStringLiteral("2s"), QStringLiteral("--connection"),
                                                         readerConnection()});
        ASSERT_TRUE(m_reader->waitForStarted(30000));
    }
    // The reader's lines so far (also of the ended ones).
    QString said()
    {
        if (m_reader)
            m_said += QString::fromUtf8(m_reader->readAllStandardError());
        return m_said;
    }

    // Three terminals, each with its schedule, the persons holding a card of
    // each (without a mail server, the Ombrel terminal is left out).
    void setUpTerminals(const Pop3Server *pop3)
    {
        m_terminals.push_back({QStringLiteral("1ORVEL"), orvelTerminal()});
        m_terminals.push_back({QStringLiteral("2TARNIK"), tarnikTerminal()});
        if (pop3)
            m_terminals.push_back(
                {QStringLiteral("3OMBREL"), std::make_unique<OmbrelByMail>(*pop3, QStringLiteral("3OMBREL"))});
        const QStringList intervals = {QStringLiteral("2s"), QStringLiteral("3s"), QString()};
        for (size_t t = 0; t < m_terminals.size(); ++t) {
            const Terminal &terminal = m_terminals[t];
            QStringList params;
            for (const auto &[key, value] : terminal.family->parameters())
                params << key + u'=' + value;
            exec(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, TextNaTerminalu, SMTPport, remoteBrokerPort, "
                                "Driver, C_TerminalType, C_CommType, C_Host, C_Port, Parametry, IntervalCteni) values "
                                "(:k, :p, 1, 'Vítejte', 25, 15500, :d, :t, :c, '127.0.0.1', :port, :params, :i)"),
                 {terminal.code, terminal.family->driver(), terminal.family->driver(),
                  terminal.family->terminalType().isEmpty() ? QVariant() : QVariant(terminal.family->terminalType()),
                  terminal.family->port() > 0 ? 1 : 0, terminal.family->port(), params.join(QStringLiteral("\r\n")),
                  intervals[int(t)].isEmpty() ? QVariant() : QVariant(intervals[int(t)])});
            for (const auto &[operation, order] : {std::pair{"O", 1}, std::pair{"P", 2}})
                exec(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                    "KodOperaceVTerminalu, OteviratZamek) values (:t, :o, :n, :c, 0)"),
                     {terminal.code, QLatin1String(operation), order, QString::number(order)});
            terminal.family->putClockWrong();
        }
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        for (int n = 1; n <= kPersons; ++n) {
            const QString rc = QStringLiteral("RC%1").arg(n);
            exec(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'Jan', 'Novák')"), {rc});
            exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :oc, :dn)"),
                 {rc, QString::number(n), start});
            for (const Terminal &terminal : m_terminals) {
                const QString card = terminal.family->card(n);
                exec(QStringLiteral("insert into Karta (Kod, ID, Kod2, DatumPorizeni, Blokovana) values (:k, :id, :k2, :dp, 0)"),
                     {card, ++m_cards, card + QStringLiteral("-2"), start});
                exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                                    "values (:rc, :oc, :dn, :k, :dp)"),
                     {rc, QString::number(n), start, card, start});
            }
        }
    }
    // n punches more on each terminal (or on one), a minute apart, of the persons in turn.
    void punch(int n, int only = -1)
    {
        for (int t = 0; t < int(m_terminals.size()); ++t) {
            if (only >= 0 && t != only)
                continue;
            SimulatedFamily &family = *m_terminals[size_t(t)].family;
            for (int i = 0; i < n; ++i, ++m_punched) {
                const QString card = family.card(1 + m_punched % kPersons);
                const QDateTime when = m_firstPunch.addSecs(60 * m_punched);
                const int operation = 1 + m_punched % 2;
                family.punch(card, when, operation);
                m_held << QStringLiteral("%1|%2|%3").arg(card, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                                         operation == 1 ? QStringLiteral("O") : QStringLiteral("P"));
            }
        }
    }
    // The records this test's account holds in its spool of a terminal, not yet stored.
    int waitingInSpool(const QString &terminal)
    {
        const TSpoolContent spool = THistorySpool::contentOf(terminal, module->connection().connectionString());
        return int(std::count_if(spool.records.begin(), spool.records.end(),
                                 [](const THeldRecord &held) { return held.state != THeldRecord::Stored; }));
    }
    int punchesLeft() const
    {
        int left = 0;
        for (const Terminal &terminal : m_terminals)
            left += terminal.family->punchesLeft();
        return left;
    }
    // The terminals give up what they hold within a minute.
    ::testing::AssertionResult cleared(const char *when)
    {
        if (waitUntil([this] { return punchesLeft() == 0; }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << when << ": " << punchesLeft() << " punches left; the reader said:\n"
                                             << said().toStdString();
    }
    QStringList stored()
    {
        QSqlQuery q(module->connection().database());
        QStringList rows;
        EXPECT_TRUE(q.exec(QStringLiteral("select Karta, DatumCasOperace, KodOperace from PuvodniDochazka")));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toString().trimmed(),
                                                   q.value(1).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                                   q.value(2).toString().trimmed());
        rows.sort();
        return rows;
    }
    void expectEveryPunchOnce(const char *after)
    {
        SCOPED_TRACE(after);
        QStringList expected = m_held;
        expected.sort();
        EXPECT_EQ(stored(), expected) << said().toStdString();
        EXPECT_EQ(punchesLeft(), 0);
    }

    // A reader started, and ended with SIGTERM the milliseconds given after it
    // said it reads (a service restarted): it ends on its own, well.
    void stopSoonAfterItsStart(int ms)
    {
        const qsizetype before = said().size();
        startReader();
        ASSERT_TRUE(waitUntil([&] { return said().mid(before).contains(QStringLiteral("kvorix-reader čte terminály")); },
                              30000))
            << said().toStdString();
        QThread::msleep(ms);
        m_reader->terminate();
        ASSERT_TRUE(m_reader->waitForFinished(30000));
        EXPECT_EQ(m_reader->exitStatus(), QProcess::NormalExit) << said().toStdString();
        EXPECT_EQ(m_reader->exitCode(), 0) << said().toStdString();
        EXPECT_TRUE(said().endsWith(QStringLiteral("kvorix-reader končí.\n"))) << said().toStdString();
    }

    // A last round reads what is left (a stopped read counts as none, so it
    // is due a schedule's interval after the read before).
    void lastRoundStoresEveryPunchOnce(const char *after)
    {
        QThread::msleep(2500);
        EXPECT_EQ(runReader({QStringLiteral("--once"), QStringLiteral("--connection"), readerConnection()},
                            readerEnvironment()),
                  0)
            << said().toStdString();
        expectEveryPunchOnce(after);
    }

    static constexpr int kPersons = 3;
    bool m_plainLocale = false;
    std::vector<Terminal> m_terminals;
    std::unique_ptr<QProcess> m_reader;
    QString m_said;
    QStringList m_held;
    int m_punched = 0;
    // Punched half a day before the test, a minute apart: within the day a
    // terminal's clock may lag its last read, and never ahead of the computer.
    const QDateTime m_firstPunch = [] {
        const QDateTime now = QDateTime::currentDateTime().addSecs(-12 * 3600);
        return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
    }();
    int m_cards = 0;
};

Pop3Server pop3OrSkip()
{
    const Pop3Server pop3 = Pop3Server::fromEnvironment();
    if (!pop3.isAvailable() && qEnvironmentVariable("CI") == QLatin1String("true"))
        ADD_FAILURE() << "The Dovecot server of the CI run is not in the environment (KVORIX_POP3_PORT)";
    return pop3;
}

TEST_P(UnattendedReaderJourney, TheReaderKeepsEveryTerminalEmptyBesideTheProgramThroughAKillAndAStop)
{
    const Pop3Server pop3 = pop3OrSkip();
    if (!pop3.isAvailable())
        GTEST_SKIP() << "no POP3 server given (KVORIX_POP3_PORT)";
    // The Ombrel driver checks the server's certificate (in the reader too).
    qputenv("SSL_CERT_FILE", pop3.certificate.toUtf8());
    setUpTerminals(&pop3);
    punch(4);

    startReader();
    ASSERT_TRUE(cleared("the first reads"));
    for (const Terminal &terminal : m_terminals) {
        if (terminal.family->hasClock()) {
            EXPECT_TRUE(waitUntil([&] { return terminal.family->clockSet(); }, 10000)) << terminal.code.toStdString();
        }
    }
    expectEveryPunchOnce("the first reads");

    // Punches come while it runs, and a clerk reads the first terminal
    // meanwhile (the first of the three the task offers): read by the clerk,
    // or told that the reader has it.
    punch(5);
    onNextModal(QStringLiteral("TerminalChoiceDialog"), [](QWidget *choice) { qobject_cast<QDialog *>(choice)->accept(); });
    answers = {TMsgButton::No};
    ASSERT_TRUE(command(QStringLiteral("A_NecteniHistorieZTerminalu")));
    answers.clear();
    const QString clerk = takeMessages().join(u'\n');
    EXPECT_TRUE(clerk.contains(QStringLiteral("Načítání historie operací z terminálu proběhlo úspěšně"))
                || clerk.contains(QStringLiteral("Terminál 1ORVEL právě obsluhuje „kvorix-reader")))
        << clerk.toStdString();
    ASSERT_TRUE(cleared("the clerk's read beside the reader"));
    expectEveryPunchOnce("the clerk's read beside the reader");

    // Killed while it reads a long history (the terminal answering slowly);
    // the next reader on this computer takes the terminal at once and stores
    // what the spool and the terminal hold.
    SimulatedFamily &orvel = *m_terminals[0].family;
    // A tenth of a second an answer: the read still runs when the test ends it, however busy the machine.
    orvel.answerAfter(100);
    punch(100, 0);
    // The reader found the terminal busy with the clerk's read: it comes back to it after its 30 s.
    // In the read once the terminal let records go (the spool file may hold lines of earlier reads).
    const auto inTheRead = [&] { return orvel.punchesLeft() <= 95; };
    ASSERT_TRUE(waitUntil(inTheRead, 90000)) << said().toStdString();
    m_reader->kill();
    ASSERT_TRUE(m_reader->waitForFinished(30000));
    said();
    EXPECT_GT(orvel.punchesLeft(), 0) << "killed after the read";
    orvel.answerSlowly(false);
    punch(3);
    startReader();
    ASSERT_TRUE(cleared("the reader killed"));
    expectEveryPunchOnce("the reader killed");

    // Stopped in the middle of a long read: it ends between two records and
    // leaves the rest to the terminal.
    orvel.answerAfter(100);
    punch(100, 0);
    ASSERT_TRUE(waitUntil(inTheRead, 30000)) << said().toStdString();
    // A clerk's program saves the settings of the user they share meanwhile.
    TGConfigurationContainer clerks;
    clerks.currentSetString(QStringLiteral("Uložil"), QStringLiteral("úředník"), true);
    const QByteArray saved = clerks.saveToByteArray();
    exec(QStringLiteral("update SYS_USR set UserSettingCCF = :s"), {saved});
    m_reader->terminate();
    ASSERT_TRUE(m_reader->waitForFinished(30000));
    QSqlQuery settings(module->connection().database());
    ASSERT_TRUE(settings.exec(QStringLiteral("select UserSettingCCF from SYS_USR")));
    while (settings.next())
        EXPECT_EQ(settings.value(0).toByteArray(), saved) << "the reader wrote its user's settings back";
    EXPECT_EQ(m_reader->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_reader->exitCode(), 0) << said().toStdString();
    EXPECT_TRUE(said().contains(QStringLiteral("1ORVEL (Orvel): čtení přerušeno"))) << said().toStdString();
    EXPECT_TRUE(said().endsWith(QStringLiteral("kvorix-reader končí.\n"))) << said().toStdString();
    EXPECT_GT(orvel.punchesLeft(), 0) << "stopped after the read";
    {
        // The spool keeps what was taken until a read is confirmed, every record of it stored.
        THistorySpool held(QStringLiteral("1ORVEL"), module->connection().connectionString());
        EXPECT_FALSE(held.leftOver().empty());
        for (const THeldRecord &record : held.leftOver())
            EXPECT_EQ(record.state, THeldRecord::Stored) << "what was taken is stored: " << said().toStdString();
    }
    orvel.answerSlowly(false);
    lastRoundStoresEveryPunchOnce("the reader stopped");

    // The reader's reads in the event log, under its user, and their outcome
    // in the main window.
    for (const Terminal &terminal : m_terminals)
        EXPECT_GE(column(QStringLiteral("select count(*) from SYS_LOG where GCategory = 'TERMINAL' and GDecription = "
                                        "'Úloha terminálu \"%1\" provedena úspěšně.'")
                             .arg(terminal.code))
                      .value(0)
                      .toInt(),
                  1)
            << terminal.code.toStdString();
    EXPECT_EQ(column(QStringLiteral("select KodTerminalu, Selhalo from CteniBezObsluhy")),
              (QStringList{QStringLiteral("1ORVEL|0"), QStringLiteral("2TARNIK|0"), QStringLiteral("3OMBREL|0")}))
        << said().toStdString();
    EXPECT_EQ(column(QStringLiteral("select count(*) from PraceSTerminalem")), QStringList{QStringLiteral("0")});
    TUnattendedReadsDock *dock = window->unattendedReadsDock();
    dock->refresh();
    ASSERT_TRUE(waitUntil([&] { return !dock->refreshing(); }, 10000));
    EXPECT_TRUE(dock->isVisible());
    ASSERT_EQ(dock->table()->rowCount(), 3);
    EXPECT_EQ(dock->table()->item(0, 0)->text(), QStringLiteral("1ORVEL"));
    EXPECT_TRUE(dock->table()->item(0, 3)->text().startsWith(QStringLiteral("v pořádku")))
        << dock->table()->item(0, 3)->text().toStdString();
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Čtení terminálů bez obsluhy"));
}

// Stopped with SIGTERM again and again, in a read and between two, while the
// line to the Orvel terminal loses, spoils, repeats and delays replies (and
// between those runs, while it does not): the reader ends on its own each
// time, and every punch is stored once.
// A branch's clerk, not sure that the file arrived, mails it again, twice in
// one morning: every punch of it is stored once and the reader's journal says
// how many records came again; the double tap in the file (a person who
// touched the reader twice) keeps both of its punches.
TEST_P(UnattendedReaderJourney, AFileMailedAgainIsStoredOnceAndADoubleTapKeepsBoth)
{
    const Pop3Server pop3 = pop3OrSkip();
    if (!pop3.isAvailable())
        GTEST_SKIP() << "no POP3 server given (KVORIX_POP3_PORT)";
    qputenv("SSL_CERT_FILE", pop3.certificate.toUtf8());
    setUpTerminals(&pop3);
    // Read at every round a second after the last.
    exec(QStringLiteral("update Terminal set IntervalCteni = '1s' where Kod = '3OMBREL'"));
    auto &ombrel = dynamic_cast<OmbrelByMail &>(*m_terminals[2].family);
    QByteArray file;
    QStringList expected;
    const auto line = [&](int person, int minute, int operation) {
        const QDateTime when = m_firstPunch.addSecs(60 * minute);
        file += QStringLiteral("3OMBREL,%1,%2,%3,%4\r\n")
                    .arg(ombrel.card(person), when.toString(QStringLiteral("yyyyMMdd")))
                    .arg(operation)
                    .arg(when.toString(QStringLiteral("HH:mm:ss")))
                    .toLatin1();
        return QStringLiteral("%1|%2|%3").arg(ombrel.card(person), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                              operation == 1 ? QStringLiteral("O") : QStringLiteral("P"));
    };
    for (int person = 1; person <= kPersons; ++person)
        expected << line(person, person, 1);
    expected << line(1, 10, 2) << line(2, 11, 2);
    // The double tap: the same line twice, the second stored a second later.
    line(2, 11, 2);
    expected << QString(expected.last()).replace(QStringLiteral(":00|P"), QStringLiteral(":01|P"));
    expected.sort();
    const auto ombrelRows = [&] {
        QStringList rows = stored();
        QStringList cards;
        for (int person = 1; person <= kPersons; ++person)
            cards << ombrel.card(person);
        rows.removeIf([&](const QString &row) { return !cards.contains(row.section(u'|', 0, 0)); });
        return rows;
    };
    const auto readOnce = [&] {
        QThread::msleep(1500);
        QString output;
        EXPECT_EQ(runReader({QStringLiteral("--once"), QStringLiteral("--connection"), readerConnection()},
                            readerEnvironment(), &output),
                  0)
            << said().toStdString();
        return output;
    };

    ombrel.mailFile(QStringLiteral("Docházka pobočky"), file);
    QString journal = readOnce();
    EXPECT_EQ(ombrelRows(), expected) << journal.toStdString();
    EXPECT_FALSE(journal.contains(QStringLiteral("přinesla jiná e-mailová zpráva"))) << journal.toStdString();

    // Twice again, and once with a punch more, all in one read.
    ombrel.mailFile(QStringLiteral("Posílám znovu"), file);
    ombrel.mailFile(QStringLiteral("Posílám znovu"), file);
    expected << line(3, 20, 1);
    expected.sort();
    ombrel.mailFile(QStringLiteral("Posílám znovu s novým záznamem"), file);
    journal = readOnce();
    EXPECT_EQ(ombrelRows(), expected) << journal.toStdString();
    // 6 + 6 + 6 lines came again; a line alone came new.
    EXPECT_TRUE(journal.contains(QStringLiteral("Záznamů, které už přinesla jiná e-mailová zpráva (uloženy jsou jednou): 18.")))
        << journal.toStdString();
    EXPECT_EQ(ombrel.punchesLeft(), 0);
}

TEST_P(UnattendedReaderJourney, TheReaderEndsWellWhenStoppedAmidReadsOnANoisyLine)
{
    setUpTerminals(nullptr);
    SimulatedFamily &orvel = *m_terminals[0].family;
    punch(30, 0);
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        orvel.lineNoise(run % 2 == 0);
        ASSERT_NO_FATAL_FAILURE(stopSoonAfterItsStart(150 * run));
    }
    orvel.lineNoise(false);
    lastRoundStoresEveryPunchOnce("the reader stopped again and again");
}

// Stopped again and again within the first second of its reads (a service
// restarted, a clerk's Storno) while the Orvel terminal answers each request
// in 300 ms: a read that took only the record the terminal delivered again
// and was stopped before asking past it is the account's own, as its spool
// says, and the last round stores every punch once. The event log says the
// program was ended, its dates as the program writes them although the
// reader runs under the plain C locale.
TEST_P(UnattendedReaderJourney, TheReaderStoppedSoonAfterItsReadsBeganStoresEachPunchOnce)
{
    setUpTerminals(nullptr);
    exec(QStringLiteral("update Terminal set Parametry = :p where Kod = '1ORVEL'"),
         {QStringLiteral("Comm timeout=3000\r\nComm attempts=5")});
    SimulatedFamily &orvel = *m_terminals[0].family;
    punch(30, 0);
    orvel.answerAfter(300);
    m_plainLocale = true;
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(stopSoonAfterItsStart(180 * run));
    }
    orvel.answerAfter(0);
    lastRoundStoresEveryPunchOnce("stopped soon after its reads began");
    EXPECT_FALSE(said().contains(QStringLiteral("Možné opakování"))) << said().toStdString();

    EXPECT_GE(column(QStringLiteral("select count(*) from SYS_LOG where GCategory = 'TERMINAL' and GDecription = "
                                    "'Úloha terminálu \"1ORVEL\" přerušena ukončením programu.'"))
                  .value(0)
                  .toInt(),
              1);
    EXPECT_EQ(column(QStringLiteral("select count(*) from SYS_LOG where GDecription like '%uživatelem%'")),
              QStringList{QStringLiteral("0")});
    const QStringList comments = column(QStringLiteral("select GComment from SYS_LOG where GCategory = 'TERMINAL'"));
    ASSERT_FALSE(comments.isEmpty());
    static const QRegularExpression started(QStringLiteral("Čas počátku úlohy: \\d{1,2}\\.\\d{1,2}\\.\\d{4} "));
    static const QRegularExpression english(QStringLiteral("\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"));
    for (const QString &comment : comments) {
        if (!comment.contains(QStringLiteral("Čas počátku úlohy")))
            continue;
        EXPECT_TRUE(started.match(comment).hasMatch()) << comment.toStdString();
        EXPECT_FALSE(english.match(comment).hasMatch()) << comment.toStdString();
    }
}

// Killed while it reads, without a word to anyone: the records it took and
// could not store yet wait in its spool, and the main window's panel of
// another program (this one) names them at once, within a hundred of them,
// before any reader runs again; the next reader stores them and the panel
// forgets them.
TEST_P(UnattendedReaderJourney, RecordsOfAKilledReadShowOnEveryComputersPanel)
{
    setUpTerminals(nullptr);
    SimulatedFamily &orvel = *m_terminals[0].family;
    orvel.answerSlowly(true);
    punch(600, 0);
    startReader();
    // Killed well into a batch that the writer has not committed.
    ASSERT_TRUE(waitUntil([&] { return waitingInSpool(QStringLiteral("1ORVEL")) >= 250; }, 60000))
        << said().toStdString();
    m_reader->kill();
    ASSERT_TRUE(m_reader->waitForFinished(30000));
    said();
    const int waiting = waitingInSpool(QStringLiteral("1ORVEL"));
    TUnattendedReadsDock *dock = window->unattendedReadsDock();
    const auto panelText = [&] {
        dock->refresh();
        EXPECT_TRUE(waitUntil([&] { return !dock->refreshing(); }, 10000));
        for (int row = 0; row < dock->table()->rowCount(); ++row)
            if (dock->table()->item(row, 0)->text() == QLatin1String("1ORVEL"))
                return dock->table()->item(row, 3)->text();
        return QString();
    };
    static const QRegularExpression named(
        QStringLiteral("čeká na uložení v záložním souboru: (\\d+) \\(počítač [^,]+, účet [^)]+\\)"));
    const QRegularExpressionMatch shown = named.match(panelText());
    ASSERT_TRUE(shown.hasMatch()) << panelText().toStdString();
    // Within a hundred records of what the spool holds.
    EXPECT_GE(shown.captured(1).toInt(), waiting - 100) << "waiting " << waiting;
    EXPECT_LE(shown.captured(1).toInt(), waiting);

    orvel.answerSlowly(false);
    lastRoundStoresEveryPunchOnce("the killed reader's spool stored");
    EXPECT_FALSE(named.match(panelText()).hasMatch()) << panelText().toStdString();
}

// A line that goes on sending after the Tarnik terminal's answer broke off
// (another device, a floating RS-485 line): a read of it ends once the text
// is longer than any answer (a byte every 100 ms: well within the answer's
// 10 s however busy the machine), and SIGTERM ends the reader within 5 s while
// it is in such a read (a byte every 200 ms), every punch kept for the next
// read. SIGHUP and SIGINT end it alike: the same lines, the same rows of the
// event log.
TEST_P(UnattendedReaderJourney, ALineThatSendsWithoutAnEndNeitherHoldsAReadNorTheStop)
{
    setUpTerminals(nullptr);
    punch(3);
    SimulatedFamily &tarnik = *m_terminals[1].family;
    tarnik.sendsWithoutEnd(true, 100);
    QElapsedTimer took;
    took.start();
    QString output;
    EXPECT_EQ(runReader({QStringLiteral("--once"), QStringLiteral("--connection"), readerConnection()},
                        readerEnvironment(), &output),
              1)
        << output.toStdString();
    EXPECT_LT(took.elapsed(), 30000);
    EXPECT_TRUE(output.contains(QRegularExpression(QStringLiteral("2TARNIK \\(Tarnik\\): načteno záznamů: 0 \\([0-9.,]+ s\\); "
                                                                  "CHYBA: .*bez konce odpovědi"))))
        << output.toStdString();
    EXPECT_EQ(tarnik.punchesLeft(), 3);

    tarnik.sendsWithoutEnd(true, 200);
    std::map<int, QStringList> rows;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const QString name = QStringLiteral("SIG") + QLatin1String(sigabbrev_np(signal));
        SCOPED_TRACE(name.toStdString());
        const QString logged = QStringLiteral("select count(*) from SYS_LOG where GDecription like '%přerušena%'");
        const int rowsBefore = column(logged).value(0).toInt();
        const qsizetype before = said().size();
        startReader();
        ASSERT_TRUE(waitUntil([&] { return said().mid(before).contains(QStringLiteral("kvorix-reader čte terminály")); },
                              30000))
            << said().toStdString();
        // Well inside the answer's 10 s deadline.
        QThread::msleep(3000);
        took.start();
        ::kill(pid_t(m_reader->processId()), signal);
        ASSERT_TRUE(m_reader->waitForFinished(30000));
        EXPECT_LT(took.elapsed(), 5000) << said().toStdString();
        EXPECT_EQ(m_reader->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_reader->exitCode(), 0);
        const QString told = said().mid(before);
        EXPECT_TRUE(told.contains(QStringLiteral("Signál %1: čtení skončí po přijatém záznamu.").arg(name)))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral("kvorix-reader končí.\n"))) << told.toStdString();
        rows[signal] << QString::number(column(logged).value(0).toInt() - rowsBefore);
    }
    EXPECT_EQ(rows[SIGHUP], rows[SIGTERM]);
    EXPECT_EQ(rows[SIGINT], rows[SIGTERM]);

    tarnik.sendsWithoutEnd(false);
    lastRoundStoresEveryPunchOnce("the line quiet again");
}

// Whatever the reader waits for when SIGTERM comes, it ends within 5 s: a
// terminal that has stopped answering, another program holding the SQLite
// database while the read would store its records, the Firebird server no
// longer answering. What it read stays in its spool, what the terminal holds
// stays there: the next read stores every punch once.
TEST_P(UnattendedReaderJourney, TheReaderEndsWithinSecondsWhateverItWaitsFor)
{
    setUpTerminals(nullptr);
    punch(3);
    // The reader started, the wait made once it reads, and SIGTERM a while later.
    const auto stopInTheWait = [&](const char *what, const std::function<void()> &wait) {
        SCOPED_TRACE(what);
        const qsizetype before = said().size();
        startReader();
        ASSERT_TRUE(waitUntil([&] { return said().mid(before).contains(QStringLiteral("kvorix-reader čte terminály")); },
                              30000))
            << said().toStdString();
        wait();
        waitUntil([] { return false; }, 4000);
        QElapsedTimer took;
        took.start();
        m_reader->terminate();
        EXPECT_TRUE(waitUntil([&] { return m_reader->state() == QProcess::NotRunning; }, 30000));
        EXPECT_LT(took.elapsed(), 5000) << said().mid(before).toStdString();
        EXPECT_EQ(m_reader->exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(said().endsWith(QStringLiteral("kvorix-reader končí.\n"))) << said().mid(before).toStdString();
    };

    SimulatedFamily &tarnik = *m_terminals[1].family;
    tarnik.silent(true);
    stopInTheWait("a terminal silent", [] {});
    tarnik.silent(false);

    if (!firebird()) {
        // A write transaction of another program, taken once the reader reads.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other program"));
        other.setDatabaseName(programFolder() + QStringLiteral("/data.db"));
        ASSERT_TRUE(other.open());
        punch(2);
        stopInTheWait("the database held by another program",
                      [&] { EXPECT_TRUE(QSqlQuery(other).exec(QStringLiteral("begin immediate"))); });
        QSqlQuery(other).exec(QStringLiteral("rollback"));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other program"));
    } else {
        // The server reached through a line the test holds once the reader
        // reads: the server no longer answers.
        HeldLine line(TConnectionString(connectionString).value(QStringLiteral("Data Source")));
        ASSERT_TRUE(line.isListening());
        const QString direct = connectionString;
        TConnectionString through(connectionString);
        through.setValue(QStringLiteral("Data Source"), line.dataSource());
        connectionString = through.toString();
        punch(2);
        stopInTheWait("the server silent", [&] { line.hold(); });
        connectionString = direct;
    }
    lastRoundStoresEveryPunchOnce("after the stops");
}

// A password file that is a FIFO is refused at once (opened to read, it would
// wait for a writer for ever), and a stop ends a reader that waits for a
// database server that never answers.
TEST_P(UnattendedReaderJourney, TheReaderNeverWaitsForAPasswordFileAndAStopEndsItsStart)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("heslo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString output;
    EXPECT_EQ(runReader({QStringLiteral("--once"), QStringLiteral("--connection"), readerConnection(),
                         QStringLiteral("--password-file"), fifo},
                        readerEnvironment(), &output),
              2);
    EXPECT_TRUE(output.contains(QStringLiteral("musí být obyčejný soubor"))) << output.toStdString();

    // A server that takes the connection and says nothing.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QProcess reader;
    reader.setProcessEnvironment(readerEnvironment());
    reader.start(QStringLiteral(KVORIX_READER),
                 {QStringLiteral("--watch"), QStringLiteral("--connection"),
                  QStringLiteral("Provider=Firebird;Data Source=127.0.0.1/%1:/srv/kvorix/firma.fdb;User ID=SYSDBA")
                      .arg(silent.serverPort())});
    ASSERT_TRUE(reader.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }, 30000));
    reader.terminate();
    EXPECT_TRUE(reader.waitForFinished(10000));
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(reader.readAllStandardError()).endsWith(QStringLiteral("kvorix-reader končí.\n")));
}

TEST_P(UnattendedReaderJourney, TheReaderLogsInWithAPasswordNeverTakenFromTheCommandLine)
{
    // Named users: CTECKA with a password.
    TDBPublicVariables(&module->connection(), QStringLiteral("KVORIX"))
        .setValue(QStringLiteral("SecurityType"), QStringLiteral("2"), QString());
    exec(QStringLiteral("insert into SYS_USR (applicationID, UserName, Passwd, GAdmin) values ('KVORIX', 'CTECKA', :p, 0)"),
         {PasswordHash::hash(QStringLiteral("tajné heslo"))});
    const QStringList once = {QStringLiteral("--once"), QStringLiteral("--connection"), readerConnection(),
                              QStringLiteral("--user"), QStringLiteral("CTECKA")};
    QString output;
    // Without a password it says where one comes from.
    EXPECT_EQ(runReader(once, readerEnvironment(), &output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("KVORIX_READER_PASSWORD"))) << output.toStdString();
    // On the command line it is refused before anything else.
    EXPECT_EQ(runReader(once + QStringList{QStringLiteral("--password"), QStringLiteral("tajné heslo")},
                        readerEnvironment(), &output),
              2);
    EXPECT_FALSE(output.contains(QStringLiteral("tajné"))) << output.toStdString();
    // A wrong one is refused and logged as a failed login.
    QProcessEnvironment environment = readerEnvironment();
    environment.insert(QStringLiteral("KVORIX_READER_PASSWORD"), QStringLiteral("špatné"));
    EXPECT_EQ(runReader(once, environment, &output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("odmítnuto"))) << output.toStdString();
    // From the environment, and from a file only its owner may read.
    environment.insert(QStringLiteral("KVORIX_READER_PASSWORD"), QStringLiteral("tajné heslo"));
    EXPECT_EQ(runReader(once, environment, &output), 0) << output.toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("heslo"));
    QFile password(file);
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("tajné heslo\n");
    password.close();
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    const QStringList withFile = once + QStringList{QStringLiteral("--password-file"), file};
    EXPECT_EQ(runReader(withFile, readerEnvironment(), &output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("chmod 600"))) << output.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(runReader(withFile, readerEnvironment(), &output), 0) << output.toStdString();
    EXPECT_EQ(column(QStringLiteral("select count(*) from SYS_LOG where UserName = 'CTECKA' and GDecription = "
                                    "'Přihlášení uživatele: CTECKA'")),
              QStringList{QStringLiteral("2")});

    // One password for the database: no user is named.
    TDBPublicVariables(&module->connection(), QStringLiteral("KVORIX"))
        .setValue(QStringLiteral("SecurityType"), QStringLiteral("1"), QString());
    exec(QStringLiteral("update SYS_USR set Passwd = :p where UserName = :u"),
         {PasswordHash::hash(QStringLiteral("heslo databáze")), QStringLiteral("¤")});
    const QStringList implicit = {QStringLiteral("--once"), QStringLiteral("--connection"), readerConnection()};
    EXPECT_EQ(runReader(implicit, readerEnvironment(), &output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("chráněna heslem"))) << output.toStdString();
    environment.insert(QStringLiteral("KVORIX_READER_PASSWORD"), QStringLiteral("heslo databáze"));
    EXPECT_EQ(runReader(implicit, environment, &output), 0) << output.toStdString();
}

TEST_P(UnattendedReaderJourney, TheReaderFindsTheProgramsDatabaseAndTheFirmsOfTheList)
{
    // The reader in a folder of its own with the program's configuration and
    // definition beside it, as they lie beside a program run from its folder.
    QTemporaryDir folder(QFileInfo(QStringLiteral(KVORIX_READER)).absolutePath()
                         + QStringLiteral("/../tests/reader-run-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString reader = folder.filePath(QStringLiteral("kvorix-reader"));
    if (::link(QFile::encodeName(QStringLiteral(KVORIX_READER)).constData(), QFile::encodeName(reader).constData()) != 0) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KVORIX_READER), reader));
    }
    ASSERT_TRUE(QFile::copy(programDir() + QStringLiteral("/kvorix.sdf"), folder.filePath(QStringLiteral("kvorix.sdf"))));
    ASSERT_TRUE(TAbstractDataModule::saveApplicationCCF(false, false, true));
    ASSERT_TRUE(QFile::copy(TAbstractDataModule::applicationCCFFileName(), folder.filePath(QStringLiteral("kvorix.CCF"))));
    auto run = [&](const QStringList &arguments, QString &output) {
        QProcess process;
        process.setProcessEnvironment(readerEnvironment());
        process.start(reader, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        output = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QString output;
    EXPECT_EQ(run({QStringLiteral("--once")}, output), 0) << output.toStdString();
    const QString database = firebird() ? TConnectionString(connectionString).value(QStringLiteral("Data Source"))
                                        : programFolder() + QStringLiteral("/data.db");
    EXPECT_TRUE(output.contains(database)) << output.toStdString();

    // A firm of the user's database list, by name, as /ML: chooses it.
    TGConfigurationContainer &list = module->databaseList();
    TGConfigurationContainer *firm = list.currentChildContainer(QStringLiteral("ListOfDatabases"), true)
                                         ->currentChildContainer(QStringLiteral("Výroba"), true);
    if (firebird())
        firm->currentSetBinaryObject(QStringLiteral("ConnectionStr"), ScrambleStr(connectionString), true);
    else
        firm->currentSetString(QStringLiteral("MDBDatabasePath"), database, true);
    ASSERT_TRUE(module->saveDatabaseList());
    // The reader's folder is a copy of its own: the list lies beside it.
    ASSERT_TRUE(QFile::copy(databaseListFile(), folder.filePath(QStringLiteral("databases.ccf"))));
    EXPECT_EQ(run({QStringLiteral("--once"), QStringLiteral("--firm"), QStringLiteral("Výroba")}, output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("firma \"Výroba\" seznamu databází"))) << output.toStdString();
    EXPECT_EQ(run({QStringLiteral("--once"), QStringLiteral("--firm"), QStringLiteral("Sklad")}, output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("Databáze \"Sklad\" v seznamu databází uživatele není."))) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, UnattendedReaderJourney, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
