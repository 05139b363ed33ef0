// The driver interface as the program sees it: the test driver opened with
// dlopen, every export bound by name.

#include "DriverLibrary.h"

#include "TGConfigurationContainer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <random>
#include <set>
#include <thread>

namespace {

// The pointer leads into the string's own storage, so a temporary may be passed only inside the
// call that uses it, as the "ECHO:" text is below.
const char16_t *u16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

// Builds the stream that registration reads. Params is left out when empty, so the default call
// describes a terminal without that field, not one with an empty text.
QByteArray settingsStream(const QString &id, const QString &params = {})
{
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), id, true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Terminál ") + id, true);
    if (!params.isEmpty())
        c.setString(QStringLiteral("Params"), params, true);
    return c.saveToByteArray();
}

// Runs the container reader in the test's own process on the same bytes and gives its message, or
// an empty text when the bytes load. The damaged stream test compares the driver's error with it,
// so the reader's texts need not be written out there.
QString readerFailure(const QByteArray &bytes)
{
    try {
        TGConfigurationContainer c;
        c.loadFromBytes(bytes.constData(), bytes.size());
    } catch (const TGException &e) {
        return e.message();
    }
    return {};
}

bool isLoaded(const char *path)
{
    // RTLD_NOLOAD gives a handle only when the library is in memory already. That handle counts as
    // a reference, so it is closed at once; otherwise the probe itself would keep the library
    // loaded.
    void *handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// Gtest makes a new fixture object for each test, so the driver is opened before the body and
// closed after it. The terminals of one test are gone before the next starts, which is why tests
// can expect their first handle to be 1.
class DriverExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test calls through an
        // export that was not bound.
        ASSERT_TRUE(driver.isOpen()) << dlerror();
        ASSERT_TRUE(driver.missing().empty());
    }

    int registerTerminal(const QString &id, const QString &params = {})
    {
        QString error;
        const int handle = driver.registerBytes(id, settingsStream(id, params), &error);
        // EXPECT is used because ASSERT needs a function that returns void. After a failed
        // registration the test therefore goes on with -1 as its handle.
        EXPECT_GT(handle, 0) << error.toStdString();
        return handle;
    }

    DriverLibrary driver{TEST_DRIVER_PATH};
};

TEST(DriverLibraryBinding, AllExportsResolveAndTheVersionIs14)
{
    DriverLibrary driver(TEST_DRIVER_PATH);
    ASSERT_TRUE(driver.isOpen()) << dlerror();
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(driver.missing().empty()) << driver.missing().front();
    EXPECT_EQ(driver.terminalInterfaceVersion(), 14);
}

// The sets are compared for equality, so both a listed export that is absent and an extra symbol
// that became visible fail the test. When nm cannot run the set is empty, which fails as well.
TEST(DriverLibraryBinding, TheDynamicSymbolTablesShowOnlyTheExports)
{
    const std::vector<std::string> names = driverExportNames();
    EXPECT_EQ(definedDynamicSymbols(TEST_DRIVER_PATH), std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(definedDynamicSymbols(TEST_EDITOR_PATH), std::set<std::string>{"editParams"});
}

// Freeing 2 does not bring it back: D gets 4, not 2. The failed E takes no number, so F gets 5.
// The count starts from 1 again for G only after the remaining four are freed.
TEST_F(DriverExports, HandlesAreNumberedInOrderAndReusedOnlyWhenTheTableIsEmpty)
{
    EXPECT_EQ(registerTerminal("A"), 1);
    EXPECT_EQ(registerTerminal("B"), 2);
    EXPECT_EQ(registerTerminal("C"), 3);
    EXPECT_EQ(driver.unRegisterTerminal(2), -1);
    EXPECT_EQ(registerTerminal("D"), 4);

    // A failing construction uses up no handle.
    QString error;
    EXPECT_EQ(driver.registerBytes("E", settingsStream("E", "Timeout=0"), &error), -1);
    EXPECT_EQ(registerTerminal("F"), 5);

    // A handle never issued is ignored and answers -1.
    EXPECT_EQ(driver.unRegisterTerminal(77), -1);
    // The order is mixed and does not end with the highest handle, so the restart at 1 can come
    // only from the table being empty.
    for (int handle : {5, 1, 4, 3})
        EXPECT_EQ(driver.unRegisterTerminal(handle), -1);
    EXPECT_EQ(registerTerminal("G"), 1);
}

TEST_F(DriverExports, AFailingConstructionReportsTheParameterReadersText)
{
    QString error;
    EXPECT_EQ(driver.registerBytes("T", settingsStream("T", "Timeout=0"), &error), -1);
    // The text has two parts joined by "\r": which parameter was wrong, then the reason. Timeout=0
    // lies just below the lower limit of 1.
    EXPECT_EQ(error, QStringLiteral("Chybně zadán parametr: \"Timeout\"!\r"
                                    "Hodnota parametru terminálu je mimo povolený rozsah (1 - 60000) !"));

    // Without Name the failure comes from reading the settings and not from the parameter text, so
    // it carries another heading. Only that heading is compared.
    TGConfigurationContainer noName;
    noName.setString(QStringLiteral("ID"), QStringLiteral("T"), true);
    EXPECT_EQ(driver.registerBytes("T", noName.saveToByteArray(), &error), -1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!\r")))
        << error.toStdString();
}

// These exports take no handle, so they must answer although no terminal was registered.
TEST_F(DriverExports, ClassLevelDefaults)
{
    TextBuffer list(2048);
    driver.getSupportedTypeCodeList(list.data());
    EXPECT_EQ(list.text(), QString());

    driver.getSupportedCommTypes(u"T1", list.data());
    EXPECT_EQ(list.text(), QStringLiteral("0"));

    // The same buffer serves every round. Type 4 follows type 3, which left "2;3;4" in it, so the
    // empty answer passes only if the driver really writes an empty text.
    const std::pair<int, const char *> commParams[] = {{0, ""}, {1, "0;1"}, {2, "2;3;4"}, {3, "2;3;4"}, {4, ""}};
    for (const auto &[commType, expected] : commParams) {
        driver.getSupportedCommParams(u"T1", commType, list.data());
        EXPECT_EQ(list.text(), QString::fromLatin1(expected)) << commType;
    }

    TextBuffer params(4096);
    driver.getDeafutParams(params.data());
    EXPECT_EQ(params.text(), QString());
}

TEST_F(DriverExports, TerminalDefaults)
{
    // Across the interface -1 stands for success or true and 0 for failure or false. Output
    // variables start at 7, which is neither, so an expected 0 or -1 shows that the driver wrote
    // it.
    const int h = registerTerminal("T");
    EXPECT_EQ(driver.lastError(h), QString());

    TextBuffer text(4096);
    EXPECT_EQ(driver.testOfConnection(h, text.data()), -1);
    EXPECT_EQ(text.text(), QStringLiteral("Terminál nepodporuje test spojení!"));

    TextBuffer t1(256), t2(256), t3(256);
    std::int32_t v[4] = {7, 7, 7, 7}, result = 7;
    EXPECT_EQ(driver.infoTest(h, t1.data(), t2.data(), t3.data(), &v[0], &v[1], &v[2], &v[3], &result), -1);
    EXPECT_EQ(t1.text() + t2.text() + t3.text(), QString());
    // The OR of the values is 0 only when each of them is 0. The same shortcut checks the flags of
    // the questions below.
    EXPECT_EQ(v[0] | v[1] | v[2] | v[3], 0);
    EXPECT_EQ(result, -1);

    TextBuffer key(256);
    // A terminal without KeyID or KeyIDs in its parameters cannot read a card, so the call fails
    // and its reason is kept for lastError.
    EXPECT_EQ(driver.readCurrentKeyID(h, 1000, 0, key.data()), 0);
    EXPECT_EQ(driver.lastError(h),
              QStringLiteral("Funkce čtení čísla naposledy načteného ID média není terminálem podporována!"));
    // The buffer still holds its 256 fill characters: on failure not even an empty text is
    // written, so a caller must look at the answer before the buffer.
    EXPECT_EQ(key.text(), QString(256, u'#')) << "written although the operation failed";

    std::int32_t templateSize = 0;
    char templ[16];
    EXPECT_EQ(driver.readCurrentTemplate(h, templ, &templateSize), 0);
    EXPECT_EQ(driver.lastError(h),
              QStringLiteral("Funkce čtení aktuální biometrické šablony není terminálem podporována!"));

    // Every question answers false, with all its flags false.
    using Question = std::int32_t (*)(std::int32_t, std::int32_t *);
    // These five share one signature, with a single output, so one loop over function pointers
    // covers them.
    for (Question question : {driver.operationsAreSupported, driver.defaultOperationTimesAreSupported,
                              driver.permanentRelayClosuresSupported, driver.LOGMessagesSupported,
                              driver.historyReceivingSupported}) {
        std::int32_t supported = 7;
        EXPECT_EQ(question(h, &supported), -1);
        EXPECT_EQ(supported, 0);
    }
    for (auto question : {driver.userInformaitonsAreSupported, driver.unlockRestrictionInformaitonsAreSupported}) {
        // Six outputs: the answer itself and the five options for the person list.
        std::int32_t f[6] = {7, 7, 7, 7, 7, 7};
        EXPECT_EQ(question(h, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]), -1);
        EXPECT_EQ(f[0] | f[1] | f[2] | f[3] | f[4] | f[5], 0);
    }
    for (auto question : {driver.saldoIsSupported, driver.templatesAreSupported}) {
        // One output fewer than above, because the question about saldo has no saldoRequired flag
        // and the one about templates no templateRequired flag.
        std::int32_t f[5] = {7, 7, 7, 7, 7};
        EXPECT_EQ(question(h, &f[0], &f[1], &f[2], &f[3], &f[4]), -1);
        EXPECT_EQ(f[0] | f[1] | f[2] | f[3] | f[4], 0);
    }

    // Uploads do nothing and complete.
    EXPECT_EQ(driver.beginCommunication(h, 2, u"Provider=SQLite"), -1);
    EXPECT_EQ(driver.sendCurrentDateTime(h, 45000.5), -1);
    EXPECT_EQ(driver.sendTerminalSetting(h, u"Vrátnice"), -1);
    EXPECT_EQ(driver.beginOfOperationsSending(h, 1), -1);
    EXPECT_EQ(driver.sendOperation(h, u"1", u"Příchod", 0, -1), -1);
    EXPECT_EQ(driver.endOfOperationsSending(h), -1);
    EXPECT_EQ(driver.beginOfDefaultOperationTimesSending(h, 1), -1);
    EXPECT_EQ(driver.sendDefaultOperationTime(h, u"1", 0.25, 0.5, 1, -1), -1);
    EXPECT_EQ(driver.endOfDefaultOperationTimesSending(h), -1);
    EXPECT_EQ(driver.beginOfUserInfoSending(h, 0, 1), -1);
    EXPECT_EQ(driver.sendUserInfo(h, u"K", u"P", u"L", u"F", u"1234", 1, 0, 0, u"", 0.0, u"", nullptr, 0, -1), -1);
    EXPECT_EQ(driver.endOfUserInfoSending(h), -1);
    EXPECT_EQ(driver.beginOfAccessPlansSending(h, 1), -1);
    EXPECT_EQ(driver.sendAccessPlan(h, 1, 0.25, 0.75, 127, 1, -1), -1);
    EXPECT_EQ(driver.endOfAccessPlansSending(h), -1);
    EXPECT_EQ(driver.beginOfPermanentRelayClosureSending(h, 1), -1);
    EXPECT_EQ(driver.sendPermanentRelayClosure(h, 1, 0.25, 0.75, 127, -1), -1);
    EXPECT_EQ(driver.endOfPermanentRelayClosureSending(h), -1);

    // Receiving: nothing to come, and the first call is the last.
    std::int32_t count = 7, threaded = 7, last = 0;
    // Both outputs are set to 7 beforehand and last to 0, so the zero count, the unthreaded answer
    // and the final -1 must all come from the driver.
    EXPECT_EQ(driver.beginLOGMessagesReceiving(h, &count, &threaded), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(threaded, 0);
    TextBuffer id(256), description(256), category(256), comment(4096);
    EXPECT_EQ(driver.receiveLOGMessage(h, id.data(), description.data(), category.data(), comment.data(), &last),
              -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(id.text() + description.text() + category.text() + comment.text(), QString());
    EXPECT_EQ(driver.endLOGMessagesReceiving(h), -1);

    count = threaded = 7;
    last = 0;
    EXPECT_EQ(driver.beginHistoryReceiving(h, &count, &threaded), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(threaded, 0);
    double timeStamp = 123.0;
    std::int32_t canContinue = 7;
    EXPECT_EQ(driver.receiveOfHistoryRecord(h, id.data(), description.data(), category.data(), &timeStamp,
                                            &canContinue, &last),
              -1);
    EXPECT_EQ(last, -1);
    // With no record to deliver the time stamp is left alone, so the caller's 123.0 stays. A host
    // has to rely on the count and not on the time to learn that nothing came.
    EXPECT_EQ(timeStamp, 123.0);
    EXPECT_EQ(driver.endHistoryReceiving(h), -1);
    EXPECT_EQ(driver.endCommunication(h), -1);

    // The failures above stay the last error until another replaces it.
    EXPECT_EQ(driver.lastError(h),
              QStringLiteral("Funkce čtení aktuální biometrické šablony není terminálem podporována!"));
}

// With ConnectionTest=JOURNAL the connection test answers the calls made so far, one per line. The
// arguments thus travel through the exports into the terminal and come back as text, where a
// swapped or lost one shows.
TEST_F(DriverExports, ArgumentsReachTheOperationInOrder)
{
    const int h = registerTerminal("T", "ConnectionTest=JOURNAL");
    driver.beginCommunication(h, 5, u"Provider=SQLite;Data Source=/tmp/data.db");
    driver.sendOperation(h, u"07", u"Oběd", 3, -1);
    driver.sendDefaultOperationTime(h, u"07", 0.5, 0.75, 6, 0);
    const unsigned char templ[] = {0x01, 0xAB};
    // fullAccess goes in as -1 and last as 1, and both appear as 1 in the journal, so either value
    // counts as true. The two template bytes 0x01 and 0xAB appear as "01ab", which shows that the
    // size given bounds them.
    driver.sendUserInfo(h, u"K1", u"P1", u"Nováková", u"Jana", u"0000", 5, 2, -1, u"1;2", 12.5, u"X", templ, 2, 1);
    driver.sendAccessPlan(h, 3, 0.25, 0.5, 31, 4, 0);
    driver.sendPermanentRelayClosure(h, 2, 0.25, 0.5, 96, -1);
    // This terminal has no card to read, so the call fails and writes no text to the null buffer.
    // Its journal line appears all the same, since a call is recorded before it is known to fail.
    driver.readCurrentKeyID(h, 2500, -1, nullptr);
    driver.endCommunication(h);
    TextBuffer journal(4096);
    ASSERT_EQ(driver.testOfConnection(h, journal.data()), -1);
    // endCommunication is called with the handle alone, yet its line holds 5 and the connection
    // string: the library keeps them from beginCommunication. The last line is the connection
    // test's own call.
    EXPECT_EQ(journal.text(), QStringLiteral("beginCommunication(5|Provider=SQLite;Data Source=/tmp/data.db)\n"
                                             "sendOperation(07|Oběd|3|1)\n"
                                             "sendDefaultOperationTime(07|0.5|0.75|6|0)\n"
                                             "sendUserInfo(K1|P1|Nováková|Jana|0000|5|2|1|1;2|12.5|X|01ab|1)\n"
                                             "sendAccessPlan(3|0.25|0.5|31|4|0)\n"
                                             "sendPermanentRelayClosure(2|0.25|0.5|96|1)\n"
                                             "readCurrentKeyID(2500|1)\n"
                                             "endCommunication(5|Provider=SQLite;Data Source=/tmp/data.db)\n"
                                             "testOfConnection()"));
    // endCommunication cleared the communication.
    driver.endCommunication(h);
    // Nothing was begun since the last end, so the second end is recorded with reason 0 and an
    // empty connection string.
    driver.testOfConnection(h, journal.data());
    EXPECT_TRUE(journal.text().contains(QStringLiteral("endCommunication(0|)")));
}

// The buffer size counts characters without the closing zero, as TextBuffer does, so a text
// exactly as long as the buffer still fits whole.
struct TextCase {
    int buffer;
    int length;
};

TEST_F(DriverExports, TextsAreCutToTheirBufferAndAlwaysTerminated)
{
    // The lengths lie on both sides of the limit. For 2048, a text of 2048 arrives whole with its
    // zero at index 2048, and one of 2049 loses its last character.
    const TextCase cases[] = {{2048, 0}, {2048, 2047}, {2048, 2048}, {2048, 2049}, {2048, 5000},
                              {4096, 4096}, {4096, 4097}, {256, 256}, {256, 257}};
    for (const TextCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.buffer << ", text " << c.length);
        QString text;
        // The letters run from a to z in turn, so a text taken from a wrong offset or with a piece
        // missing differs from the expected one, which a single repeated letter would hide.
        for (int i = 0; i < c.length; ++i)
            text += QChar(u'a' + i % 26);
        TextBuffer buffer(c.buffer);
        // The buffer size selects the export under test: 2048 the list of communication types, 256
        // the key identifier and 4096 the connection test. The first takes its text as an
        // argument, the other two from the terminal's parameters.
        if (c.buffer == 2048) {
            driver.getSupportedCommTypes(u16(QStringLiteral("ECHO:") + text), buffer.data());
        } else {
            const QString key = c.buffer == 256 ? QStringLiteral("KeyID") : QStringLiteral("ConnectionTest");
            const int h = registerTerminal("T", key + u'=' + text);
            const std::int32_t answer = c.buffer == 256 ? driver.readCurrentKeyID(h, 0, 0, buffer.data())
                                                        : driver.testOfConnection(h, buffer.data());
            EXPECT_EQ(answer, -1);
            driver.unRegisterTerminal(h);
        }
        // left() gives the whole text when it is shorter than the buffer, so one comparison covers
        // both the cut and the uncut cases.
        EXPECT_EQ(buffer.text(), text.left(c.buffer));
        EXPECT_TRUE(buffer.terminated());
        EXPECT_TRUE(buffer.guardIntact());
    }
}

TEST_F(DriverExports, ADamagedSettingsStreamFailsWithTheReadersTextAndRegistersNothing)
{
    const QByteArray good = settingsStream("T", "Timeout=10");
    QByteArray flipped = good;
    flipped[0] = 4; // the stream starts with a String instead of a container
    // Cuts at three depths, a wrong type at the very start and bytes that were never a stream, so
    // the reader gives up at different places.
    const QByteArray damaged[] = {good.left(good.size() - 1), good.left(good.size() / 2), good.left(3), flipped,
                                  QByteArray("garbage, no container here")};
    for (const QByteArray &bytes : damaged) {
        QString error;
        EXPECT_EQ(driver.registerBytes("T", bytes, &error), -1);
        const QString expected = readerFailure(bytes);
        // Makes sure that the bytes really are unreadable. Otherwise an empty text from the reader
        // would match an empty error and prove nothing.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(error, expected);
    }

    // The size given is never trusted beyond the bytes: a negative one, a
    // missing buffer, a size shorter than the stream.
    TextBuffer error(4096);
    // A negative size and a missing buffer are both reported as data that ends too early, the same
    // text for the two.
    EXPECT_EQ(driver.registerTerminal(u"T", good.constData(), -5, error.data()), -1);
    EXPECT_EQ(error.text(), QStringLiteral("Chyba čtení dat: data končí dříve, než mají."));
    EXPECT_EQ(driver.registerTerminal(u"T", nullptr, 40, error.data()), -1);
    EXPECT_EQ(error.text(), QStringLiteral("Chyba čtení dat: data končí dříve, než mají."));
    EXPECT_EQ(driver.registerTerminal(u"T", good.constData(), 0, error.data()), -1);
    // The two bytes cut off by the size are still there in memory, so this fails only if the
    // driver keeps to the size it was given and does not read on.
    EXPECT_EQ(driver.registerTerminal(u"T", good.constData(), static_cast<std::int32_t>(good.size()) - 2,
                                      error.data()),
              -1);

    EXPECT_EQ(registerTerminal("T"), 1) << "a failed registration used up a handle";
}

// Sends 3000 randomly damaged copies of one valid stream through registration. A copy may fail or
// still load, but an exception must not leave the library, a failure must carry a text and no
// handle may be lost.
TEST_F(DriverExports, MangledSettingsStreamsNeverEscapeTheLibrary)
{
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), QStringLiteral("T"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Hlavní"), true);
    c.setInteger(QStringLiteral("Port"), 3001, true);
    c.setString(QStringLiteral("Params"), QStringLiteral("Timeout=20"), true);
    // Two sub-terminals give the stream nested containers, so the damage can also strike inner
    // levels. The context returns to the empty path after each one, so that the next path starts
    // from the same place.
    for (const char *sub : {"STList/0", "STList/1"}) {
        c.setContext(QString::fromLatin1(sub), true);
        c.setString(QStringLiteral("ID"), QString::fromLatin1(sub), true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Podřízený"), true);
        c.setContext(QString(), false);
    }
    const QByteArray good = c.saveToByteArray();
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // round comes back the same on the next run.
    std::mt19937 random(20261213);
    int registered = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        // From 1 to 4 bytes are overwritten. A position may be drawn twice and a byte may get its
        // old value, so a stream can come out unchanged.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[static_cast<qsizetype>(random() % bytes.size())] = static_cast<char>(random());
        // Every third round is also cut, to a length from 0 up to one byte less than the full
        // stream, so an empty stream can occur too.
        if (round % 3 == 0)
            bytes.truncate(static_cast<qsizetype>(random() % bytes.size()));
        QString error;
        const int handle = driver.registerBytes("T", bytes, &error);
        if (handle == -1) {
            EXPECT_FALSE(error.isEmpty());
        } else {
            ++registered;
            // The terminal of an earlier round was freed at once, so the table is empty and the
            // number must be 1. Any other would mean that a failed round left something
            // registered.
            EXPECT_EQ(handle, 1);
            EXPECT_EQ(driver.unRegisterTerminal(handle), -1);
        }
    }
    EXPECT_EQ(registerTerminal("T"), 1);
    // How many copies still load is written to the test report and not checked, since no
    // particular number is right.
    RecordProperty("registered", registered);
}

TEST_F(DriverExports, AnUnknownHandleAnswersFailureWithoutCrashing)
{
    const int h = registerTerminal("T");
    driver.unRegisterTerminal(h);
    TextBuffer text(4096), s1(256), s2(256), s3(256);
    std::int32_t i1 = 0, i2 = 0, i3 = 0, i4 = 0, b = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double d = 0;
    // Four kinds of wrong handle: zero, a negative one, one that was valid until just now and one
    // never issued. Freeing is not tried here, because unRegisterTerminal answers -1 even for an
    // unknown handle.
    for (int handle : {0, -1, h, 99}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(driver.beginCommunication(handle, 1, u""), 0);
        EXPECT_EQ(driver.endCommunication(handle), 0);
        EXPECT_EQ(driver.testOfConnection(handle, text.data()), 0);
        EXPECT_EQ(driver.infoTest(handle, s1.data(), s2.data(), s3.data(), &i1, &i2, &i3, &i4, &b), 0);
        EXPECT_EQ(driver.readCurrentKeyID(handle, 0, 0, s1.data()), 0);
        // The null buffer tests that the handle is looked up before the other arguments are used.
        EXPECT_EQ(driver.readCurrentTemplate(handle, nullptr, &i1), 0);
        EXPECT_EQ(driver.sendCurrentDateTime(handle, 1.0), 0);
        EXPECT_EQ(driver.sendTerminalSetting(handle, u"x"), 0);
        EXPECT_EQ(driver.operationsAreSupported(handle, &b), 0);
        EXPECT_EQ(driver.beginOfOperationsSending(handle, 1), 0);
        EXPECT_EQ(driver.sendOperation(handle, u"1", u"a", 0, 0), 0);
        EXPECT_EQ(driver.endOfOperationsSending(handle), 0);
        EXPECT_EQ(driver.defaultOperationTimesAreSupported(handle, &b), 0);
        EXPECT_EQ(driver.beginOfDefaultOperationTimesSending(handle, 1), 0);
        EXPECT_EQ(driver.sendDefaultOperationTime(handle, u"1", 0, 0, 0, 0), 0);
        EXPECT_EQ(driver.endOfDefaultOperationTimesSending(handle), 0);
        EXPECT_EQ(driver.userInformaitonsAreSupported(handle, &b, &b2, &b3, &b4, &b5, &b6), 0);
        EXPECT_EQ(driver.unlockRestrictionInformaitonsAreSupported(handle, &b, &b2, &b3, &b4, &b5, &b6), 0);
        EXPECT_EQ(driver.saldoIsSupported(handle, &b, &b2, &b3, &b4, &b5), 0);
        EXPECT_EQ(driver.templatesAreSupported(handle, &b, &b2, &b3, &b4, &b5), 0);
        EXPECT_EQ(driver.beginOfUserInfoSending(handle, 0, 1), 0);
        EXPECT_EQ(driver.sendUserInfo(handle, u"", u"", u"", u"", u"", 0, 0, 0, u"", 0, u"", nullptr, 0, 0), 0);
        EXPECT_EQ(driver.endOfUserInfoSending(handle), 0);
        EXPECT_EQ(driver.beginOfAccessPlansSending(handle, 1), 0);
        EXPECT_EQ(driver.sendAccessPlan(handle, 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(driver.endOfAccessPlansSending(handle), 0);
        EXPECT_EQ(driver.permanentRelayClosuresSupported(handle, &b), 0);
        EXPECT_EQ(driver.beginOfPermanentRelayClosureSending(handle, 1), 0);
        EXPECT_EQ(driver.sendPermanentRelayClosure(handle, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(driver.endOfPermanentRelayClosureSending(handle), 0);
        EXPECT_EQ(driver.LOGMessagesSupported(handle, &b), 0);
        EXPECT_EQ(driver.beginLOGMessagesReceiving(handle, &i1, &b), 0);
        EXPECT_EQ(driver.receiveLOGMessage(handle, s1.data(), s2.data(), s3.data(), text.data(), &b), 0);
        EXPECT_EQ(driver.endLOGMessagesReceiving(handle), 0);
        EXPECT_EQ(driver.historyReceivingSupported(handle, &b), 0);
        EXPECT_EQ(driver.beginHistoryReceiving(handle, &i1, &b), 0);
        EXPECT_EQ(driver.receiveOfHistoryRecord(handle, s1.data(), s2.data(), s3.data(), &d, &b2, &b), 0);
        EXPECT_EQ(driver.endHistoryReceiving(handle), 0);
        // The text is asked for with the unknown handle itself and names its number, so the error
        // is reported although no terminal exists to keep it.
        EXPECT_EQ(driver.lastError(handle), QStringLiteral("API k danému handle (%1) neexistuje!").arg(handle));
    }
}

TEST_F(DriverExports, EachHandleKeepsItsOwnLastError)
{
    // Only two operations of A are scripted to fail and none of B, so whatever text appears can be
    // traced to one call on one handle.
    const int a = registerTerminal("A", "Fail=sendOperation,endCommunication");
    const int b = registerTerminal("B");
    EXPECT_EQ(driver.sendOperation(a, u"1", u"x", 0, 0), 0);
    EXPECT_EQ(driver.lastError(a), QStringLiteral("Simulovaná chyba operace sendOperation!"));
    EXPECT_EQ(driver.lastError(b), QString());

    // A success keeps the text; the next failure replaces it.
    EXPECT_EQ(driver.beginCommunication(a, 1, u""), -1);
    EXPECT_EQ(driver.lastError(a), QStringLiteral("Simulovaná chyba operace sendOperation!"));
    EXPECT_EQ(driver.endCommunication(a), 0);
    EXPECT_EQ(driver.lastError(a), QStringLiteral("Simulovaná chyba operace endCommunication!"));

    TextBuffer key(256);
    // B fails for a reason of its own, having no card. With one error text shared by the library,
    // A would now show B's message.
    EXPECT_EQ(driver.readCurrentKeyID(b, 0, 0, key.data()), 0);
    EXPECT_EQ(driver.lastError(a), QStringLiteral("Simulovaná chyba operace endCommunication!"));
}

TEST_F(DriverExports, ScriptedLogMessagesAndHistoryRecords)
{
    // The lines end in "\r\n", "\n" and a lone "\r" in turn, and the reader has to split at all
    // three. The value "ano" counts as true, as the threaded flag of -1 shows below.
    const int h = registerTerminal("T", "Log1=T|Dveře otevřeny|Alarm|první\r\n"
                                        "Log2=T2|Výpadek|Chyba|druhý\n"
                                        "Record1=T|K1|01|45000.25\r"
                                        "Record2=T|K2|02|45000.5\n"
                                        "Record3=T2|K3|03|45000.75\n"
                                        "FailRecord=2\nContinueAfterError=1\nThreadedWriting=ano");
    std::int32_t supported = 0, count = 0, threaded = 0, last = 0;
    EXPECT_EQ(driver.LOGMessagesSupported(h, &supported), -1);
    EXPECT_EQ(supported, -1);
    EXPECT_EQ(driver.beginLOGMessagesReceiving(h, &count, &threaded), -1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(threaded, -1);
    TextBuffer id(256), description(256), category(256), comment(4096);
    QStringList messages;
    // The loop ends with the message that comes with last set to -1, so that message is still
    // collected. A failing call leaves the test through ASSERT, so it cannot keep the loop
    // running.
    do {
        ASSERT_EQ(driver.receiveLOGMessage(h, id.data(), description.data(), category.data(), comment.data(), &last),
                  -1);
        messages << QStringList{id.text(), description.text(), category.text(), comment.text()}.join(u'/');
    } while (last == 0);
    EXPECT_EQ(messages, QStringList({"T/Dveře otevřeny/Alarm/první", "T2/Výpadek/Chyba/druhý"}));

    EXPECT_EQ(driver.beginHistoryReceiving(h, &count, &threaded), -1);
    EXPECT_EQ(count, 3);
    double timeStamp = 0;
    std::int32_t canContinue = 0;
    EXPECT_EQ(driver.receiveOfHistoryRecord(h, id.data(), description.data(), category.data(), &timeStamp,
                                            &canContinue, &last),
              -1);
    EXPECT_EQ(description.text(), QStringLiteral("K1"));
    EXPECT_EQ(timeStamp, 45000.25);
    // Two more records are to come, so the first must not be marked as the last.
    EXPECT_EQ(last, 0);

    // The second record fails: nothing is written but the continue flag.
    TextBuffer key(256, u'?');
    // The values are chosen to show what a failure touches: canContinue has to change from 0 to
    // -1, while last keeps its 7 and the key buffer its question marks.
    canContinue = 0;
    last = 7;
    EXPECT_EQ(driver.receiveOfHistoryRecord(h, id.data(), key.data(), category.data(), &timeStamp, &canContinue,
                                            &last),
              0);
    EXPECT_EQ(canContinue, -1);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(key.text(), QString(256, u'?'));
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Simulovaná chyba záznamu 2!"));

    EXPECT_EQ(driver.receiveOfHistoryRecord(h, id.data(), key.data(), category.data(), &timeStamp, &canContinue,
                                            &last),
              -1);
    // The call after the failure brings record 3, so the failed record 2 was counted and passed
    // over, not offered again. As the third of three it is also the last.
    EXPECT_EQ(key.text(), QStringLiteral("K3"));
    EXPECT_EQ(id.text(), QStringLiteral("T2"));
    EXPECT_EQ(last, -1);
}

TEST_F(DriverExports, EditParamsCallsTheEditorBesideTheProgramForOneCall)
{
    const QByteArray settings = settingsStream("T");
    TextBuffer params(2048);
    const QString original = QStringLiteral("Timeout=10");
    // One character more than the text is copied, so its closing zero goes along. The buffer is
    // both input and output: the editor reads the old parameters from it and writes the new ones
    // back.
    std::copy(original.utf16(), original.utf16() + original.size() + 1, params.data());

    EXPECT_EQ(driver.editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), -1);
    // The size in the added line is the one passed in here, which shows that the driver hands the
    // settings on to the editor.
    EXPECT_EQ(params.text(), original + QStringLiteral("\r\nEdited=%1").arg(settings.size()));
    EXPECT_FALSE(isLoaded(TEST_EDITOR_PATH)) << "the editor stayed loaded after the call";

    const QString cancel = QStringLiteral("Cancel");
    std::copy(cancel.utf16(), cancel.utf16() + cancel.size() + 1, params.data());
    EXPECT_EQ(driver.editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), 0);
    // A cancelled editor answers 0, and the caller's text must stay as it was, without the
    // "Edited" line.
    EXPECT_EQ(params.text(), cancel);
}

TEST(DriverEditor, TheEditorIsLookedForBesideTheDriverOnly)
{
    // A copy of the driver in a folder of its own: no editor beside it, whatever
    // the environment says, until one is put there.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("TestDriver.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_DRIVER_PATH), copy));
    // Names another folder in the environment, so a driver that looked for its editor through this
    // variable would be found out by the first call below.
    qputenv("KVORIX_PROGRAM_DIR", TEST_PROGRAM_DIR);
    TextBuffer params(2048);
    const QString original = QStringLiteral("Timeout=10");
    {
        DriverLibrary driver(copy.toLocal8Bit().constData());
        ASSERT_TRUE(driver.isOpen()) << dlerror();
        std::copy(original.utf16(), original.utf16() + original.size() + 1, params.data());
        // A missing editor gives the same result as a cancelled one: 0 and the text unchanged.
        EXPECT_EQ(driver.editParams(nullptr, 0, params.data()), 0);
        EXPECT_EQ(params.text(), original);

        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("ParamsEd")));
        // The editor is expected in the subfolder ParamsEd, under the driver's own file name with
        // "_PE" added: TestDriver.so goes with TestDriver_PE.so.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_EDITOR_PATH), folder.filePath(QStringLiteral("ParamsEd/TestDriver_PE.so"))));
        // The driver has stayed open since the failed call, so the search is made again with each
        // call and its earlier failure is not remembered.
        EXPECT_EQ(driver.editParams(nullptr, 0, params.data()), -1);
        EXPECT_EQ(params.text(), original + QStringLiteral("\r\nEdited=0"));
    }
    // The variable belongs to the whole process, so it is removed before other tests run.
    qunsetenv("KVORIX_PROGRAM_DIR");
}

TEST(DriverLibraryUnload, UnloadingFreesEveryTerminalAndTheLibrary)
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("freed.txt"));
    {
        DriverLibrary driver(TEST_DRIVER_PATH);
        ASSERT_TRUE(driver.isOpen());
        for (const char *id : {"A", "B", "C"}) {
            // A name beyond plain letters and digits makes the reader use the
            // linguistic comparison inside the driver too.
            TGConfigurationContainer c;
            c.setString(QStringLiteral("ID"), QString::fromLatin1(id), true);
            c.setString(QStringLiteral("Name"), QStringLiteral("Vrátnice"), true);
            c.setString(QStringLiteral("Umístění čtečky"), QStringLiteral("sklad"), true);
            c.setString(QStringLiteral("Params"), QStringLiteral("DestroyLog=") + log, true);
            ASSERT_GT(driver.registerBytes(id, c.saveToByteArray()), 0);
        }
        // Handle 2 is B, the second one registered. Its line must be in the log at once, which
        // shows that unregistering frees the terminal and does not put it off until unloading.
        driver.unRegisterTerminal(2);
        QFile afterUnregister(log);
        ASSERT_TRUE(afterUnregister.open(QIODevice::ReadOnly));
        EXPECT_EQ(afterUnregister.readAll(), QByteArray("B\n"));
    }
    // The block above has ended, so the destructor has closed the library. A reference left over
    // anywhere in the process would keep it loaded and fail here.
    EXPECT_FALSE(isLoaded(TEST_DRIVER_PATH)) << "dlclose left the driver in memory";
    QFile freed(log);
    ASSERT_TRUE(freed.open(QIODevice::ReadOnly));
    // B was freed by hand. A and C follow when the library is unloaded, in the order of their
    // handles, and B is not freed a second time.
    EXPECT_EQ(freed.readAll(), QByteArray("B\nA\nC\n"));
}

// Two threads work on a handle each while a third keeps changing the table of terminals. Texts,
// records and errors must not cross from one handle to the other.
TEST_F(DriverExports, TwoHandlesFromTwoThreadsAtOnce)
{
    const int a = registerTerminal("A", "ConnectionTest=spojení A\nFail=sendOperation\nRecord1=A|K|01|1.5");
    const int b = registerTerminal("B", "ConnectionTest=spojení B\nFail=sendAccessPlan\nRecord1=B|K|02|2.5");
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};

    // Each thread has its own buffers and counters, and faults are added to one atomic counter
    // that the test checks after the threads have ended.
    auto work = [&](int h, const QString &name, auto failing) {
        TextBuffer text(4096), s1(256), s2(256), s3(256);
        for (int i = 0; i < 2000; ++i) {
            std::int32_t count = 0, threaded = 0, last = 0, canContinue = 0;
            double stamp = 0;
            if (driver.beginCommunication(h, 1, u"") != -1)
                ++wrong;
            if (driver.testOfConnection(h, text.data()) != -1 || text.text() != QStringLiteral("spojení ") + name)
                ++wrong;
            // The scripted failure is raised in each round, and its text is read back right after
            // it, while the other thread is raising its own.
            if (failing() != 0 || !driver.lastError(h).startsWith(QStringLiteral("Simulovaná chyba")))
                ++wrong;
            // The terminal holds a single record. Beginning again starts from the first one, so
            // the same record can be expected in all 2000 rounds.
            driver.beginHistoryReceiving(h, &count, &threaded);
            if (driver.receiveOfHistoryRecord(h, s1.data(), s2.data(), s3.data(), &stamp, &canContinue, &last) != -1
                || s1.text() != name)
                ++wrong;
            driver.endCommunication(h);
        }
    };
    // Meanwhile a third thread registers and frees terminals of its own.
    std::thread churn([&] {
        const QByteArray other = settingsStream("X");
        // A and B stay registered throughout, so the table is not empty when X is freed and the
        // numbers keep rising without ever meeting theirs.
        while (!stop) {
            const int h = driver.registerBytes("X", other);
            driver.unRegisterTerminal(h);
        }
    });
    std::thread first(work, a, QStringLiteral("A"), [&] { return driver.sendOperation(a, u"1", u"x", 0, 0); });
    std::thread second(work, b, QStringLiteral("B"), [&] { return driver.sendAccessPlan(b, 1, 0, 0, 0, 0, 0); });
    first.join();
    second.join();
    // Set only after both workers are done, so the table keeps changing for as long as they run.
    // The third thread must then be joined too, because destroying a joinable std::thread ends the
    // program.
    stop = true;
    churn.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(driver.lastError(a), QStringLiteral("Simulovaná chyba operace sendOperation!"));
    EXPECT_EQ(driver.lastError(b), QStringLiteral("Simulovaná chyba operace sendAccessPlan!"));
}

} // namespace
