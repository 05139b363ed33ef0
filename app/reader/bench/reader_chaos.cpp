// Minutes of chaos around the unattended reader: an Orvel and a Tarnik
// terminal on their simulators take punches all the time (several at one
// moment, of cards held by persons and of cards nobody holds), while two or
// three real kvorix-reader processes, each an account of its own on a
// computer of its own (a host name of its own where a user namespace can be
// made), read them into one database: SQLite, or with --firebird a database
// on the Firebird server of the environment. Meanwhile, at random, a reader
// is killed with SIGKILL, ended with SIGTERM, or stopped with SIGSTOP for
// longer than its lease and continued; the Orvel line drops, spoils, repeats
// and delays answers or answers slowly; the Tarnik line falls silent.
//
// At the end the faults stop, every reader is continued and ended, and each
// account makes last rounds until the terminals are empty and no spool waits.
// Then every punch made is looked for where its card sends it (the attendance
// of its holder, or a passage of an unknown card), by its terminal, card and
// second: lost, doubled (also again at a later free second), stored at
// another second, invented, put in the wrong table, kept aside; and every read
// the readers reported failed is listed by its cause, those that failed on the
// database (the program's own writes, another reader's lock) apart from those
// a fault made here explains. The exit code is 1 when a punch went wrong or a
// read failed on the database.
//
//   reader_chaos [--firebird] [--minutes M] [--readers N] [--tr100] [--seed S] [--keep]

#include "FirebirdBench.h"
#include "SimulatedFamilies.h"

#include "TConnection.h"
#include "TConnectionString.h"
#include "TDBStructure.h"
#include "TGException.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

constexpr int kLeaseSeconds = 5;
constexpr int kUnknownCards = 100;
// A person (or an unknown card at its terminal) punches again only this many
// seconds later: a record moved to a later free second is told from a punch
// of its own.
constexpr int kCardPause = 6;

QString stampText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

void say(const QString &text)
{
    std::printf("%s %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))), qPrintable(text));
    std::fflush(stdout);
}

struct Options {
    bool firebird = false;
    double minutes = 1;
    int readers = 2;
    bool tr100 = false;
    bool keep = false; // the SQLite database left for a look
    quint32 seed = QRandomGenerator::global()->generate();
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--firebird"))
            o.firebird = true;
        else if (a == QLatin1String("--tr100"))
            o.tr100 = true;
        else if (a == QLatin1String("--keep"))
            o.keep = true;
        else if (a == QLatin1String("--minutes"))
            o.minutes = next.toDouble(), ++i;
        else if (a == QLatin1String("--readers"))
            o.readers = qBound(1, next.toInt(), 3), ++i;
        else if (a == QLatin1String("--seed"))
            o.seed = next.toUInt(), ++i;
        else
            throw TGException(QStringLiteral("Neznámý přepínač %1").arg(a));
    }
    return o;
}

// A terminal under chaos: its simulator, its code in the database, the cards.
struct Terminal {
    QString code;
    std::unique_ptr<SimulatedFamily> family;
    int persons = 0;
    // The seconds its stamps count: a TR100 keeps hours and minutes only.
    int resolution = 1;
    QString known(int n) const { return family->card(n); }
    // Cards nobody holds: the family's cards past the persons'.
    QString unknown(int n) const { return family->card(persons + 1 + n); }
};

// What the harness made: a punch by its terminal, card and second.
struct Punch {
    int operation = 1;
    bool known = true;
};

// One reader: an account of its own (home and state folder), on a computer of its own.
struct Reader {
    int number = 0;
    QTemporaryDir home;
    std::unique_ptr<QProcess> process;
    QString said;
    bool stopped = false;
    int starts = 0;
};

class Chaos : public QObject {
public:
    explicit Chaos(const Options &options) : m_options(options), m_random(options.seed) {}

    int run()
    {
        makeDatabase();
        makeTerminals();
        m_hostNames = hostNamesPossible();
        say(QStringLiteral("%1, %2 readers%3, seed %4, %5 min")
                .arg(m_options.firebird ? QStringLiteral("Firebird") : QStringLiteral("SQLite"))
                .arg(m_options.readers)
                .arg(m_hostNames ? QStringLiteral(" on computers of their own") : QString())
                .arg(m_options.seed)
                .arg(m_options.minutes));
        for (int n = 1; n <= m_options.readers; ++n) {
            m_readers.push_back(std::make_unique<Reader>());
            m_readers.back()->number = n;
            start(*m_readers.back());
        }
        QTimer punches;
        connect(&punches, &QTimer::timeout, this, [this] { punch(); });
        punches.start(25);
        QTimer faults;
        faults.setSingleShot(true);
        connect(&faults, &QTimer::timeout, this, [this, &faults] {
            fault();
            faults.start(int(m_random.bounded(1500, 5000)));
        });
        faults.start(3000);
        QTimer progress;
        connect(&progress, &QTimer::timeout, this, [this] {
            say(QStringLiteral("punched %1, faults %2, left in terminals %3").arg(m_punches.size()).arg(m_faults).arg(left()));
        });
        progress.start(30000);

        wait(int(m_options.minutes * 60000));
        punches.stop();
        faults.stop();
        progress.stop();
        m_chaos = false;
        endFaults();
        say(QStringLiteral("chaos ended: punched %1, %2 faults; the readers end").arg(m_punches.size()).arg(m_faults));
        for (auto &reader : m_readers)
            end(*reader);
        lastRounds();
        return compare();
    }

private:
    // ---- the database ----
    void makeDatabase()
    {
        if (m_options.firebird) {
            if (!fbbench::available())
                throw TGException(QStringLiteral("Firebird server není zadán (KVORIX_FB_HOST)"));
            m_server.emplace();
            m_connectionString = m_server->connectionString;
            TConnectionString text(m_connectionString);
            text.setValue(QStringLiteral("Password"), QString());
            m_readerConnection = text.toString();
        } else {
            m_connectionString = QStringLiteral("Provider=SQLite;Data Source=%1").arg(m_dir.filePath(QStringLiteral("data.db")));
            m_readerConnection = m_connectionString;
            m_dir.setAutoRemove(!m_options.keep);
        }
        m_db = std::make_unique<TConnection>(m_connectionString);
        m_db->open();
        // As the program makes a new database: from the structure beside it.
        TDBStructure structure(m_db.get(), QStringLiteral("KVORIX"));
        const QString program = QStringLiteral(BENCH_PROGRAM_DIR "/kvorix");
        structure.setDefinitionFiles(program + QStringLiteral(".sdf"), program + QStringLiteral(".rdf"));
        structure.restructureDatabase(m_db.get(), QStringLiteral("CHAOS"), 1, true, true, false);
    }

    int count(const QString &sql)
    {
        QSqlQuery q(m_db->database());
        if (!q.exec(sql) || !q.next())
            throw TGException(QStringLiteral("Dotaz selhal: %1").arg(sql));
        return q.value(0).toInt();
    }

    void makeTerminals()
    {
        m_terminals.push_back({QStringLiteral("1ORVEL"), orvelTerminal(), persons(), 1});
        m_terminals.push_back({QStringLiteral("2TARNIK"), m_options.tr100 ? tarnikTerminal() : tarnikRingTerminal(),
                               persons(), m_options.tr100 ? 60 : 1});
        for (const char *op : {"O", "P"})
            if (count(QStringLiteral("select count(*) from OperaceDochazky where Kod = '%1'").arg(QLatin1String(op))) == 0)
                m_db->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku, "
                                             "PritomnostProMonitorovani) values (:k, :k2, :k3, 1)"),
                              {QLatin1String(op), QLatin1String(op), QLatin1String(op)});
        m_db->beginTransaction();
        for (const Terminal &terminal : m_terminals) {
            QStringList params;
            for (const auto &[key, value] : terminal.family->parameters())
                params << key + u'=' + value;
            m_db->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, TextNaTerminalu, SMTPport, "
                                         "remoteBrokerPort, Driver, C_TerminalType, C_CommType, C_Host, C_Port, Parametry, "
                                         "IntervalCteni) values (:k, :p, 1, 'Vítejte', 25, 15500, :d, :t, 1, '127.0.0.1', "
                                         ":port, :params, '2s')"),
                          {terminal.code, terminal.code, terminal.family->driver(), terminal.family->terminalType(),
                           terminal.family->port(), params.join(QStringLiteral("\r\n"))});
            for (const auto &[operation, order] : {std::pair{"O", 1}, std::pair{"P", 2}})
                m_db->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                             "KodOperaceVTerminalu, OteviratZamek) values (:t, :o, :n, :c, 0)"),
                              {terminal.code, QLatin1String(operation), order, QString::number(order)});
        }
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        int cards = 0;
        for (int n = 1; n <= persons(); ++n) {
            const QString rc = QStringLiteral("RC%1").arg(n);
            m_db->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'Jan', :p)"),
                          {rc, QStringLiteral("Novák %1").arg(n)});
            m_db->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :oc, :dn)"),
                          {rc, QString::number(n), start});
            for (const Terminal &terminal : m_terminals) {
                const QString card = terminal.known(n);
                m_db->execute(QStringLiteral("insert into Karta (Kod, ID, DatumPorizeni, Blokovana) values (:k, :id, :dp, 0)"),
                              {card, ++cards, start});
                m_db->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, "
                                             "DatumPrideleni) values (:rc, :oc, :dn, :k, :dp)"),
                              {rc, QString::number(n), start, card, start});
            }
        }
        m_db->commit();
    }

    // ---- punches ----
    void punch()
    {
        // One to three punches at one moment, on one terminal, of different cards.
        Terminal &terminal = m_terminals[m_random.bounded(int(m_terminals.size()))];
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 step = 1000LL * terminal.resolution;
        const QDateTime second = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch() / step * step);
        const int many = std::array{1, 1, 1, 2, 3}[m_random.bounded(5)];
        for (int i = 0; i < many; ++i) {
            const bool known = m_random.bounded(100) < 85;
            const int n = known ? 1 + int(m_random.bounded(persons())) : int(m_random.bounded(kUnknownCards));
            const QString card = known ? terminal.known(n) : terminal.unknown(n);
            // A person is at one terminal at a time: her punches on either are
            // one person's attendance, in stamps of their own.
            QDateTime &last = m_lastPunch[known ? QStringLiteral("person %1").arg(n) : terminal.code + u'|' + card];
            if (last.isValid() && last.secsTo(now) < kCardPause + (m_options.tr100 ? 60 : 0))
                continue;
            last = now;
            const int operation = 1 + int(m_random.bounded(2));
            terminal.family->punch(card, second, operation);
            m_punches[key(terminal.code, card, second)] = {operation, known};
        }
    }
    static QString key(const QString &terminal, const QString &card, const QDateTime &stamp)
    {
        return terminal + u'|' + card + u'|' + stampText(stamp);
    }
    // Enough persons for the punches of a minute where stamps count minutes.
    int persons() const { return m_options.tr100 ? 5000 : 1000; }
    int left() const
    {
        int n = 0;
        for (const Terminal &terminal : m_terminals)
            n += terminal.family->punchesLeft();
        return n;
    }

    // ---- readers ----
    static bool hostNamesPossible()
    {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-Uru"), QStringLiteral("true")});
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }
    QProcessEnvironment environmentOf(const Reader &reader) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KVORIX_TEST_LEASE_SECONDS"), QString::number(kLeaseSeconds));
        e.insert(QStringLiteral("HOME"), reader.home.path());
        e.insert(QStringLiteral("XDG_STATE_HOME"), reader.home.filePath(QStringLiteral("state")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), reader.home.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("XDG_DATA_HOME"), reader.home.filePath(QStringLiteral("data")));
        if (m_server)
            e.insert(QStringLiteral("KVORIX_READER_DB_PASSWORD"), m_server->password);
        return e;
    }
    // The reader's program, under a host name of its own where that can be.
    std::unique_ptr<QProcess> launch(Reader &reader, const QStringList &mode)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environmentOf(reader));
        QStringList arguments = mode + QStringList{QStringLiteral("--connection"), m_readerConnection};
        if (m_hostNames) {
            // unshare and sh exec the reader: the process's id is the reader's.
            arguments = QStringList{QStringLiteral("-Uru"), QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("hostname POCITAC-%1 && exec unshare -U --map-user=%2 --map-group=%3 "
                                                   "-- \"$0\" \"$@\"")
                                        .arg(reader.number)
                                        .arg(::getuid())
                                        .arg(::getgid()),
                                    QStringLiteral(KVORIX_READER)}
                + arguments;
            process->start(QStringLiteral("unshare"), arguments);
        } else {
            process->start(QStringLiteral(KVORIX_READER), arguments);
        }
        if (!process->waitForStarted(30000))
            throw TGException(QStringLiteral("Čtečku nelze spustit: %1").arg(process->errorString()));
        return process;
    }
    void start(Reader &reader)
    {
        ++reader.starts;
        reader.stopped = false;
        reader.process = launch(reader, {QStringLiteral("--watch"), QStringLiteral("--every"), QStringLiteral("2s")});
        QProcess *p = reader.process.get();
        connect(p, &QProcess::readyReadStandardError, this, [&reader, p] { reader.said += QString::fromUtf8(p->readAllStandardError()); });
        connect(p, &QProcess::finished, this, [this, &reader, p] {
            reader.said += QString::fromUtf8(p->readAllStandardError());
            if (m_chaos && reader.process.get() == p)
                QTimer::singleShot(int(m_random.bounded(500, 3000)), this, [this, &reader, p] {
                    if (m_chaos && reader.process.get() == p)
                        start(reader);
                });
        });
    }
    bool running(const Reader &reader) const
    {
        return reader.process && reader.process->state() == QProcess::Running;
    }
    void end(Reader &reader)
    {
        if (!reader.process)
            return;
        const pid_t pid = pid_t(reader.process->processId());
        if (running(reader)) {
            ::kill(pid, SIGCONT);
            reader.process->terminate();
            if (!reader.process->waitForFinished(30000)) {
                say(QStringLiteral("reader %1 did not end 30 s after SIGTERM").arg(reader.number));
                reader.process->kill();
                reader.process->waitForFinished(10000);
            }
        }
        reader.said += QString::fromUtf8(reader.process->readAllStandardError());
    }

    // ---- faults ----
    void fault()
    {
        ++m_faults;
        Reader &reader = *m_readers[m_random.bounded(int(m_readers.size()))];
        const pid_t pid = running(reader) ? pid_t(reader.process->processId()) : 0;
        const int kind = int(m_random.bounded(7));
        if (pid && !reader.stopped && kind == 0) {
            ++m_count[QStringLiteral("SIGKILL")];
            ::kill(pid, SIGKILL);
        } else if (pid && !reader.stopped && kind == 1) {
            ++m_count[QStringLiteral("SIGTERM")];
            ::kill(pid, SIGTERM);
        } else if (pid && !reader.stopped && kind == 2) {
            // Past its lease: another reader may take the terminal meanwhile.
            ++m_count[QStringLiteral("SIGSTOP past the lease")];
            ::kill(pid, SIGSTOP);
            reader.stopped = true;
            QProcess *p = reader.process.get();
            QTimer::singleShot(int(m_random.bounded(kLeaseSeconds * 1200, kLeaseSeconds * 3000)), this, [&reader, p, pid] {
                if (reader.process.get() == p) {
                    ::kill(pid, SIGCONT);
                    reader.stopped = false;
                }
            });
        } else if (kind == 3 || kind == 4) {
            ++m_count[QStringLiteral("Orvel line noise")];
            m_terminals[0].family->lineNoise(true);
            QTimer::singleShot(int(m_random.bounded(2000, 8000)), this, [this] { m_terminals[0].family->lineNoise(false); });
        } else if (kind == 5) {
            ++m_count[QStringLiteral("Orvel slow answers")];
            m_terminals[0].family->answerAfter(int(m_random.bounded(5, 40)));
            QTimer::singleShot(int(m_random.bounded(2000, 8000)), this, [this] { m_terminals[0].family->answerAfter(0); });
        } else if (kind == 6) {
            ++m_count[QStringLiteral("Tarnik line silent")];
            m_terminals[1].family->silent(true);
            QTimer::singleShot(int(m_random.bounded(1000, 5000)), this, [this] { m_terminals[1].family->silent(false); });
        } else {
            --m_faults;
        }
    }
    void endFaults()
    {
        m_terminals[0].family->lineNoise(false);
        m_terminals[0].family->answerAfter(0);
        m_terminals[1].family->silent(false);
        for (auto &reader : m_readers)
            if (running(*reader)) {
                ::kill(pid_t(reader->process->processId()), SIGCONT);
                reader->stopped = false;
            }
    }

    void wait(int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // Every account reads once more, until the terminals are empty and no spool waits.
    void lastRounds()
    {
        for (int round = 1; round <= 6; ++round) {
            wait((kLeaseSeconds + 3) * 1000); // a lease a killed reader left ends; a read falls due
            for (auto &reader : m_readers) {
                auto once = launch(*reader, {QStringLiteral("--once")});
                if (!once->waitForFinished(120000))
                    once->kill();
                once->waitForFinished(10000);
                reader->said += QString::fromUtf8(once->readAllStandardError());
            }
            const int waiting = count(QStringLiteral("select coalesce(sum(Pocet), 0) from CekajiciZaznamy"));
            say(QStringLiteral("last round %1: left in terminals %2, waiting in spools %3").arg(round).arg(left()).arg(waiting));
            if (left() == 0 && waiting == 0)
                return;
        }
    }

    // ---- the comparison ----
    struct Row {
        QString terminal, card;
        QDateTime stamp;
        QString operation, note;
        bool attendance = true;
    };
    std::vector<Row> rows(const QString &sql, bool attendance)
    {
        std::vector<Row> result;
        QSqlQuery q(m_db->database());
        if (!q.exec(sql))
            throw TGException(QStringLiteral("Dotaz selhal: %1").arg(sql));
        while (q.next())
            result.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toDateTime(),
                              q.value(3).toString().trimmed(), q.value(4).toString().trimmed(), attendance});
        return result;
    }

    // A failed read's cause, its notices of stored records left out: whether
    // a fault made here explains it, or the database failed.
    static std::pair<QString, bool> causeOf(const QString &line)
    {
        static const QRegularExpression notice(QStringLiteral(
            "^(Záznamů mimo docházku|Záznamy uložené mimo docházku|Nenalezen zaměstnanec|V čase operace|Terminál: |"
            "Záznam je uložen|Přiřaďte)"));
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        static const QRegularExpression database(
            QStringLiteral("databáz|SQL|lock|zamč|deadlock|conflict|konflikt|transakc|Firebird|SQLite"),
            QRegularExpression::CaseInsensitiveOption);
        const qsizetype at = line.indexOf(QStringLiteral("CHYBA:"));
        QStringList parts;
        for (const QString &part : line.mid(at < 0 ? 0 : at + 6).split(QStringLiteral(" | ")))
            if (!part.trimmed().contains(notice))
                parts << part.trimmed();
        QString text = parts.join(QStringLiteral(" | "));
        text.replace(digits, QStringLiteral("N"));
        if (text.contains(QStringLiteral("převzal jiný program")))
            return {QStringLiteral("(a reader stopped past its lease) ") + text, false};
        if (text.contains(QStringLiteral("komunikac")) || text.contains(QStringLiteral("připojen")))
            return {QStringLiteral("(a line made to fail) ") + text, false};
        if (text.isEmpty())
            return {QStringLiteral("(the cause cut off behind the notices of stored records)"), false};
        return {text, text.contains(database)};
    }

    int compare()
    {
        std::vector<Row> stored =
            rows(QStringLiteral("select Terminal, Karta, DatumCasOperace, KodOperace, Poznamka from PuvodniDochazka"), true);
        for (Row &row : rows(QStringLiteral("select Terminal, Karta, DatumCasPruchodu, kodOperace, '' from HistoriePruchodu "
                                            "where uspesny = 0"),
                             false))
            stored.push_back(row);
        std::map<QString, std::vector<const Row *>> byKey;
        for (const Row &row : stored)
            byKey[key(row.terminal, row.card, row.stamp)].push_back(&row);

        int lost = 0, doubled = 0, moved = 0, misplaced = 0, wrongOperation = 0, invented = 0, withNote = 0;
        QStringList examples;
        const auto example = [&](const QString &what) {
            if (examples.size() < 20)
                examples << what;
        };
        for (const auto &[k, punch] : m_punches) {
            const auto found = byKey.find(k);
            if (found == byKey.end()) {
                ++lost;
                example(QStringLiteral("lost: %1").arg(k));
                continue;
            }
            const std::vector<const Row *> &copies = found->second;
            if (copies.size() > 1) {
                doubled += int(copies.size()) - 1;
                example(QStringLiteral("stored %1 times: %2").arg(copies.size()).arg(k));
            }
            if (copies.front()->attendance != punch.known) {
                ++misplaced;
                example(QStringLiteral("%1: %2").arg(punch.known ? QStringLiteral("an unknown card's passage")
                                                                 : QStringLiteral("attendance"),
                                                     k));
            }
            if (copies.front()->operation != (punch.operation == 1 ? QLatin1String("O") : QLatin1String("P"))) {
                ++wrongOperation;
                example(QStringLiteral("operation %1: %2").arg(copies.front()->operation, k));
            }
        }
        for (const Row &row : stored) {
            if (!row.note.isEmpty())
                ++withNote;
            if (m_punches.count(key(row.terminal, row.card, row.stamp)))
                continue;
            // A punch stored a second or a few later, where a second was free:
            // again beside itself (doubled), or instead of itself (moved).
            QString made;
            for (int s = 1; s < kCardPause && made.isEmpty(); ++s)
                if (const QString earlier = key(row.terminal, row.card, row.stamp.addSecs(-s)); m_punches.count(earlier))
                    made = earlier;
            if (!made.isEmpty() && byKey.count(made)) {
                ++doubled;
                example(QStringLiteral("stored again at %1: %2").arg(stampText(row.stamp), made));
            } else if (!made.isEmpty()) {
                ++moved;
                --lost;
                example(QStringLiteral("stored at %1: %2").arg(stampText(row.stamp), made));
            } else {
                ++invented;
                example(QStringLiteral("invented: %1").arg(key(row.terminal, row.card, row.stamp)));
            }
        }
        const int aside = count(QStringLiteral("select count(*) from OdlozeneZaznamy"));
        const int waiting = count(QStringLiteral("select coalesce(sum(Pocet), 0) from CekajiciZaznamy"));

        // The readers' journals: each finished read, and each that failed by its cause.
        int reads = 0, failed = 0, onWrites = 0, starts = 0;
        std::map<QString, int> failures;
        for (const auto &reader : m_readers) {
            starts += reader->starts;
            for (const QString &line : reader->said.split(u'\n')) {
                static const QRegularExpression readLine(QStringLiteral(": načteno záznamů: \\d+"));
                if (line.contains(readLine))
                    ++reads;
                if (!line.contains(QStringLiteral("CHYBA:")) && !line.contains(QStringLiteral("nelze")))
                    continue;
                ++failed;
                const auto [cause, database] = causeOf(line);
                onWrites += database;
                ++failures[cause];
            }
        }

        std::printf("\n%s, %.1f min, %d readers (%d starts), seed %u\n",
                    m_options.firebird ? "Firebird" : "SQLite", m_options.minutes, m_options.readers, starts, m_options.seed);
        std::printf("faults: %d", m_faults);
        for (const auto &[what, n] : m_count)
            std::printf("; %s %d", qPrintable(what), n);
        std::printf("\npunches made %zu (%d of unknown cards)\n", m_punches.size(),
                    int(std::count_if(m_punches.begin(), m_punches.end(), [](const auto &p) { return !p.second.known; })));
        std::printf("stored %zu: lost %d, doubled %d, invented %d, at another second %d, in the wrong table %d, "
                    "wrong operation %d, with a notice %d; kept aside %d; left in terminals %d, waiting in spools %d\n",
                    stored.size(), lost, doubled, invented, moved, misplaced, wrongOperation, withNote, aside, left(),
                    waiting);
        std::printf("reads %d, failed %d, of them on the database %d\n", reads, failed, onWrites);
        for (const auto &[text, n] : failures)
            std::printf("  %5d x %s\n", n, qPrintable(text.left(300)));
        for (const QString &line : examples)
            std::printf("  %s\n", qPrintable(line));
        QFile journals(QStringLiteral("reader_chaos-%1.log").arg(m_options.firebird ? QStringLiteral("firebird") : QStringLiteral("sqlite")));
        if (journals.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (const auto &reader : m_readers)
                journals.write(QStringLiteral("==== reader %1\n%2").arg(reader->number).arg(reader->said).toUtf8());
        std::printf("the readers' journals: %s\n", qPrintable(journals.fileName()));
        if (m_options.keep && !m_server)
            std::printf("the database: %s\n", qPrintable(m_dir.filePath(QStringLiteral("data.db"))));
        std::fflush(stdout);
        const bool sound = lost == 0 && doubled == 0 && invented == 0 && moved == 0 && misplaced == 0 && wrongOperation == 0
            && onWrites == 0 && left() == 0 && waiting == 0;
        return sound ? 0 : 1;
    }

    Options m_options;
    QRandomGenerator m_random;
    QTemporaryDir m_dir;
    std::optional<fbbench::Database> m_server;
    QString m_connectionString, m_readerConnection;
    std::unique_ptr<TConnection> m_db;
    std::vector<Terminal> m_terminals;
    std::vector<std::unique_ptr<Reader>> m_readers;
    bool m_hostNames = false;
    bool m_chaos = true;
    std::map<QString, Punch> m_punches;
    std::map<QString, QDateTime> m_lastPunch;
    int m_faults = 0;
    std::map<QString, int> m_count;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Chaos chaos(parse(application.arguments()));
        return chaos.run();
    } catch (const TGException &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
}
