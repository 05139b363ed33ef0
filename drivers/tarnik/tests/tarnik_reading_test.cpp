// Reading keys and templates without a graphical application: the heads on
// the line, the Dallas-key and fingerprint reader libraries (fakes in
// SuppLib/), and the windows that refuse to open.

#include "TFingerReader.h"
#include "TarnikTerminalType.h"
#include "TarnikTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// This path ends in a slash because file names are appended to it directly. The one below has
// none, which `TFingerReader` has to make up for.
const QString kSupportFolder = QStringLiteral(TEST_SUPPLIB_DIR "/");
const QString kIncompleteFolder = QStringLiteral(TEST_INCOMPLETE_SUPPLIB_DIR);

// A fake support library opened by the test itself: the same one the driver
// loads, so that the test can program it.
class Fake {
public:
    // Opening a library that is already loaded gives the same instance, with the same static data.
    // What is programmed through this handle is therefore seen by the driver's calls, whichever of
    // the two opened it first.
    explicit Fake(const QString &file) : m_handle(dlopen(QFile::encodeName(kSupportFolder + file).constData(), RTLD_NOW)) {}
    ~Fake()
    {
        // Closing only gives up this object's reference, so a driver that still has the library
        // open keeps it. The check covers a library that did not load.
        if (m_handle)
            dlclose(m_handle);
    }
    template <class F>
    F function(const char *name) const
    {
        // The cast cannot be checked: F has to match the exported function's real signature, or
        // the call is undefined.
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }

private:
    void *m_handle;
};

// Returns a terminal object on the simulated line with communication already begun, so a test can
// call the reading methods at once. It serves for whole terminals such as TR200F as well as for
// heads.
std::unique_ptr<SimTerminalObject> head(const QString &type, const QString &params = QStringLiteral("Address=1"))
{
    auto object = terminalOnLine(type, QStringLiteral("02.20"), params, 2, kSupportFolder);
    object->api->beginCommunication(16, {});
    return object;
}

TEST(TarnikKeyReading, ContactlessHeadLines)
{
    struct Case {
        const char *params;
        QByteArray line;
        const char *key;
    };
    // Without options the eight characters are filled up with zeros to sixteen. The substring
    // index counts from 1, so 5 and 4 pick "ABCD" from "1234ABCD", and the prefix is added after
    // the cut. An empty line stays no key, even with a prefix set. Both "\r\n" and "\n" end a
    // line.
    const Case cases[] = {
        {"", "1234ABCD\r\n", "1234ABCD00000000"},
        {"ID medium is substring of key=ano\rFirst charecter index of ID medium=5\rNumber of characters of ID medium=4",
         "1234ABCD\r\n", "ABCD"},
        {"ID medium is substring of key=ano\rFirst charecter index of ID medium=5\rNumber of characters of ID "
         "medium=4\rAdd prefix to ID medium=X",
         "1234ABCD\n", "XABCD"},
        {"", "", ""},
        {"Add prefix to ID medium=X", "\r\n", ""},
    };
    for (const Case &c : cases) {
        auto object = head(QStringLiteral("CRH10"), QString::fromUtf8(c.params));
        object->wire.pending = c.line;
        // An old value shows that the call clears the key itself when there is nothing to read.
        QString key = QStringLiteral("old");
        object->api->readCurrentKeyID(3000, true, key);
        EXPECT_EQ(key, QLatin1String(c.key)) << c.params << " " << c.line.constData();
        EXPECT_TRUE(object->wire.written.isEmpty()) << "a head takes no command";
    }
}

TEST(TarnikKeyReading, DallasReaderLibrary)
{
    Fake trk(QStringLiteral("trkdll.so"));
    trk.function<void (*)(const char *, int)>("FakeTrk_Program")("00000000C0FFEE42", 1);
    auto object = head(QStringLiteral("DKH10"));
    QString key;
    object->api->readCurrentKeyID(5000, false, key);
    EXPECT_EQ(key, QStringLiteral("00000000C0FFEE42"));
    // The library gets a time-out of 200, not the 5000 the caller allowed.
    EXPECT_EQ(trk.function<int (*)()>("FakeTrk_LastTimeout")(), 200);
    EXPECT_EQ(trk.function<int (*)()>("FakeTrk_LastHandle")(), 42) << "the serial port's handle";

    // With 0 the fake reports no key, so the text must not come through and the key read before
    // must be cleared.
    trk.function<void (*)(const char *, int)>("FakeTrk_Program")("IGNORED", 0);
    object->api->readCurrentKeyID(5000, false, key);
    EXPECT_EQ(key, QString());

    // Without the library there is no key, and no failure.
    TerminalSetup setup;
    setup.type = QStringLiteral("DKH10");
    auto bare = makeTerminal(setup, QDir::tempPath() + QStringLiteral("/kvorix-no-supplib/"));
    key = QStringLiteral("old");
    bare->api->readCurrentKeyID(5000, false, key);
    EXPECT_EQ(key, QString());

    // A head that cannot read keys at all is a failure, whereas a missing library above only gave
    // an empty key.
    auto fingerHead = head(QStringLiteral("FRH10"));
    EXPECT_EQ(failureOf([&] { fingerHead->api->readCurrentKeyID(100, false, key); }),
              QStringLiteral("Čtecí hlava FRH10 neumožňuje čtení identifikačních médií!"));
}

TEST(TarnikTemplateReading, WithoutWindowsTheWindowsRefuse)
{
    const QString refusal = QStringLiteral("Okno nelze zobrazit: program běží bez grafického rozhraní!");
    std::uint8_t buffer[384] = {};
    // Starts at -1 so that a refused reading can be seen to leave the size untouched.
    std::int32_t size = -1;
    auto terminal = head(QStringLiteral("TR200F"));
    EXPECT_EQ(failureOf([&] { terminal->api->readCurrentTemplate(buffer, &size); }), refusal);
    EXPECT_EQ(size, -1);

    // Showing the image needs a window, so this option alone makes a head refuse where the plain
    // one below can scan.
    auto withImage = head(QStringLiteral("FRH10"), QStringLiteral("Address=1\rShow finger print image=ano"));
    EXPECT_EQ(failureOf([&] { withImage->api->readCurrentTemplate(buffer, &size); }), refusal);
    EXPECT_EQ(withImage->wire.line.module(1).templateUploads, 0);
    EXPECT_FALSE(withImage->wire.written.contains(char(0x21))) << "refused before the finger was asked for";

    // A head on the line scans without any window.
    auto plain = head(QStringLiteral("FRH10"), QStringLiteral("Address=1\rMinimal template quality=80"));
    plain->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, 384);
    EXPECT_EQ(buffer[0], 0x5A);
    // One below the minimum of 80 set in the parameters, so the scan itself succeeds and only the
    // quality check fails.
    plain->wire.line.changeModule(1, [](SimFingerModule &m) { m.scanQuality = 79; });
    EXPECT_EQ(failureOf([&] { plain->api->readCurrentTemplate(buffer, &size); }),
              QStringLiteral("Šablona nebyla přečtena v požadované kvalitě!"));

    auto other = head(QStringLiteral("TR100"));
    EXPECT_EQ(failureOf([&] { other->api->readCurrentTemplate(buffer, &size); }),
              QStringLiteral("Terminál: T1 nepodporuje načítání biometrických šablon!"));

    // The connection test of a head prints the template it read.
    QString text;
    // The quality of 79 is still set in the module and would make the connection test fail as
    // well.
    plain->wire.line.changeModule(1, [](SimFingerModule &m) { m.scanQuality = 90; });
    plain->api->testOfConnection(text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Načtena šablona:\r5A  5A  ")));
    EXPECT_EQ(text.count(u'\r'), 1 + 19 + 2);
}

TEST(TarnikFingerReader, EnrolmentResults)
{
    Fake sfr(QStringLiteral("SFR200.so"));
    auto program = sfr.function<void (*)(int, int, int, int)>("FakeSFR_Program");
    // Expected to be 1 again in each case rather than growing, so the count has to start afresh
    // between cases.
    auto uninitialized = sfr.function<int (*)()>("FakeSFR_UninitializeCalls");
    struct Case {
        int init, capture, enroll, quality, minimal;
        const char *failure;
    };
    // The minimum is inclusive: 50 passes a minimum of 50 and 49 does not, while 0 lets 49
    // through. The cases with other failures use quality 80 and minimum 0, so the quality check
    // cannot be their cause. Code 3 must not be taken for a combination of 1 and 2.
    const Case cases[] = {
        {1, 1, 1, 49, 0, ""},
        {1, 1, 1, 50, 50, ""},
        {1, 1, 1, 49, 50, "Chyba - otisk prstu nebyl sejmut v dostatečné kvalitě!"},
        {0, 1, 1, 80, 0, "Nepodařilo se inicializovat čtečku otisků!"},
        {1, 0, 1, 80, 0, "Nepodařilo se načíst otisk prstu!"},
        {1, 1, 2, 80, 0, "Chyba - otisk prstu se nepodařilo správně sejmout!"},
        {1, 1, 4, 80, 0, "Chyba - nepodařilo se detekovat střed otisku prstu!"},
        {1, 1, 8, 80, 0, "Chyba - špatně umístěný prst při snímání! Posuňte prst dolava."},
        {1, 1, 64, 80, 0, "Chyba - špatně umístěný prst při snímání! Posuňte prst dolů."},
        // Only the success code is a success.
        {1, 1, 3, 80, 0, "Chyba - otisk prstu se nepodařilo sejmout! Čtečka otisků vrátila neznámý kód 3."},
    };
    // One reader serves the whole table, so a failed capture must leave it usable for the next
    // one.
    TFingerReader reader(QStringLiteral(TEST_SUPPLIB_DIR));
    EXPECT_EQ(reader.folder(), kSupportFolder) << "a final slash is added";
    for (const Case &c : cases) {
        program(c.init, c.capture, c.enroll, c.quality);
        unsigned char buffer[384] = {};
        EXPECT_EQ(failureOf([&] { reader.CaptureTemplate(buffer, c.minimal, true); }), QString::fromUtf8(c.failure))
            << c.enroll;
        // A failed capture or enrolment still has to uninitialize the device, but a failed
        // initialization leaves nothing to undo.
        EXPECT_EQ(uninitialized(), c.init ? 1 : 0) << "uninitialized once initialized, " << c.enroll;
        if (!*c.failure) {
            EXPECT_EQ(buffer[1], 10);
        }
    }
}

TEST(TarnikFingerReader, LibrariesAndFunctions)
{
    // The libraries are bound in the constructor, so a missing function shows when the reader is
    // created and not at the first capture.
    EXPECT_EQ(failureOf([&] { TFingerReader reader(kIncompleteFolder); }),
              QStringLiteral("Chyba při mapování funkce: SF_RotateTemplate, z DLL: '") + kIncompleteFolder
                  + QStringLiteral("/SFR200.so'!"));
    // In an empty folder IZZIX.so is the first one missed, which shows that it is loaded before
    // SFR200.so.
    QTemporaryDir empty;
    EXPECT_TRUE(failureOf([&] { TFingerReader reader(empty.path()); })
                    .startsWith(QStringLiteral("Chyba při načtení modulu: '") + empty.path()
                                + QStringLiteral("/IZZIX.so'!\r")));

    // The reader attached to the computer, through the terminal object.
    Fake sfr(QStringLiteral("SFR200.so"));
    sfr.function<void (*)(int, int, int, int)>("FakeSFR_Program")(1, 1, 1, 90);
    TerminalSetup setup;
    setup.type = QStringLiteral("FRU10");
    setup.commType = 0;
    // This parameter has to reach the library as enrolment option 1, checked below.
    setup.params = QStringLiteral("Template core detection=ano");
    auto object = makeTerminal(setup, kSupportFolder);
    object->api->beginCommunication(16, {});
    std::uint8_t buffer[384] = {};
    std::int32_t size = 0;
    object->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, 384);
    unsigned char canned[384];
    // The fake hands out its own template, and comparing all 384 bytes shows that the terminal
    // object passes it on unchanged.
    sfr.function<void (*)(unsigned char *)>("FakeSFR_CannedTemplate")(canned);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), 384), QByteArray(reinterpret_cast<char *>(canned), 384));
    EXPECT_EQ(sfr.function<int (*)()>("FakeSFR_LastEnrollOption")(), 1);
    object->api->endCommunication();
}

} // namespace
