// The Orvel driver through its exports against the simulator: what the family
// answers, the connection test, date and time, settings, operations, persons,
// plans and relay closures, and how history records come out.

#include "OrvelDriverFixture.h"

#include "TDateTime.h"

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using kvorix::testkit::OrvelSimulator;
using Datagrams = std::vector<OrvelSimulator::Datagram>;

namespace {

QString hexOf(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

TEST_F(OrvelDriverTest, TheFamilyAnswersWithoutATerminal)
{
    EXPECT_EQ(driver.terminalInterfaceVersion(), 14);
    TextBuffer types(2048), comm(2048), params(2048), defaults(4096);
    driver.getSupportedTypeCodeList(types.data());
    EXPECT_EQ(types.text(), QStringLiteral("ORVEL_T;ORVEL_RJ"));
    driver.getSupportedCommTypes(u"ORVEL_RJ", comm.data());
    EXPECT_EQ(comm.text(), QStringLiteral("1"));
    driver.getSupportedCommParams(u"ORVEL_T", 1, params.data());
    EXPECT_EQ(params.text(), QStringLiteral("0;1"));
    driver.getDeafutParams(defaults.data());
    EXPECT_EQ(defaults.text().size(), 1126);
    EXPECT_TRUE(defaults.text().startsWith(QStringLiteral("IP address=\rUDP port=12346\rComm timeout=5000\r")));

    // The library shows nothing but its exports.
    const std::set<std::string> defined = definedDynamicSymbols(ORVEL_DRIVER_PATH);
    // The sets are compared for equality, so a symbol that leaks out of the library fails the test
    // just as a missing export does.
    const std::vector<std::string> names = driverExportNames();
    EXPECT_EQ(defined, std::set<std::string>(names.begin(), names.end()));
}

TEST_F(OrvelDriverTest, BadParametersRefuseTheRegistration)
{
    OrvelSimulator sim(30, 1);
    OrvelTerminalConfig config;
    // The range of Language ends at 2. A bad parameter already stops the registration, which
    // answers -1 and hands the text over at once, as there is no handle yet to ask for the last
    // error.
    config.params = QStringLiteral("Language=3");
    QString error;
    EXPECT_EQ(driver.registerBytes(config.id, settingsStream(sim.port(), config), &error), -1);
    EXPECT_EQ(error, QStringLiteral("Chybně zadán parametr: \"Language\"!\rHodnota parametru terminálu je mimo povolený "
                                    "rozsah (0 - 2) !"));
}

TEST_F(OrvelDriverTest, ATerminalOfAnotherTypeThanConfiguredIsRefused)
{
    OrvelSimulator sim(10, 2);
    // The configuration keeps its default type, ORVEL_T, while the simulator is of type 2.
    // Registration does not talk to the terminal, so the difference comes out when communication
    // begins. That call answers 0 for failure, where success is -1.
    const int h = registerTerminal(sim);
    EXPECT_EQ(driver.beginCommunication(h, 1, u""), 0);
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Chybně nastaven typ terminálu!\rPři komunikaci zjištěn terminál typu: "
                                                  "ORVEL_RJ.\rV nastavení terminálu je nastaven typ: ORVEL_T !"));
}

// An attendance terminal with network settings, reset counters and two records.
void prepareTerminal(OrvelSimulator &sim)
{
    sim.setClock(EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0));
    // Ports are stored low byte first: 3A 30 is 0x303A, or 12346, and 3C 30 is 12348. The
    // addresses stay in reading order, so C0 A8 01 14 is 192.168.1.20.
    sim.setNetworkSettings(QByteArray::fromHex("C0A80114 3A30 FFFFFF00 C0A80101 C0A80105 3C30 001A2B3C4D5E"));
    sim.setResetCounters(1, 2, 3, 4);
    QByteArray function(19, '\0');
    // The settings test expects this byte to come back as 1E after the driver has written the
    // function data, so the write must carry over what the terminal reported.
    function[18] = 30; // the read-only version
    sim.setFunctionData(function);
    sim.addRecord(OrvelSimulator::record(QStringLiteral("0000000001"), 2024, 3, 4, 8, 0, 0, 1));
    sim.addRecord(OrvelSimulator::record(QStringLiteral("0000000002"), 2024, 3, 4, 16, 30, 0, 2));
}

TEST_F(OrvelDriverTest, SettingsGoIntoTheTerminalAndTheConnectionTestReadsThemBack)
{
    OrvelSimulator sim(30, 1);
    prepareTerminal(sim);
    OrvelTerminalConfig config;
    TextBuffer defaults(4096);
    driver.getDeafutParams(defaults.data());
    // The first line of a name counts: these come before the default text.
    config.params = QStringLiteral("Comm timeout=500\rDate time of time change=25.3.2012 2:00\r"
                                   "Conditional event message=Pozor\rUse conditional events=1\rConditional event mask=5\r")
        + defaults.text();
    const int h = registerTerminal(sim, config);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    ASSERT_TRUE(succeeded(h, driver.sendTerminalSetting(h, u"Vrátnice")));

    // These bytes return as numbers in the report below: 0x11 is cause2 17 and 0x14 is tidipscan
    // 20. The time change of 25.3. at 2:00 ends up in 59 03 02, where 0x59 is the day 25 (0x19)
    // with 0x40 added. The year 2012 is not sent.
    EXPECT_EQ(hexOf(sim.functionData()), "01 01 00 00 11 00 00 01 01 03 03 14 00 00 59 03 02 00 1E");
    // Most values take one byte, but the timeout and the two periodicities take two, low byte
    // first: C8 00 is 200, 05 00 is 5 and 02 00 is 2.
    EXPECT_EQ(hexOf(sim.configuration()), "01 00 00 00 00 01 00 00 00 00 0A 00 00 00 03 C8 00 09 05 00 02 00 02 05");
    // The stored texts start with the text number and the width, hence the offset of 2. The name
    // given to sendTerminalSetting becomes text 3, and the message from the parameters becomes
    // text 2.
    EXPECT_EQ(sim.texts().at(3).mid(2, 20), QByteArray("Vr\xE1tnice            "));
    EXPECT_EQ(sim.texts().at(2).mid(2, 40), QByteArray("Pozor") + QByteArray(35, ' '));
    EXPECT_EQ(hexOf(sim.conditionalEvents().left(6)), "01 05 28 01 00 01");

    TextBuffer report(4096);
    ASSERT_TRUE(succeeded(h, driver.testOfConnection(h, report.data())));
    const QString dashes(93, u'-');
    // The report is compared as a whole, so the order of sections, the tabs and the blank lines
    // all count. Lines end with a carriage return alone, and the empty last entry makes the text
    // close with a blank line.
    const QStringList expected = {
        QStringLiteral("Test spojení proběhl v pořádku."),
        QString(),
        QStringLiteral("Verze firmware: 30"),
        QStringLiteral("Druh produktu: 1   (ORVEL_T)"),
        QString(),
        QStringLiteral("Datum a čas: 5.3.2024 7:08:09"),
        QString(),
        QStringLiteral("Počet karet (se saldem): 0"),
        QString(),
        QStringLiteral("Počet záznamů historie: 2"),
        QString(),
        QStringLiteral("Síťové parametry terminálu:"),
        dashes,
        QStringLiteral("IP adresa: \t\t192.168.1.20"),
        QStringLiteral("UDP port: \t\t12346"),
        QStringLiteral("Maska: \t\t\t255.255.255.0"),
        QStringLiteral("Brána: \t\t\t192.168.1.1"),
        QStringLiteral("On-line server IP: \t\t192.168.1.5"),
        QStringLiteral("On-line server UDP port: \t12348"),
        QStringLiteral("MAC adresa: \t\t00-1A-2B-3C-4D-5E"),
        QString(),
        QStringLiteral("Datum čas přechodu času: 25.03 02:00"),
        QStringLiteral("Posun o +1 hodinu"),
        QString(),
        QStringLiteral("Hodnoty funkčních proměnných terminálu:"),
        dashes,
        QStringLiteral("language:\t\t1"),
        QStringLiteral("soundKey:\t1"),
        QStringLiteral("cause2:\t\t17"),
        QStringLiteral("allowing:\t\t1"),
        QStringLiteral("allowing2:\t\t1"),
        QStringLiteral("tiLock1:\t\t3"),
        QStringLiteral("tiLock2:\t\t3"),
        QStringLiteral("tidipscan:\t\t20"),
        QStringLiteral("dayCh:\t\t89"),
        QStringLiteral("monthCh:\t\t3"),
        QStringLiteral("hourCh:\t\t2"),
        QStringLiteral("checking:\t\t0"),
        QStringLiteral("version:\t\t30"),
        QString(),
        QStringLiteral("Hodnoty konfiguračních proměnných terminálu:"),
        dashes,
        QStringLiteral("selLockForBut:\t\t1"),
        QStringLiteral("recOpenByButton:\t\t0"),
        QStringLiteral("recCloseByButton:\t\t0"),
        QStringLiteral("recOpenBox:\t\t0"),
        QStringLiteral("recCloseBox:\t\t0"),
        QStringLiteral("selLockForCheckedDoor:\t1"),
        QStringLiteral("recOpenDoorViolent:\t0"),
        QStringLiteral("recCloseDoorViolent:\t0"),
        QStringLiteral("recOpenDoorByCard:\t0"),
        QStringLiteral("recCloseAfterCard:\t\t0"),
        QStringLiteral("maxTimeOfOpenningDoor:\t10"),
        QStringLiteral("recMaxAllowedOpenning:\t0"),
        QStringLiteral("recCloseAfterMaxTime:\t0"),
        QStringLiteral("useClient:\t\t\t0"),
        QStringLiteral("maxNotGoodAnswers:\t3"),
        QStringLiteral("timeout:\t\t\t200"),
        QStringLiteral("maxTimeForClient:\t\t9"),
        QStringLiteral("periodicityCLientIsCon:\t5"),
        QStringLiteral("periodicityCLientIsNotCon:\t2"),
        QStringLiteral("wayOfReturn:\t\t2"),
        QStringLiteral("numByCard:\t\t5"),
        QString(),
        QStringLiteral("Počty jednotlivých druhů resetů terminálu:"),
        dashes,
        QStringLiteral("Power fail reset:\t\t1"),
        QStringLiteral("External reset:\t\t2"),
        QStringLiteral("Watchdog reset:\t\t3"),
        QStringLiteral("Crystal fail reset:\t\t4"),
        QString(),
    };
    EXPECT_EQ(report.text(), expected.join(u'\r') + u'\r');

    TextBuffer text1(256), text2(256), text3(256);
    std::int32_t v1 = 0, v2 = 0, v3 = 0, v4 = 0, answer = 0;
    // Clearing the codes here limits the check for 0xBF below to what the information test itself
    // asks. The settings and the connection test have already sent many requests.
    sim.clearRequestCodes();
    ASSERT_TRUE(succeeded(h, driver.infoTest(h, text1.data(), text2.data(), text3.data(), &v1, &v2, &v3, &v4, &answer)));
    EXPECT_EQ(text1.text(), QStringLiteral("30"));
    EXPECT_EQ(text2.text(), QString());
    EXPECT_EQ(text3.text(), QStringLiteral("00-1A-2B-3C-4D-5E"));
    // The fourth value, 2, matches the two history records put in by prepareTerminal. The answer
    // of -1 says that the terminal is sound.
    EXPECT_EQ((std::vector<int>{v1, v2, v3, v4, answer}), (std::vector<int>{-1, 0, -1, 2, -1}));
    EXPECT_FALSE(sim.requestCodes().contains(0xBF)); // an attendance terminal has no readers to ask
    driver.endCommunication(h);
}

TEST_F(OrvelDriverTest, AFailedConnectionTestCarriesTheReportSoFar)
{
    OrvelSimulator sim(30, 1);
    prepareTerminal(sim);
    // The reset counters are refused: error 1 with the request's counter.
    sim.setResponder([](const QByteArray &request) -> std::optional<Datagrams> {
        if (static_cast<std::uint8_t>(request.at(1)) != 0xB9)
            return std::nullopt;
        const QByteArray refusal =
            OrvelSimulator::frame(62, 0x15, QByteArray(1, '\x01'), OrvelSimulator::counterOf(request));
        return Datagrams{{refusal}};
    });
    const int h = registerTerminal(sim);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 1, u"")));
    TextBuffer report(4096);
    EXPECT_EQ(driver.testOfConnection(h, report.data()), 0);
    const QString error = driver.lastError(h);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Chyba testu připojení terminálu!\r\rVerze firmware: 30\r"))) << error.toStdString();
    // The report breaks off after the last configuration value, numByCard, and the cause follows
    // it. The heading of the refused section must not appear, since nothing of that section was
    // read.
    EXPECT_TRUE(error.contains(QStringLiteral("numByCard:\t\t0\r\r\rChyba při příjmu počítadel jednotlivých druhů "
                                              "resetů! \rPřijato chybové hlášení terminálu!\rText hlášení: Hodnota je "
                                              "mimo rozsah paměti v terminálu.")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Počty jednotlivých druhů resetů")));
}

TEST_F(OrvelDriverTest, AControlUnitReportsItsReadersAndTables)
{
    OrvelSimulator sim(10, 2);
    QByteArray function(47, '\0');
    // These three bytes are table sizes in units of 8 KB, and the report works out how many whole
    // records fit: 2 gives 16 KB, and 16384 / 29 is 564; 3 gives 24576 / 26 = 945; 4 gives 32768 /
    // 11 = 2978.
    function[44] = 2;
    function[45] = 3;
    function[46] = 4;
    sim.setFunctionData(function);
    sim.setReaderStates(QByteArray::fromHex("0003FF"));
    OrvelTerminalConfig config;
    config.type = QStringLiteral("ORVEL_RJ");
    config.readerMask = 0x4; // reader 3
    const int h = registerTerminal(sim, config);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 1, u"")));
    TextBuffer report(4096);
    ASSERT_TRUE(succeeded(h, driver.testOfConnection(h, report.data())));
    const QString text = report.text();
    // Each piece has a carriage return on both sides, so it must match a whole line and not part
    // of a longer one. The list of readers is as long as the answer, three bytes here, which is
    // why a fourth reader must not appear.
    for (const char *line : {"\rDruh produktu: 2   (ORVEL_RJ)\r", "\rHodnoty funkčních proměnných řídící jednotky:\r",
                             "\rtimeopenr32:\t\t0\r", "\rmaxtimeofopeningdoor8:\t\t0\r", "\rreaderCount:\t\t\t0\r",
                             "\rtableNextTimeZones:\t\t2 (16 KB  ->  564 záznamů 29B)\r",
                             "\rtableOfCards:\t\t\t3 (24 KB  ->  945 záznamů 26B)\r",
                             "\revents:\t\t\t\t4 (32 KB  ->  2978 záznamů 11B)\r",
                             "\rHodnoty konfiguračních proměnných řídící jednotky:\r", "\rrecDoInitNetPar:\t\t0\r",
                             "\rmaxNotGoodAnswers:\t0\r", "\rPočty neúspěšných pokusů o komunikaci se čtečkama:\r",
                             "\r1. čtečka: 0\r2. čtečka: 3\r3. čtečka: -   <neaktivní>\r\r"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(text.contains(QStringLiteral("4. čtečka")));

    // Reader 3 is inactive (255): the information test says the unit is not sound.
    TextBuffer t1(256), t2(256), t3(256);
    std::int32_t v1, v2, v3, v4, answer = -1;
    ASSERT_TRUE(succeeded(h, driver.infoTest(h, t1.data(), t2.data(), t3.data(), &v1, &v2, &v3, &v4, &answer)));
    EXPECT_EQ(answer, 0);
    // Reader 3 is the one configured, so its byte decides: 3 failed attempts still count as sound,
    // 4 do not. An answer too short to include the reader is not sound either. Reader 2 keeps the
    // same value in all three cases and cannot explain the difference.
    for (const auto &[state, sound] : {std::pair{"000304", 0}, std::pair{"000303", -1}, std::pair{"0003", 0}}) {
        sim.setReaderStates(QByteArray::fromHex(state));
        ASSERT_TRUE(succeeded(h, driver.infoTest(h, t1.data(), t2.data(), t3.data(), &v1, &v2, &v3, &v4, &answer)));
        EXPECT_EQ(answer, sound) << state;
    }
    driver.endCommunication(h);
}

TEST_F(OrvelDriverTest, DateAndTimeAreTheComputersAtTheMomentOfSendingAndTheCardsStayInUse)
{
    OrvelSimulator sim(30, 1);
    // A clock far in the past ensures that a time close to now can only come from the write below.
    sim.setClock(EncodeDate(2001, 1, 1));
    const int h = registerTerminal(sim);
    // Two persons uploaded before.
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    ASSERT_TRUE(succeeded(h, driver.beginOfUserInfoSending(h, 0, 2)));
    for (const char16_t *key : {u"000000C001", u"000000C002"})
        ASSERT_TRUE(succeeded(h, driver.sendUserInfo(h, key, u"", u"Novák", u"Jan", u"", 1, 1, -1, u"", 0, u"",
                                                     nullptr, 0, 0)));
    ASSERT_TRUE(succeeded(h, driver.endOfUserInfoSending(h)));
    driver.endCommunication(h);
    ASSERT_EQ(sim.cardsInUse(), 2);

    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 32, u"")));
    // The date passed in, from 1999, must have no effect: the driver takes the computer's time
    // when it sends. The check below allows five seconds, written as a part of a day because times
    // are counted in days.
    ASSERT_TRUE(succeeded(h, driver.sendCurrentDateTime(h, EncodeDate(1999, 9, 9))));
    driver.endCommunication(h);
    EXPECT_NEAR(sim.clock(), Now(), 5.0 / 86400);
    // The clock write carries the count the terminal holds: both still get in.
    EXPECT_EQ(sim.cardCount(), 2);
    EXPECT_EQ(sim.cardsInUse(), 2);
}

TEST_F(OrvelDriverTest, PersonsWhoseCardsTheTerminalCannotHoldApartAreLeftOutAndNamed)
{
    OrvelSimulator sim(30, 1);
    const int h = registerTerminal(sim);
    // Names are given as "first last" and split at the blank, so both parts are needed. The last
    // person carries -1 as the end mark. An empty list makes just the opening and closing calls,
    // with a count of 0.
    const auto sendPersons = [&](const std::vector<std::pair<QString, QString>> &persons) {
        EXPECT_TRUE(succeeded(h, driver.beginOfUserInfoSending(h, 0, int(persons.size()))));
        for (size_t i = 0; i < persons.size(); ++i) {
            const QStringList name = persons[i].second.split(u' ');
            EXPECT_TRUE(succeeded(h, driver.sendUserInfo(h, u16(persons[i].first), u"", u16(name[1]), u16(name[0]),
                                                         u"", 1, 0, 0, u"0", 0, u"", nullptr, 0,
                                                         i + 1 == persons.size() ? -1 : 0)));
        }
        EXPECT_TRUE(succeeded(h, driver.endOfUserInfoSending(h)));
    };
    // The cards the terminal kept after the sending, -1 when it took the list.
    const auto keptList = [&] {
        // The -2 is a value the driver has no reason to give, so a count that was never filled in
        // shows up. The lambda gives the count only when the terminal kept its old list.
        std::int32_t kept = 0, held = -2;
        EXPECT_TRUE(succeeded(h, driver.userListKept(h, &kept, &held)));
        return kept ? held : -1;
    };
    // Persons left out do not fail any call of the sending. The driver collects them and reports
    // them when the communication ends, so this text is where the tests look for their names.
    const auto endCommunication = [&] { return driver.endCommunication(h) == -1 ? QString() : driver.lastError(h); };
    const auto upload = [&](const std::vector<std::pair<QString, QString>> &persons) {
        EXPECT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
        sendPersons(persons);
        // The rest of the upload goes out after the persons left out.
        EXPECT_TRUE(succeeded(h, driver.beginOfAccessPlansSending(h, 1)));
        // The check that plan 1 is in the terminal rests on this call: plan 0 is stored as number
        // 1, and it arrives although some persons were refused before it.
        EXPECT_TRUE(succeeded(h, driver.sendAccessPlan(h, 0, EncodeTime(6, 0, 0, 0), EncodeTime(18, 0, 0, 0), 0x1F, 0, -1)));
        EXPECT_TRUE(succeeded(h, driver.endOfAccessPlansSending(h)));
        EXPECT_EQ(keptList(), -1);
        return endCommunication();
    };
    const auto cardInUse = [&](int number) {
        return QString::fromLatin1(sim.cards().at(number).mid(2, 5).toHex().toUpper());
    };

    // The terminal takes a key's first 10 characters (a longer key is cut, as
    // sites rely on); a key without its own identifier there is left out, and
    // so is every person whose identifier another person's equals.
    EXPECT_EQ(upload({{QStringLiteral("0000000000"), QStringLiteral("Jana Malá")},
                      {QStringLiteral("GHIJKLMNOP"), QStringLiteral("Eva Divná")},
                      {QStringLiteral("000000C00377"), QStringLiteral("Karel Delší")},
                      {QStringLiteral("0000000000001234"), QStringLiteral("Petr Dlouhý")},
                      {QStringLiteral("12AB"), QStringLiteral("Jan Krátký")},
                      {QStringLiteral("000000c004"), QStringLiteral("Ema Malá")}}),
              QStringLiteral("Chyba při přenosu uživatelů do terminálu: T1.\r"
                             "Uživatel: Eva Divná (GHIJKLMNOP) má kód identifikačního média, který není šestnáctkové "
                             "číslo.\r"
                             "Uživatel: Jan Krátký (12AB) má příliš krátký kód identifikačního média.\r"
                             "Uživatelé: Jana Malá (0000000000), Petr Dlouhý (0000000000001234) mají v terminálu stejnou "
                             "kartu 0000000000.\r"
                             "Uvedení uživatelé nebyli do terminálu přeneseni."));
    ASSERT_EQ(sim.cardsInUse(), 2);
    EXPECT_EQ(cardInUse(0), QStringLiteral("000000C003"));
    EXPECT_EQ(cardInUse(1), QStringLiteral("000000C004"));
    EXPECT_EQ(sim.accessPlans().count(1), 1u);

    // Nobody the terminal could hold: it keeps its cards rather than lose them
    // all, and says how many it holds.
    const QString nobody = QStringLiteral("Chyba při přenosu uživatelů do terminálu: T1.\r"
                                          "Uživatel: Eva Divná (GHIJKLMNOP) má kód identifikačního média, který není "
                                          "šestnáctkové číslo.\rUvedení uživatelé nebyli do terminálu přeneseni.");
    EXPECT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    sendPersons({{QStringLiteral("GHIJKLMNOP"), QStringLiteral("Eva Divná")}});
    EXPECT_EQ(keptList(), 2);
    EXPECT_EQ(endCommunication(), nobody + QStringLiteral("\rTerminál si ponechal svůj dosavadní seznam karet (počet karet: 2)."));
    EXPECT_EQ(sim.cardsInUse(), 2);
    EXPECT_EQ(cardInUse(0), QStringLiteral("000000C003"));

    // Told to, the host sends an empty list next, which empties them.
    EXPECT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    sendPersons({{QStringLiteral("GHIJKLMNOP"), QStringLiteral("Eva Divná")}});
    // The empty list goes out within the same communication, after the refused one. The terminal
    // is emptied, yet Eva is still named at the end: the later sending changes the closing
    // sentence but does not wipe the list of persons left out.
    sendPersons({});
    EXPECT_EQ(keptList(), -1);
    EXPECT_EQ(endCommunication(), nobody + QStringLiteral("\rSeznam karet v terminálu byl vyprázdněn."));
    EXPECT_EQ(sim.cardsInUse(), 0);
    // An empty list kept is told as empty.
    EXPECT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    sendPersons({{QStringLiteral("GHIJKLMNOP"), QStringLiteral("Eva Divná")}});
    EXPECT_EQ(endCommunication(), nobody + QStringLiteral("\rSeznam karet v terminálu zůstal prázdný."));

    // A list the terminal holds whole goes well, and replaces the cards.
    EXPECT_EQ(upload({{QStringLiteral("000000C005"), QStringLiteral("Jan Nový")}}), QString());
    EXPECT_EQ(sim.cardsInUse(), 1);
    EXPECT_EQ(cardInUse(0), QStringLiteral("000000C005"));
}

TEST_F(OrvelDriverTest, OperationsOnlyWhereTheFirmwareHoldsThem)
{
    OrvelSimulator sim(30, 1);
    const int h = registerTerminal(sim);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    std::int32_t supported = 0;
    ASSERT_TRUE(succeeded(h, driver.operationsAreSupported(h, &supported)));
    EXPECT_EQ(supported, -1);
    ASSERT_TRUE(succeeded(h, driver.beginOfOperationsSending(h, 3)));
    // The simulator files a text under the operation code times ten plus the text number: 191 is
    // code 19, text 1, and 162 is code 16, text 2. Opening the sending already writes every text
    // once, so operations not sent later do not keep old names.
    auto texts = sim.operationTexts();
    EXPECT_EQ(texts.size(), 35u * 3); // codes 0 to 35 but 19, three texts each
    EXPECT_EQ(texts.count(191), 0u);
    EXPECT_EQ(texts.at(162).left(5), QByteArray("Saldo"));
    EXPECT_EQ(texts.at(11), QByteArray(20, '\0') + '\0');

    ASSERT_TRUE(succeeded(h, driver.sendOperation(h, u"5", u"Oběd", 3, -1)));
    // Code 19 is accepted without an error but not written: the lock masks checked below hold just
    // code 5.
    ASSERT_TRUE(succeeded(h, driver.sendOperation(h, u"19", u"Nic", 1, 0)));
    texts = sim.operationTexts();
    EXPECT_EQ(texts.at(52), QByteArray("Ob\xEC" "d                ") + '\0');
    EXPECT_EQ(texts.at(53), QByteArray("Ob\xEC" "d                ") + '\x01'); // the last flag on text 3 only
    EXPECT_EQ(sim.operationLockMasks(), (std::map<int, int>{{5, 0x50}}));
    // A code that is not a number is an error of the call, unlike a code the terminal cannot hold,
    // which is passed over in silence.
    EXPECT_EQ(driver.sendOperation(h, u"abc", u"x", 0, 0), 0);
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Chybný kód operace. Kód operace v terminálu musí být číslo.\r'abc' není platné celé číslo"));
    driver.endCommunication(h);

    // Firmware 1 holds texts of codes 0-15 and lock masks of 0-17: the rest is skipped, not failed.
    OrvelSimulator old(1, 1);
    const int o = registerTerminal(old);
    ASSERT_TRUE(succeeded(o, driver.beginCommunication(o, 2, u"")));
    ASSERT_TRUE(succeeded(o, driver.beginOfOperationsSending(o, 3)));
    EXPECT_EQ(old.operationTexts().size(), 15u * 3); // codes 1 to 15
    // Texts and lock masks end at different codes, so each is decided by itself: 15 gets both, 16
    // and 17 get just the mask, and 20 gets nothing. All four calls succeed. The text for 15 has
    // 13 bytes and no last flag, the form of this firmware.
    for (const char16_t *code : {u"15", u"16", u"17", u"20"})
        EXPECT_TRUE(succeeded(o, driver.sendOperation(o, code, u"Odchod", 1, 0)));
    EXPECT_EQ(old.operationTexts().count(161), 0u);
    EXPECT_EQ(old.operationTexts().at(151), QByteArray("Odchod       "));
    EXPECT_EQ(old.operationLockMasks(), (std::map<int, int>{{15, 0x40}, {16, 0x40}, {17, 0x40}}));
    driver.endCommunication(o);
}

TEST_F(OrvelDriverTest, DefaultOperationTimesGoAsOneList)
{
    OrvelSimulator sim(30, 1);
    const int h = registerTerminal(sim);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    ASSERT_TRUE(succeeded(h, driver.beginOfDefaultOperationTimesSending(h, 3)));
    ASSERT_TRUE(succeeded(h, driver.sendDefaultOperationTime(h, u"2", 0, EncodeTime(6, 0, 0, 0), 1, 0)));
    ASSERT_TRUE(succeeded(h, driver.sendDefaultOperationTime(h, u"1", EncodeTime(6, 0, 0, 0), EncodeTime(14, 5, 0, 0), 1, 0)));
    ASSERT_TRUE(succeeded(h, driver.sendDefaultOperationTime(h, u"2", EncodeTime(14, 5, 0, 0), 1, 1, -1)));
    // Nothing may reach the terminal before the closing call, because one request holds the whole
    // list with its count in front. Each entry has the start of the interval and the operation:
    // 14:05 with operation 2 is 0E 05 02. The end of the interval is not sent.
    EXPECT_TRUE(sim.defaultOperationTimes().isEmpty());
    ASSERT_TRUE(succeeded(h, driver.endOfDefaultOperationTimesSending(h)));
    EXPECT_EQ(hexOf(sim.defaultOperationTimes()), "03 00 00 02 06 00 01 0E 05 02");
    driver.endCommunication(h);
}

// The number becomes ten capital hex digits filled with zeros, so person 0 is 0000001000. Each
// person thus has a different key, already in the form in which the terminal's bytes are printed.
QString personKeyOf(int person) { return QStringLiteral("%1").arg(0x1000 + person, 10, 16, QChar(u'0')).toUpper(); }

QString plansOf(int person)
{
    QStringList plans;
    // Every fifth person gets 40 plans, more than a card's 12 slots, and the others get three. The
    // numbers run round within 0 to 19, the plans the upload test sends, and start at the person's
    // own number, so a card mixed up with its neighbour's shows.
    const int count = person % 5 == 0 ? 40 : 3;
    for (int i = 0; i < count; ++i)
        plans << QString::number((person + i) % 20);
    return plans.join(u';');
}

TEST_F(OrvelDriverTest, UploadOf500PersonsWithPlansAndRelayClosures)
{
    OrvelSimulator sim(30, 1);
    const int h = registerTerminal(sim);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    std::int32_t supported, only, saldo, templ, plans, addUsers;
    ASSERT_TRUE(succeeded(h, driver.userInformaitonsAreSupported(h, &supported, &only, &saldo, &templ, &plans, &addUsers)));
    EXPECT_EQ((std::vector<int>{supported, only, saldo, templ, plans, addUsers}),
              (std::vector<int>{-1, 0, -1, 0, -1, 0}));

    ASSERT_TRUE(succeeded(h, driver.beginOfUserInfoSending(h, 0, 500)));
    for (int p = 0; p < 500; ++p) {
        const QString key = personKeyOf(p), last = QStringLiteral("Novák%1").arg(p), plansText = plansOf(p);
        // Relay masks, the sign of the balance and the number of plans repeat with periods of 4, 2
        // and 5, so their combinations vary between neighbours. The balance is in days: 0.5 is
        // twelve hours of credit, -0.25 is six hours owed.
        ASSERT_TRUE(succeeded(h, driver.sendUserInfo(h, u16(key), u"", u16(last), u"Jan", u"", p % 4, 1, 0,
                                                     u16(plansText), p % 2 ? 0.5 : -0.25, u"", nullptr, 0,
                                                     p == 499 ? -1 : 0)));
    }
    ASSERT_TRUE(succeeded(h, driver.endOfUserInfoSending(h)));
    EXPECT_EQ(sim.cardCount(), 500);

    ASSERT_TRUE(succeeded(h, driver.beginOfAccessPlansSending(h, 20)));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(succeeded(h, driver.sendAccessPlan(h, i, EncodeTime(6, i, 0, 0), EncodeTime(18, 0, 0, 0), 0x1F, 0,
                                                       i == 19 ? -1 : 0)));
    ASSERT_TRUE(succeeded(h, driver.endOfAccessPlansSending(h)));

    ASSERT_TRUE(succeeded(h, driver.permanentRelayClosuresSupported(h, &supported)));
    EXPECT_EQ(supported, -1);
    ASSERT_TRUE(succeeded(h, driver.beginOfPermanentRelayClosureSending(h, 3)));
    const double from = EncodeTime(8, 0, 0, 0), to = EncodeTime(9, 30, 0, 0);
    // The number before the times is a mask of relays, not a relay number: 1 is relay 1, 2 is
    // relay 2 and 3 is both. The first two calls have equal times and days on different relays,
    // and the third differs in its days alone.
    ASSERT_TRUE(succeeded(h, driver.sendPermanentRelayClosure(h, 1, from, to, 0x1F, 0)));
    ASSERT_TRUE(succeeded(h, driver.sendPermanentRelayClosure(h, 2, from, to, 0x1F, 0)));
    ASSERT_TRUE(succeeded(h, driver.sendPermanentRelayClosure(h, 3, from, to, 0x60, -1)));
    ASSERT_TRUE(succeeded(h, driver.endOfPermanentRelayClosureSending(h)));
    ASSERT_TRUE(succeeded(h, driver.endCommunication(h)));

    const auto cards = sim.cards();
    ASSERT_EQ(cards.size(), 500u);
    quint16 year, month, day;
    // The card carries a date the caller never gives, so the month is checked against today's.
    DecodeDate(Date(), year, month, day);
    for (int p = 0; p < 500; ++p) {
        const QByteArray card = cards.at(p);
        SCOPED_TRACE(p);
        EXPECT_EQ(QString::fromLatin1(card.mid(2, 5).toHex().toUpper()), personKeyOf(p));
        // Offsets count from the data, two less than in the whole request. The low two relay bits
        // share this byte with the month, which is written as tens and units: November with mask 2
        // is 0x91.
        EXPECT_EQ(static_cast<std::uint8_t>(card.at(7)) >> 6, p % 4);                 // relay bits
        EXPECT_EQ(static_cast<std::uint8_t>(card.at(7)) & 0x3F, (month / 10) * 16 + month % 10);
        EXPECT_EQ(static_cast<std::uint8_t>(card.at(9)) >> 7, p % 2 ? 0 : 1);         // sign of the balance
        EXPECT_EQ(card.mid(15, 20), (QStringLiteral("Jan Novák%1").arg(p).toLatin1() + QByteArray(20, ' ')).left(20));
        EXPECT_EQ(static_cast<std::uint8_t>(card.at(14)), p % 5 == 0 ? 8 : 0);
        EXPECT_EQ(static_cast<std::uint8_t>(card.at(35)), (p % 20) + 1);             // the first plan slot
    }
    // 100 persons with 40 plans: two extra-plan records each, numbered from 0.
    const auto extras = sim.extraPlans();
    // A card holds 12 of the 40 plans. The other 28 need two records of 24 slots, 24 and 4, so 100
    // such persons make 200. After the record number, the identifier and four plans, the second
    // record is zero from byte 11 on.
    ASSERT_EQ(extras.size(), 200u);
    EXPECT_EQ(extras.at(0).mid(2, 5).toHex().toUpper(), personKeyOf(0).toLatin1());
    EXPECT_EQ(static_cast<std::uint8_t>(extras.at(0).at(7)), 13);  // the 13th plan of person 0, index 12
    EXPECT_EQ(static_cast<std::uint8_t>(extras.at(1).at(7)), 17);  // the 37th: index 36 % 20 = 16
    EXPECT_EQ(extras.at(1).mid(11), QByteArray(20, '\0'));         // 4 plans in the second record
    EXPECT_EQ(extras.at(199).mid(2, 5).toHex().toUpper(), personKeyOf(495).toLatin1());

    // Access plans 1 to 20; equal times and days on relays 1 and 2 make one plan (255), the third closure with
    // other days another (254), both listed for both relays.
    const auto plansSent = sim.accessPlans();
    // The three closures add two plans to the 20 access plans. Closure plans are numbered from 255
    // downwards while access plans go up from 1, which keeps the two apart. Days 0x60 are mirrored
    // to 06.
    ASSERT_EQ(plansSent.size(), 22u);
    EXPECT_EQ(hexOf(plansSent.at(1)), "01 F8 06 00 12 00");
    EXPECT_EQ(hexOf(plansSent.at(255)), "FF F8 08 00 09 1E");
    EXPECT_EQ(hexOf(plansSent.at(254)), "FE 06 08 00 09 1E");
    EXPECT_EQ(hexOf(sim.planLists().at(1)), "FF FE");
    EXPECT_EQ(hexOf(sim.planLists().at(2)), "FF FE");
}

TEST_F(OrvelDriverTest, ClosurePlansThatWouldMeetTheAccessPlansAreRefused)
{
    OrvelSimulator sim(30, 1);
    const int h = registerTerminal(sim);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    // The 250 plans take numbers 1 to 250 and leave five free. The six closures below differ in
    // their end time, so none can share a plan: 250 + 6 = 256 is one more than the terminal holds.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(succeeded(h, driver.sendAccessPlan(h, i, 0, 0.5, 1, 0, 0)));
    ASSERT_TRUE(succeeded(h, driver.beginOfPermanentRelayClosureSending(h, 6)));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(succeeded(h, driver.sendPermanentRelayClosure(h, 1, 0, EncodeTime(1, i, 0, 0), 1, 0)));
    // The count is known only when all closures are in, so the refusal comes from the closing
    // call. It comes before any write: the access plans stay at 250 and no relay has a list.
    EXPECT_EQ(driver.endOfPermanentRelayClosureSending(h), 0);
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Plány trvalého sepnutí relé se do terminálu nevejdou!\rPlánů sepnutí "
                                                  "relé: 6, přístupových plánů: 250; terminál pojme nejvýše 255 plánů "
                                                  "celkem."));
    EXPECT_EQ(sim.accessPlans().size(), 250u);
    EXPECT_TRUE(sim.planLists().empty());

    // Five fit: 251 to 255.
    ASSERT_TRUE(succeeded(h, driver.beginOfPermanentRelayClosureSending(h, 5)));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(succeeded(h, driver.sendPermanentRelayClosure(h, 1, 0, EncodeTime(1, i, 0, 0), 1, 0)));
    ASSERT_TRUE(succeeded(h, driver.endOfPermanentRelayClosureSending(h)));
    EXPECT_EQ(hexOf(sim.planLists().at(1)), "FF FE FD FC FB");
    driver.endCommunication(h);
}

TEST_F(OrvelDriverTest, AControlUnitGetsItsSettingsPersonsAndClosuresWithItsReaders)
{
    OrvelSimulator sim(10, 2);
    OrvelTerminalConfig config;
    config.type = QStringLiteral("ORVEL_RJ");
    config.readerMask = 0x1;
    config.relayMask = 0x1;
    // Each sub-terminal has a code, a mask of readers and a mask of relays. Reader 2 belongs to
    // both A and B, so it must get the relays of both: 2, 3 and 19. Reader 3 is B's alone, and
    // reader 1 is the unit's own.
    config.subs = {{QStringLiteral("A"), 0x2, 0x2}, {QStringLiteral("B"), 0x6, 0x40004}};
    config.params = QStringLiteral("Comm timeout=500\rRelay times=5;;7\rOpen door max times=9\rButton1 relay mask=3\r"
                                   "Event relay mapping=1;17;2;3\rRetry comm with reader delay=12\rTarnik id format=1");
    const int h = registerTerminal(sim, config);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    ASSERT_TRUE(succeeded(h, driver.sendTerminalSetting(h, u"RJ")));
    const QByteArray function = sim.functionData();
    // An empty entry takes no place in the relay times: 5;;7 goes out as 05 07, and the next byte
    // is 00.
    EXPECT_EQ(hexOf(function.left(3)), "05 07 00");
    EXPECT_EQ(hexOf(function.mid(32, 4)), "80 00 00 09");
    EXPECT_EQ(static_cast<std::uint8_t>(sim.configuration().at(32)), 4); // numByCard in the Tarnik form
    // All 16 readers are written, including those without a terminal, which get zeros, so nothing
    // stays open from an earlier setting.
    const auto readers = sim.readerRelayMasks();
    ASSERT_EQ(readers.size(), 16u);
    EXPECT_EQ(hexOf(readers.at(1)), "40 00 00 00 00 00 00 00");            // the unit's relay 1
    EXPECT_EQ(hexOf(readers.at(2)), "14 00 00 00 04 00 00 00");            // A's relay 2, B's relays 3 and 19
    EXPECT_EQ(hexOf(readers.at(3)), "04 00 00 00 04 00 00 00");            // B alone
    EXPECT_EQ(hexOf(readers.at(4)), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(hexOf(sim.buttonRelayMasks().at(1).left(3)), "01 01 00");
    EXPECT_EQ(sim.eventRelays(), (QList<QByteArray>{QByteArray::fromHex("01110203")}));
    // One byte for each of the 16 readers says whether it is in use, here 1 to 3 from the three
    // reader masks together. The last byte is the retry delay from the parameters, 12.
    EXPECT_EQ(hexOf(sim.activeReaders()), "01 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 0C");

    std::int32_t supported, only, saldo, templ, plans, addUsers;
    ASSERT_TRUE(succeeded(h, driver.userInformaitonsAreSupported(h, &supported, &only, &saldo, &templ, &plans, &addUsers)));
    EXPECT_EQ((std::vector<int>{supported, only, saldo, templ, plans, addUsers}),
              (std::vector<int>{-1, 0, 0, 0, -1, -1}));
    ASSERT_TRUE(succeeded(h, driver.beginOfUserInfoSending(h, 0, 1)));
    // The key has eight digits, fewer than the ten an identifier fills. With the Tarnik form set
    // in the parameters it is not refused but filled from the left, and 12345678 becomes 00 12 34
    // 56 78.
    ASSERT_TRUE(succeeded(h, driver.sendUserInfo(h, u"12345678", u"", u"Nový", u"Petr", u"", 0x3, 0x1, 0, u"4;5", 0,
                                                 u"", nullptr, 0, -1)));
    ASSERT_TRUE(succeeded(h, driver.endOfUserInfoSending(h)));
    EXPECT_EQ(hexOf(sim.cards().at(0)), "00 00 00 12 34 56 78 C0 00 00 00 80 00 00 00 00 05 06 00 00 00 00 00 00 00 00 00 00");

    ASSERT_TRUE(succeeded(h, driver.sendAccessPlan(h, 0, EncodeTime(6, 0, 0, 0), EncodeTime(7, 0, 0, 0), 1, 0x3, -1)));
    EXPECT_EQ(hexOf(sim.accessPlans().at(1)), "01 80 06 00 07 00 C0 00");
    ASSERT_TRUE(succeeded(h, driver.beginOfPermanentRelayClosureSending(h, 1)));
    // The mask names relays 1 and 32, the two ends of the range. Lists for all 32 relays are
    // written in the fixed form of 48 slots, and those without a closure are all zeros. The
    // closure plan itself names no readers, so its last two bytes are 00.
    ASSERT_TRUE(succeeded(h, driver.sendPermanentRelayClosure(h, 0x80000001, 0, EncodeTime(1, 0, 0, 0), 1, -1)));
    ASSERT_TRUE(succeeded(h, driver.endOfPermanentRelayClosureSending(h)));
    EXPECT_EQ(hexOf(sim.accessPlans().at(255)), "FF 80 00 00 01 00 00 00");
    const auto lists = sim.planLists();
    ASSERT_EQ(lists.size(), 32u);
    EXPECT_EQ(lists.at(1), QByteArray(1, '\xFF') + QByteArray(47, '\0'));
    EXPECT_EQ(lists.at(2), QByteArray(48, '\0'));
    EXPECT_EQ(lists.at(32), QByteArray(1, '\xFF') + QByteArray(47, '\0'));
    driver.endCommunication(h);
}

TEST_F(OrvelDriverTest, AControlledTerminalGetsNothingOfItsOwn)
{
    OrvelSimulator sim(10, 2);
    OrvelTerminalConfig config;
    config.type = QStringLiteral("ORVEL_RJ");
    // With a ctCode the terminal is run by another unit. The driver then reports history, persons
    // and closures as unsupported, and the calls that would write to it succeed without sending.
    config.ctCode = QStringLiteral("RJ1");
    const int h = registerTerminal(sim, config);
    std::int32_t supported = -1, only, saldo, templ, plans, addUsers;
    ASSERT_TRUE(succeeded(h, driver.historyReceivingSupported(h, &supported)));
    EXPECT_EQ(supported, 0);
    ASSERT_TRUE(succeeded(h, driver.userInformaitonsAreSupported(h, &supported, &only, &saldo, &templ, &plans, &addUsers)));
    EXPECT_EQ(supported, 0);
    ASSERT_TRUE(succeeded(h, driver.permanentRelayClosuresSupported(h, &supported)));
    EXPECT_EQ(supported, 0);
    ASSERT_TRUE(succeeded(h, driver.beginCommunication(h, 2, u"")));
    // The codes are cleared after the communication has begun, so that requests made while opening
    // do not count against the two calls below.
    sim.clearRequestCodes();
    ASSERT_TRUE(succeeded(h, driver.sendCurrentDateTime(h, 0)));
    ASSERT_TRUE(succeeded(h, driver.sendTerminalSetting(h, u"x")));
    EXPECT_TRUE(sim.requestCodes().isEmpty());
    driver.endCommunication(h);
}

TEST_F(OrvelDriverTest, AHistoryOf10000RecordsIsReadWholeAndInOrder)
{
    OrvelSimulator sim(30, 1);
    const TDateTime start = EncodeDate(2024, 1, 1) + EncodeTime(6, 0, 0, 0);
    std::vector<DeliveredRecord> expected;
    for (int i = 0; i < 10000; ++i) {
        quint16 y, mo, d, hh, mm, ss, ms;
        // Steps of 37 seconds spread the records over more than four days, so dates change along
        // the way. The expected time is put together again from whole seconds, as the terminal
        // stores them; t itself could differ by a rounding remainder.
        const TDateTime t = start + i * (37.0 / 86400);
        DecodeDate(t, y, mo, d);
        DecodeTime(t, hh, mm, ss, ms);
        sim.addRecord(OrvelSimulator::record(personKeyOf(i), y, mo, d, hh, mm, ss, i % 100));
        // The codes stay below 100, where an attendance terminal's operations are delivered
        // unchanged, so the expected code is the stored one.
        const int code = i % 100;
        expected.push_back({QStringLiteral("T1"), personKeyOf(i), QString::number(code), EncodeDate(y, mo, d) + EncodeTime(hh, mm, ss, 0)});
    }
    const int h = registerTerminal(sim);
    const HistoryRead read = readHistory(h);
    EXPECT_TRUE(read.errors.isEmpty()) << read.errors.join(u'|').toStdString();
    EXPECT_EQ(read.announced, 10000);
    ASSERT_EQ(read.records.size(), expected.size());
    // The assertion stops at the first wrong record, since one lost record would shift all those
    // after it. The empty history at the end shows that reading also removes the records from the
    // terminal.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(read.records[i], expected[i]) << i;
    EXPECT_EQ(sim.historyCount(), 0);
}

// A stop asked for while a request is tried again on a line gone silent ends
// the request at the attempt under way, not after every attempt the
// parameters allow; the record asked for fails and the read cannot go on.
TEST_F(OrvelDriverTest, AStopGivesUpARequestTriedAgainOnASilentLine)
{
    OrvelSimulator sim(30, 1);
    for (int i = 0; i < 3; ++i)
        sim.addRecord(OrvelSimulator::record(personKeyOf(i), 2024, 1, 1, 7, i, 0, 1));
    OrvelTerminalConfig config;
    // With 100 attempts at this timeout an ignored stop would run through them all, and the count
    // of unanswered requests would pass the limit below by far.
    config.params = QStringLiteral("Comm timeout=200\rComm attempts=100");
    const int h = registerTerminal(sim, config);
    ASSERT_EQ(beginHistory(h), 3);
    ASSERT_EQ(receiveRecord(h).answer, -1);
    std::atomic<int> unanswered = 0;
    sim.setResponder([&](const QByteArray &) -> std::optional<Datagrams> {
        ++unanswered;
        // An empty list of datagrams means silence. Returning nullopt instead would let the
        // simulator answer as usual.
        return Datagrams{};
    });
    std::atomic<int> atStop = -1;
    std::thread stopper([&] {
        // Two unanswered requests show that the first attempt has run out and the request is being
        // tried again, which is the state under test. The loop is bounded, so a driver that never
        // repeats a request cannot hang the test.
        for (int i = 0; i < 60000 && unanswered.load() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        atStop = unanswered.load();
        driver.requestStop(h);
    });
    const RecordCall failed = receiveRecord(h);
    // The join comes first because atStop is set by that thread. It is read just before the stop
    // is asked for, so attempts may still begin in between; the limit allows two.
    stopper.join();
    EXPECT_EQ(failed.answer, 0);
    EXPECT_EQ(failed.canContinue, 0);
    EXPECT_LE(unanswered.load(), atStop.load() + 2) << "attempts after the stop";
    driver.endCommunication(h);
}

TEST_F(OrvelDriverTest, RecordsGetTheSystemsOperationCodesAndTerminals)
{
    // Attendance terminal: codes 100 to 109 map, others stay.
    OrvelSimulator terminal(30, 1);
    for (int code : {100, 101, 102, 103, 104, 109, 110, 5})
        terminal.addRecord(OrvelSimulator::record(QStringLiteral("0012345678"), 2024, 1, 1, 8, 0, 0, code));
    OrvelTerminalConfig tarnik;
    tarnik.params = QStringLiteral("Comm timeout=500\rTarnik id format=1");
    const HistoryRead t = readHistory(registerTerminal(terminal, tarnik));
    QStringList codes;
    for (const DeliveredRecord &r : t.records)
        codes << r.operation;
    // The second code shows the mapping depends on the kind of terminal: here 101 becomes 914,
    // while the control unit below delivers it as 913. Codes outside the mapped range, 110 and 5,
    // pass through.
    EXPECT_EQ(codes.join(u','), QStringLiteral("913,914,919,920,901,906,110,5"));
    // In the Tarnik form the two leading zeros of 0012345678 are dropped and the rest is filled
    // with zeros on the right to 16 digits.
    EXPECT_EQ(t.records.front().key, QStringLiteral("1234567800000000"));

    // Control unit: readers 1-16 and relays 17-24 belong to the unit or a sub-terminal.
    OrvelSimulator unit(10, 2);
    // One operation can come from different terminals: 21 and 23 are both 901, but 21 belongs to
    // the unit and 23 to B. Codes 29 and 200 have no mapping, so they keep their number and stay
    // with the unit.
    struct Case {
        int code;
        const char *operation, *terminal;
    } cases[] = {{1, "1", "RJ"},     {3, "3", "B"},      {23, "901", "B"},  {21, "901", "RJ"}, {58, "904", "RJ"},
                 {81, "905", "RJ"},  {67, "907", "RJ"},  {141, "909", "RJ"}, {188, "911", "RJ"}, {101, "913", "RJ"},
                 {102, "923", "RJ"}, {111, "914", "RJ"}, {112, "924", "RJ"}, {122, "915", "A"},  {178, "918", "RJ"},
                 {103, "921", "RJ"}, {253, "922", "RJ"}, {29, "29", "RJ"},  {200, "200", "RJ"}};
    for (const Case &c : cases)
        unit.addRecord(OrvelSimulator::record(QStringLiteral("0000000001"), 2024, 1, 1, 8, 0, 0, c.code));
    OrvelTerminalConfig config;
    config.id = QStringLiteral("RJ");
    config.type = QStringLiteral("ORVEL_RJ");
    config.readerMask = 0x1;
    config.relayMask = 0x10000;                                             // relay 17
    config.subs = {{QStringLiteral("A"), 0x2, 0x20002}, {QStringLiteral("B"), 0x4, 0x40004}}; // relays 18 and 19
    const HistoryRead u = readHistory(registerTerminal(unit, config));
    // The sizes must match before the loop, which uses the same index for the records read and the
    // cases.
    ASSERT_EQ(u.records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(u.records[i].operation, QString::fromLatin1(cases[i].operation)) << cases[i].code;
        EXPECT_EQ(u.records[i].terminal, QString::fromLatin1(cases[i].terminal)) << cases[i].code;
    }
}

} // namespace
