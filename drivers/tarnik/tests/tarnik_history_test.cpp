// History reading on the terminal object: decoding, the records of
// sub-terminals, the log file, and above all the confirmation: across failed
// and repeated readings every record reaches the host exactly once, and the
// terminal forgets no record the host does not have yet.

#include "ScopedFullDisk.h"
#include "TarnikHostReader.h"
#include "TarnikTerminalType.h"
#include "TarnikTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// Wraps the terminal's interface in the callbacks that hostRead drives. They hold the interface by
// reference, so the terminal object must outlive them. A record becomes one text,
// terminal|key|operation|time, and the store tells records apart by that text; a change of its
// form must be made in expectedRecord too.
HistoryCalls callsOf(TTarnikTerminalAPI &api)
{
    HistoryCalls calls;
    calls.begin = [&api](int reason) { api.beginCommunication(reason, {}); };
    calls.end = [&api] { api.endCommunication(); };
    calls.beginHistory = [&api] {
        bool threaded = false;
        return api.beginHistoryReceiving(threaded);
    };
    calls.receive = [&api](QString &record, bool &canContinue) {
        QString terminal, key, operation;
        // Stays 0 when the terminal delivers no time, which then prints as 1899-12-30 00:00:00.
        TDateTime stamp = 0;
        const bool last = api.receiveOfHistoryRecord(terminal, key, operation, &stamp, canContinue);
        record = terminal + u'|' + key + u'|' + operation + u'|'
            + dateTimeToQDateTime(stamp).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return last;
    };
    calls.endHistory = [&api] { api.endHistoryReceiving(); };
    calls.messages = [&api] {
        QStringList told;
        bool threaded = false;
        // The order of the conditions counts: receiving is begun only if messages are supported,
        // and the loop is entered only if at least one is waiting, since it asks for a message
        // before it tests for the end.
        if (api.LOGMessagesSupported() && api.beginLOGMessagesReceiving(threaded) > 0) {
            for (bool last = false; !last;) {
                QString terminal, description, category, comment;
                // The call that returns true still delivers a message, the last one, so the text
                // is appended after the call whatever it returned.
                last = api.receiveLOGMessage(terminal, description, category, comment);
                told << terminal + u'|' + description + u'|' + category + u'|' + comment;
            }
        }
        // Ends the receiving even when there was no message to fetch.
        api.endLOGMessagesReceiving();
        return told;
    };
    return calls;
}

// Fills the terminal at address 1 with punches that follow from their index: i = 5 gives key
// 0000000000001005, operation 1 + 5 % 4 = 2 and the time 07:05. The keys differ, so a lost or
// doubled record can be named.
std::unique_ptr<SimTerminalObject> historyTerminal(const QString &type, const QString &firmware, int records,
                                                   const QString &params = QStringLiteral("Address=1"))
{
    auto object = terminalOnLine(type, firmware, params);
    for (int i = 0; i < records; ++i) {
        object->wire.line.addPassage(1, QStringLiteral("%1").arg(1000 + i, 16, 10, QLatin1Char('0')), 1 + i % 4,
                                     QDateTime(QDate(2012, 3, 5), QTime(7, 0)).addSecs(60 * i));
    }
    return object;
}

// The text callsOf makes of punch i from historyTerminal; both must keep the same formula.
// expectedRecord(5) is T1|0000000000001005|2|2012-03-05 07:05:00.
QString expectedRecord(int i)
{
    return QStringLiteral("T1|%1|%2|").arg(1000 + i, 16, 10, QLatin1Char('0')).arg(1 + i % 4)
        + QDateTime(QDate(2012, 3, 5), QTime(7, 0)).addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

TEST(TarnikHistory, RecordsAndAcknowledgements)
{
    auto plain = historyTerminal(QStringLiteral("TR100"), {}, 0);
    plain->wire.line.addPassage(1, QStringLiteral("0000000000001234"), 5, QDateTime(QDate(2012, 3, 5), QTime(7, 30)));
    HostStore store;
    // hostRead returns the error texts of the reading, so an empty list stands for a reading
    // without failure.
    EXPECT_EQ(hostRead(callsOf(*plain->api), store), QStringList());
    EXPECT_EQ(store.records, std::set<QString>({QStringLiteral("T1|0000000000001234|5|2012-03-05 07:30:00")}));
    EXPECT_FALSE(plain->wire.written.contains("*+")) << "type 0 expects no acknowledgement";
    EXPECT_TRUE(plain->wire.line.terminal(1).history.isEmpty());

    auto acknowledging = historyTerminal(QStringLiteral("TR500"), QStringLiteral("02.10"), 3);
    HostStore acknowledged;
    EXPECT_EQ(hostRead(callsOf(*acknowledging->api), acknowledged), QStringList());
    EXPECT_EQ(acknowledged.records.size(), 3u);
    // One acknowledgement stands for the whole transfer of three records; a spoilt transfer is
    // answered with 0 instead, as the noise test below shows.
    EXPECT_EQ(acknowledging->wire.line.terminal(1).acknowledgements, QList<char>({'*'}));
    EXPECT_TRUE(acknowledging->wire.written.contains(QByteArray("C60003")));

    auto keysOnly = historyTerminal(QStringLiteral("TR110"), {}, 1);
    HostStore keys;
    EXPECT_EQ(hostRead(callsOf(*keysOnly->api), keys), QStringList());
    // This type hands over the key alone: the operation stays 0, and the zero time stamp is the
    // day from which TDateTime counts.
    EXPECT_EQ(*keys.records.begin(), QStringLiteral("T1|0000000000001000|0|1899-12-30 00:00:00"));
}

TEST(TarnikHistory, Rs485TerminalThatTakesItsTimeBetweenRecords)
{
    // After each "+" the terminal takes longer than the converter's echo to
    // send its next record.
    auto object = terminalInTime(QStringLiteral("TR500"), QStringLiteral("02.10"), 3);
    object->wire.reactionMs = 150;
    // The same punches as in historyTerminal, so that expectedRecord fits them.
    for (int i = 0; i < 3; ++i) {
        object->wire.line.addPassage(1, QStringLiteral("%1").arg(1000 + i, 16, 10, QLatin1Char('0')), 1 + i % 4,
                                     QDateTime(QDate(2012, 3, 5), QTime(7, 0)).addSecs(60 * i));
    }
    HostStore store;
    EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList());
    EXPECT_EQ(store.records.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.records.count(expectedRecord(i)), 1u) << i;
    EXPECT_TRUE(object->wire.line.terminal(1).history.isEmpty());
}

// Each fault spoils the first reading; a second, clean reading completes it.
struct Fault {
    const char *name;
    std::function<void(kvorix::testkit::tarniksim::SimFaults &)> set;
    int added;      // passages the fault itself records
    bool reported;  // whether the driver can know of it
};

// Reads the same terminal twice into one store. After the first, spoilt reading the terminal must
// still hold its records; after the second it must be empty and the store complete. The callback
// on removal checks the order in between, which the final counts alone could not show.
void readThroughFault(const QString &type, const QString &firmware, const Fault &fault)
{
    const int count = 20;
    auto object = historyTerminal(type, firmware, count);
    HostStore store;
    int forgotten = 0;
    QStringList missing;
    // Runs at the moment the simulated terminal drops records. If 20 were forgotten while the host
    // had stored 19, a line would go into missing, even if a later reading made up the difference.
    object->wire.line.setOnHistoryRemoved([&](int, const QList<QByteArray> &removed) {
        forgotten += static_cast<int>(removed.size());
        // Everything forgotten must be at the host by now.
        if (static_cast<int>(store.records.size()) < forgotten)
            missing << QStringLiteral("%1 forgotten, %2 stored").arg(forgotten).arg(store.records.size());
    });
    // Nothing here takes the fault back before the second reading, which has to succeed, so a
    // fault added to the table must act once and then be spent.
    object->wire.line.changeTerminal(1, [&](SimTerminal &t) { fault.set(t.faults); });

    const QStringList firstErrors = hostRead(callsOf(*object->api), store);
    EXPECT_EQ(!firstErrors.isEmpty(), fault.reported) << fault.name;
    // Depends on the fault: nothing is stored if the check byte fails, while other faults show up
    // after records have already been handed over.
    const size_t storedFirst = store.records.size();
    // For the passage during the read this is 20 + 1, because the terminal recorded a new punch
    // while it was sending.
    EXPECT_EQ(object->wire.line.terminal(1).history.size(), count + fault.added) << fault.name << " keeps its records";
    EXPECT_EQ(forgotten, 0) << fault.name;

    const QStringList secondErrors = hostRead(callsOf(*object->api), store);
    EXPECT_EQ(secondErrors, QStringList()) << fault.name;
    EXPECT_TRUE(object->wire.line.terminal(1).history.isEmpty()) << fault.name;
    EXPECT_EQ(forgotten, count + fault.added) << fault.name;
    EXPECT_EQ(static_cast<int>(store.records.size()), count + fault.added) << fault.name;
    // Names the 20 punches made beforehand; a passage added by the fault is covered by the total
    // above.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(store.records.count(expectedRecord(i)), 1u) << fault.name << " " << i;
    EXPECT_EQ(missing, QStringList()) << fault.name;
    // What the first reading stored came again and was skipped by the host.
    EXPECT_EQ(static_cast<size_t>(store.duplicates), storedFirst) << fault.name;
}

// The positions must lie within the 20 records of readThroughFault, or the fault would never
// strike. The parameter is auto, so the lambdas need not repeat the long type that Fault::set
// spells out.
const Fault kFaults[] = {
    {"corrupted check byte", [](auto &f) { f.corruptHistoryCheckByte = true; }, 0, true},
    {"line noise inside a record", [](auto &f) { f.noiseInRecord = 10; }, 0, true},
    {"cut transfer", [](auto &f) { f.cutHistoryAfter = 5; }, 0, true},
    {"passage during the read", [](auto &f) { f.addPassageAfter = 3; }, 1, true},
    {"lost confirmation", [](auto &f) { f.loseNextConfirmation = true; }, 0, true},
    {"record missing from the transfer", [](auto &f) { f.omitRecord = 7; }, 0, true},
};

TEST(TarnikHistory, NoRecordLostOnATerminalWithoutRingBuffer)
{
    for (const Fault &fault : kFaults)
        readThroughFault(QStringLiteral("TR100"), {}, fault);
}

TEST(TarnikHistory, NoRecordLostOnARingBuffer)
{
    for (const Fault &fault : kFaults) {
        // A passage during the read is safe on a ring: only the records read are dropped.
        if (fault.added)
            continue;
        readThroughFault(QStringLiteral("TR500"), QStringLiteral("02.10"), fault);
    }
    // The case left out above, with other expectations: the first reading already succeeds. The 20
    // records read are dropped and the punch made meanwhile waits for the next reading, whereas a
    // terminal with a plain counter has to keep all 21.
    auto ring = historyTerminal(QStringLiteral("TR200"), QStringLiteral("01.40"), 20);
    ring->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.addPassageAfter = 3; });
    HostStore store;
    EXPECT_EQ(hostRead(callsOf(*ring->api), store), QStringList());
    EXPECT_EQ(store.records.size(), 20u);
    EXPECT_EQ(ring->wire.line.terminal(1).history.size(), 1) << "the new passage stays";
}

// A byte changed by the line inside a record: the check byte of the whole
// transfer tells it before the host has any record, so no passage nobody made
// is stored, and the terminal keeps every record for the next reading.
TEST(TarnikHistory, LineNoiseInsideARecordDeliversNothing)
{
    // One terminal with a plain counter and one with a ring buffer. The firmware text is empty for
    // the first, and the test uses that further down to tell which of them acknowledges.
    for (const auto &[type, firmware] : {std::pair{QStringLiteral("TR100"), QString()},
                                         std::pair{QStringLiteral("TR500"), QStringLiteral("02.10")}}) {
        auto object = historyTerminal(type, firmware, 60);
        // Strikes in the middle of the 60 records: those sent before it arrive intact, and still
        // none of them may reach the host, because the check byte covers the transfer as a whole.
        object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.noiseInRecord = 30; });
        HostStore store;
        EXPECT_EQ(hostRead(callsOf(*object->api), store),
                  QStringList({QStringLiteral("Chyba kontrolního součtu dat při přenosu historie událostí z "
                                              "terminálu: T1 !")}))
            << type.toStdString();
        EXPECT_TRUE(store.records.empty()) << type.toStdString();
        EXPECT_EQ(object->wire.line.terminal(1).history.size(), 60) << type.toStdString();
        // The TR100 sends its history without acknowledgements, so there is nothing to look at for
        // it.
        if (!firmware.isEmpty()) {
            EXPECT_EQ(object->wire.line.terminal(1).acknowledgements, QList<char>({'0'})) << type.toStdString();
        }

        EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList()) << type.toStdString();
        EXPECT_EQ(store.records.size(), 60u) << type.toStdString();
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(store.records.count(expectedRecord(i)), 1u) << type.toStdString() << " " << i;
        EXPECT_TRUE(object->wire.line.terminal(1).history.isEmpty()) << type.toStdString();
    }
}

TEST(TarnikHistory, FailureTextsOfTheConfirmation)
{
    auto ring = historyTerminal(QStringLiteral("TR500"), QStringLiteral("02.10"), 20);
    // The transfer passes its check byte although a record is left out, so the loss shows only in
    // the comparison of 20 counted with 19 read.
    ring->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.omitRecord = 0; });
    HostStore store;
    EXPECT_EQ(hostRead(callsOf(*ring->api), store),
              QStringList({QStringLiteral("Chyba ukončení přenosu historie událostí z terminálu: T1.\rStav počítadla "
                                          "záznamů před načtením (20) neodpovída počtu skutečně načených záznamů (19).\r"
                                          "Počítadlo záznamů (kruhového bufferu) nebude upraveno, aby nedošlo ke ztrátě "
                                          "dat.")}));

    auto grown = historyTerminal(QStringLiteral("TR100"), {}, 20);
    // The new punch comes after the last of the 20 records. The transfer itself is complete, but
    // the counter now stands at 21, and setting it to zero would lose the punch that was not read.
    grown->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.addPassageAfter = 20; });
    // The store already holds records with the same texts from the first terminal, so they count
    // as duplicates here. That does no harm, as only the error texts are compared.
    EXPECT_EQ(hostRead(callsOf(*grown->api), store),
              QStringList({QStringLiteral("Chyba ukončení přenosu historie událostí z terminálu: T1.\rStav počítadla "
                                          "záznamů před načtením (20) neodpovída stavu počítadla po načtení záznamů (21).\r"
                                          "Během načítání byl k terminálu přiložen čip/karta. Počítadlo záznamů nebude "
                                          "vynulováno, aby nedošlo ke ztrátě dat.")}));

    auto corrupt = historyTerminal(QStringLiteral("TR500"), QStringLiteral("02.10"), 2);
    corrupt->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.corruptHistoryCheckByte = true; });
    EXPECT_EQ(hostRead(callsOf(*corrupt->api), store),
              QStringList({QStringLiteral("Chyba kontrolního součtu dat při přenosu historie událostí z terminálu: T1 !")}));
    EXPECT_EQ(corrupt->wire.line.terminal(1).acknowledgements, QList<char>({'0'}));

    // A record kept aside that the host has not taken as a log message.
    auto garbled = historyTerminal(QStringLiteral("TR100"), {}, 3);
    garbled->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.garbleRecord = 1; });
    HistoryCalls blind = callsOf(*garbled->api);
    // Stands for a host that does not fetch log messages. The garbled record has then been handed
    // to nobody, and the confirmation must be withheld.
    blind.messages = nullptr;
    EXPECT_EQ(hostRead(blind, store),
              QStringList({QStringLiteral("Chyba ukončení přenosu historie událostí z terminálu: T1.\rZáznamy, které "
                                          "nelze přečíst (1), hostitel dosud nepřevzal jako hlášení terminálu.\r"
                                          "Počítadlo záznamů nebude upraveno, aby nedošlo ke ztrátě dat.")}));
    // The two readable records stay as well: the confirmation covers the transfer as a whole and
    // cannot leave out a single record.
    EXPECT_EQ(garbled->wire.line.terminal(1).history.size(), 3);
}

// A record that came whole but does not decode (30 February, month 13, hour
// 25, letters for the operation) is no punch: it is kept aside whole, its
// bytes and its place told as a log message, the records around it go to the
// host, and the terminal forgets them all, on a counter or a ring.
TEST(TarnikHistory, RecordsThatCannotBeDecodedAreKeptAsideAndTheTerminalEmptied)
{
    for (const auto &[type, firmware] : {std::pair{QStringLiteral("TR100"), QString()},
                                         std::pair{QStringLiteral("TR500"), QStringLiteral("02.10")}}) {
        SCOPED_TRACE(type.toStdString());
        auto object = historyTerminal(type, firmware, 0);
        TarnikSimLine &line = object->wire.line;
        const QDateTime when(QDate(2012, 3, 5), QTime(7, 0));
        // Follows the formula of historyTerminal, so expectedRecord(i) names these punches
        // although spoilt ones lie between them.
        const auto good = [&](int i) {
            line.addPassage(1, QStringLiteral("%1").arg(1000 + i, 16, 10, QLatin1Char('0')), 1 + i % 4,
                            when.addSecs(60 * i));
        };
        // The fields of a record: key 16, operation 2, time 4 or 6, date 6.
        const QByteArray model = line.passageBytes(1, QStringLiteral("0000000000009999"), 1, when);
        // Key, operation and date take 16 + 2 + 6 = 24 bytes and the rest is the time: a record of
        // 28 bytes has 4 for it, one of 30 has 6. The length is taken from the model because it
        // differs between the types.
        const int timeLength = int(model.size()) - 24;
        // Overwrites fields of the model without changing its length, so the offsets after them
        // stay valid; a short time is padded, 0700 becoming 070000 where six digits are due. The
        // bytes are returned because the log message must show exactly them.
        const auto bad = [&](const QByteArray &operation, const QByteArray &time, const QByteArray &date) {
            QByteArray record = model;
            record.replace(16, 2, operation).replace(18, timeLength, time.leftJustified(timeLength, '0'));
            record.replace(18 + timeLength, 6, date);
            line.addRawPassage(1, record);
            return record;
        };
        // The order fixes the places expected below, counted from 1: good records at 1, 3 and 7,
        // spoilt ones at 2, 4, 5 and 6. The good one at the end shows that reading goes on after
        // three spoilt records in a row.
        good(0);
        // Dates are written day, month, year, so 300212 is 30 February 2012: six digits that look
        // right and still name no day.
        const QByteArray february = bad("01", "0700", "300212");
        good(1);
        const QByteArray month = bad("01", "0700", "051312");
        const QByteArray hour = bad("01", "2500", "050312");
        const QByteArray letters = bad("AB", "0700", "050312");
        good(2);

        HostStore store;
        // Records put aside are no failure as long as the host fetches them as messages, which
        // callsOf does; without that the reading ends in an error, as in the test of the failure
        // texts.
        EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList());
        EXPECT_EQ(store.records.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(store.records.count(expectedRecord(i)), 1u) << i;
        EXPECT_TRUE(line.terminal(1).history.isEmpty()) << "the terminal is emptied";
        // Stops the test here if the number differs, because the loop below indexes the messages.
        ASSERT_EQ(store.messages.size(), 4);
        // A month of 13 is told as a faulty date just like 30 February, and hour 25 as a faulty
        // time.
        const struct {
            int place;
            QByteArray bytes;
            QString detail;
        } kept[] = {{2, february, QStringLiteral("Chybný formát data!")},
                    {4, month, QStringLiteral("Chybný formát data!")},
                    {5, hour, QStringLiteral("Chybný formát času!")},
                    {6, letters, QStringLiteral("Chybné číslo operace!")}};
        for (int i = 0; i < 4; ++i) {
            // Takes apart what the messages callback joined: terminal, description, category,
            // comment. This works while none of the texts holds a bar itself, which the check for
            // four fields guards.
            const QStringList fields = store.messages[i].split(u'|');
            ASSERT_EQ(fields.size(), 4);
            EXPECT_EQ(fields[0], QStringLiteral("T1"));
            EXPECT_EQ(fields[1], QStringLiteral("Záznam historie nelze přečíst, je odložen: terminál T1, záznam %1 z 7.")
                                     .arg(kept[i].place));
            EXPECT_EQ(fields[2], QStringLiteral("TERMINAL"));
            // The comment carries both the reason and the raw record as spaced upper-case hex, so
            // the letters AB of the last one appear as 41 42 and the record can still be read by
            // hand.
            EXPECT_TRUE(fields[3].contains(kept[i].detail)) << fields[3].toStdString();
            EXPECT_TRUE(fields[3].contains(QStringLiteral("Data záznamu: ")
                                           + QString::fromLatin1(kept[i].bytes.toHex(' ').toUpper())))
                << fields[3].toStdString();
        }
    }
}

// Only records that cannot be decoded: none goes to the host, and the
// terminal is emptied once the host has taken them as log messages.
TEST(TarnikHistory, ATransferOfUndecodableRecordsAloneIsConfirmed)
{
    auto object = historyTerminal(QStringLiteral("TR100"), {}, 0);
    QByteArray record = object->wire.line.passageBytes(1, QStringLiteral("0000000000009999"), 1,
                                                       QDateTime(QDate(2012, 3, 5), QTime(7, 0)));
    // The date is the last field, whatever the length of the time before it; 311112 would be 31
    // November.
    record.replace(record.size() - 6, 6, "311112");
    object->wire.line.addRawPassage(1, record);
    HostStore store;
    EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList());
    EXPECT_TRUE(store.records.empty());
    // This message is the one trace of the punch once the terminal has dropped it.
    EXPECT_EQ(store.messages.size(), 1);
    EXPECT_TRUE(object->wire.line.terminal(1).history.isEmpty());
}

TEST(TarnikHistory, RecordsTakenMeanwhileAreNotAnnounced)
{
    auto object = historyTerminal(QStringLiteral("TR100"), {}, 5);
    object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.emptyHistoryAfterCounterRead = true; });
    // Called directly instead of through hostRead, because the return value and the threaded flag
    // are what is tested.
    object->api->beginCommunication(1, {});
    // Starts as true so that the false expected below must have been set by the call.
    bool threaded = true;
    EXPECT_EQ(object->api->beginHistoryReceiving(threaded), 0);
    EXPECT_FALSE(threaded);
    object->api->endHistoryReceiving();
    object->api->endCommunication();
    EXPECT_FALSE(object->wire.written.contains("#RDI"));
}

TEST(TarnikHistory, RecordsOfSubTerminals)
{
    TerminalSetup setup;
    setup.type = QStringLiteral("TR400");
    setup.params = QStringLiteral("Address=1\rEvent codes=12,13");
    setup.readerMask = 1;
    // The code list of S2 is split by a bar, that of the main terminal by a comma. Code 14
    // arriving at S2 shows that the bar separates.
    setup.subs = {{QStringLiteral("S3"), 4, QString()}, {QStringLiteral("S2"), 2, QStringLiteral("Event codes=7|14")}};
    auto object = makeTerminal(setup);
    object->wire.line.addTerminal(simTerminal(1, 10, QStringLiteral("02.00")));
    const QDateTime when(QDate(2012, 3, 5), QTime(8, 0, 0));
    // The punches share one time, so the key and the operation tell them apart in the store. Of
    // these codes 12 stands in the list of T1 and 14 in that of S2; the other four stand in
    // neither.
    for (int code : {70, 12, 14, 75, 99, 2})
        object->wire.line.addPassage(1, QStringLiteral("K%1").arg(code).leftJustified(16, u'0'), code, when);
    HostStore store;
    EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList());
    // Turns each record round into operation>terminal. The sort is by text, so 12 and 14 come
    // before 2.
    QStringList terminals;
    for (const QString &record : store.records)
        terminals << record.section(u'|', 2, 2) + u'>' + record.section(u'|', 0, 0);
    terminals.sort();
    EXPECT_EQ(terminals, QStringList({QStringLiteral("12>T1"), QStringLiteral("14>S2"), QStringLiteral("2>S2"),
                                      QStringLiteral("70>S3"), QStringLiteral("75>T1"), QStringLiteral("99>T1")}));

    TerminalSetup subSetup;
    subSetup.type = QStringLiteral("TR400");
    // Makes this object a sub-terminal of T1. Its punches come with the history of the main
    // terminal, so it must not offer a reading of its own.
    subSetup.ctCode = QStringLiteral("T1");
    auto sub = makeTerminal(subSetup);
    EXPECT_FALSE(sub->api->historyReceivingSupported());
}

// The log file holds the punches: made for the user alone, and a link in its
// place is refused rather than followed.
TEST(TarnikHistory, LogFileLines)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("history.log"));
    auto object = historyTerminal(QStringLiteral("TR100"), {}, 0, QStringLiteral("Address=1\rLog file=") + log);
    object->wire.line.addPassage(1, QStringLiteral("0000000000001234"), 5, QDateTime(QDate(2012, 3, 5), QTime(7, 30)));
    HostStore store;
    EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log has its own order of fields, terminal, key, date, operation, time, which differs
    // from the text callsOf builds.
    EXPECT_EQ(file.readAll(), QByteArray("T1,0000000000001234,20120305,5,07:30:00\n"));
    // Masks out reading and writing by the owner; a bit left over, for the group, for others or
    // for execution, fails the test. Qt reports the rights of the current user separately from
    // those of the owner, so both pairs have to be allowed.
    EXPECT_EQ(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0);

    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    // The temporary file object creates an empty file and closes it at the end of the statement,
    // so the link has an existing target.
    ASSERT_TRUE(QFile(elsewhere).open(QIODevice::WriteOnly));
    // QFile::link does not replace an existing file, so the log of the first reading has to go
    // first.
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::link(elsewhere, log));
    // The first reading emptied the terminal; a new punch gives this one something to log.
    object->wire.line.addPassage(1, QStringLiteral("0000000000001234"), 5, QDateTime(QDate(2012, 3, 5), QTime(7, 31)));
    bool threaded = false;
    try {
        object->api->beginHistoryReceiving(threaded);
        ADD_FAILURE() << "the link was followed";
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chyba při otevření LOG souboru: %1 !").arg(log)))
            << e.message().toStdString();
    }
    // Still empty, so nothing was written through the link before the refusal either.
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
}

// A disk that fills while a reading writes the log cuts a line off; the
// punches still reach the host, and the next reading's first line starts on
// a line of its own instead of being glued to the cut one.
TEST(TarnikHistory, ALogLineCutOffByAFullDiskIsEndedBeforeTheNextReading)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("history.log"));
    auto object = historyTerminal(QStringLiteral("TR100"), {}, 0, QStringLiteral("Address=1\rLog file=") + log);
    object->wire.line.addPassage(1, QStringLiteral("0000000000001234"), 5, QDateTime(QDate(2012, 3, 5), QTime(7, 30)));
    HostStore store;
    {
        // Leaves room for 10 of the 40 bytes of the log line. The limit ends with this block, so
        // the second reading can write again.
        const ScopedFullDisk full(10);
        // A log line that cannot be written is not reported as an error of the reading.
        EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList());
    }
    EXPECT_EQ(store.records, std::set<QString>({QStringLiteral("T1|0000000000001234|5|2012-03-05 07:30:00")}));

    object->wire.line.addPassage(1, QStringLiteral("0000000000005678"), 1, QDateTime(QDate(2012, 3, 5), QTime(7, 31)));
    EXPECT_EQ(hostRead(callsOf(*object->api), store), QStringList());
    EXPECT_EQ(store.records.size(), 2u);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first 10 bytes, T1,0000000, stay as they were cut, and the next reading puts a line end
    // after them before its own line. The first punch is not logged again, because the terminal
    // dropped it once the host had it.
    EXPECT_EQ(file.readAll(), QByteArray("T1,0000000\nT1,0000000000005678,20120305,1,07:31:00\n"));
}

} // namespace
