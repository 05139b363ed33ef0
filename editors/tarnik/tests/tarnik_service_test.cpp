// The Tarnik service commands through the driver's real terminal class and
// line code: on the simulated line without threads (every byte and pause
// counted), and against the line simulator over a pseudo-terminal and TCP.

#include "TGConfigurationContainer.h"
#include "TTarnikServiceCommands.h"
#include "TarnikSimTransports.h"
#include "TarnikTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvorix::editors::tarnik;
using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;
using kvorix::testkit::tarniksim::simCheckByte;
using kvorix::testkit::tarniksim::TarnikSimPty;
using kvorix::testkit::tarniksim::TarnikSimTcpServer;

namespace {

// The picture is encoded in memory, so the tests need no file. Qt writes an RGB32 image as a BMP
// of 24 bits per pixel with rows padded to 4 bytes: 5 x 3 pixels give 54 header bytes and 3 rows
// of 16, 102 bytes together.
QByteArray bmpPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A TR500 (the display type) at address 1 on a line without threads.
struct ServiceLine {
    // The wire belongs to this struct and not to the channel that run() opens on it, so the bytes
    // written and the state of the terminal can still be examined once the operation has ended.
    SimWire wire;
    CountingClock clock;
    TGConfigurationContainer settings;
    std::vector<int> workSleeps; // the pauses the operation itself took

    // The delays are asked for explicitly because several tests compare the recorded pauses. With
    // Address=1 alone, as one instruction test passes it, the operation takes no pauses at all.
    explicit ServiceLine(const QString &params = QStringLiteral("Address=1\r\nNo command delays=false"))
    {
        TerminalSetup setup;
        setup.id = QStringLiteral("T5");
        setup.type = QStringLiteral("TR500");
        setup.params = params;
        settings.loadFromBytes(settingsBytes(setup));
        wire.line.addTerminal(simTerminal(1, 13, QStringLiteral("02.20")));
    }

    // Runs work inside one complete session: runOnTerminal opens the line and addresses the
    // terminal before the callback, and releases the terminal after it. A failure thrown by work
    // leaves through here, and workSleeps then keeps its earlier contents.
    void run(const std::function<void(TTarnikServiceCommands &)> &work)
    {
        LineEnvironment environment;
        environment.clock = &clock;
        SimWire *w = &wire;
        // The lambda holds a plain pointer to the wire, so the ServiceLine must stay alive for as
        // long as the environment can open channels.
        environment.openChannel = [w](const kvorix::driver::TTerminalSettings &, int) {
            return std::make_unique<SimChannel>(*w);
        };
        runOnTerminal(settings, environment, ServiceTimeouts {}, [&](TTarnikServiceCommands &commands) {
            // The clock has already counted the pauses of the opening. Remembering the count here
            // and copying from that index leaves just those of work; pauses of the release come
            // after the copy and are not included either.
            const size_t before = clock.sleeps.size();
            work(commands);
            workSleeps.assign(clock.sleeps.begin() + static_cast<long>(before), clock.sleeps.end());
        });
    }

    // What the computer sent from the service command on (the addressing and
    // the identification of beginCommunication before it, the release after).
    QByteArray commandBytes(const QByteArray &start) const
    {
        const QByteArray &w = wire.written;
        // The first occurrence of start is paired with the last &MLEND, because an &MLEND also
        // goes out when the line is opened. If start was never sent the result is empty, so a
        // comparison fails instead of reading from a wrong position.
        const qsizetype from = w.indexOf(start);
        const qsizetype to = w.lastIndexOf("&MLEND");
        return from < 0 ? QByteArray() : w.mid(from, to - from);
    }
};

// The frame for AB: the head #CMD$2+, the length 00010 in five digits, the type 1, the hex digits
// 4142, two NULs and the check byte. The length is the number of characters plus 8, here 2 + 8.
TEST(TarnikService, TextAbGoesAsTheCommandLengthTypeHexAndTwoNuls)
{
    ServiceLine line;
    line.run([](TTarnikServiceCommands &c) { c.SendText(QStringLiteral("AB")); });
    // The NULs are added as an array of counted size, since a string literal converted to
    // QByteArray would end at the first NUL. The check byte covers the hex digits and both NULs,
    // but not the head, length or type.
    const QByteArray payload = QByteArray("4142") + QByteArray(2, '\0');
    EXPECT_EQ(line.commandBytes("#CMD"),
              QByteArray("#CMD$2+000101") + payload + static_cast<char>(simCheckByte(payload)));
    EXPECT_EQ(line.wire.line.terminal(1).displayText, QByteArray("AB"));
    // The line was opened, the terminal addressed, and released at the end.
    EXPECT_TRUE(line.wire.written.startsWith(QByteArray("\xFF\x04\xFF\x04&MLEND&ML_01")));
    EXPECT_TRUE(line.wire.written.endsWith("&MLEND"));
    // A text costs a single pause before it is sent; unlike a logo it is not split into chunks
    // with pauses of their own.
    EXPECT_EQ(line.workSleeps, (std::vector<int> {200}));
}

// The same rule at a longer text: 80 + 8 = 88, padded to 00088 and followed by the type 1. The
// length counts characters and not the 160 hex digits that represent them.
TEST(TarnikService, TextOf80CharactersHasTheLength88)
{
    ServiceLine line;
    line.run([](TTarnikServiceCommands &c) { c.SendText(QString(80, u'x')); });
    EXPECT_TRUE(line.commandBytes("#CMD").startsWith("#CMD$2+000881"));
    EXPECT_EQ(line.wire.line.terminal(1).displayText, QByteArray(80, 'x'));
}

// A logo uses the same command as a text but with type 2, and has no NULs behind its hex digits.
// The simulator must decode it back to exactly the bytes of the picture.
TEST(TarnikService, LogoGoesAsHexChunksWithTheCheckByteOfTheHexAlone)
{
    ServiceLine line;
    const QByteArray picture = bmpPicture(5, 3);
    line.run([&](TTarnikServiceCommands &c) { c.SendLogo(picture); });
    const QByteArray hex = picture.toHex().toUpper();
    // The length field is the size of the picture in bytes plus 7, padded with zeros to five
    // digits: a picture of 102 bytes gives 00109, although 204 hex digits follow.
    const QByteArray length = QByteArray::number(picture.size() + 7).rightJustified(5, '0');
    EXPECT_EQ(line.commandBytes("#CMD"), "#CMD$2+" + length + "2" + hex + static_cast<char>(simCheckByte(hex)));
    EXPECT_EQ(line.wire.line.terminal(1).logo, picture);
    // 200 ms at the start, then 20 ms before each chunk of 52 hex digits.
    std::vector<int> expected {200};
    // The division is rounded up so that a shorter last chunk also has its pause: 204 digits give
    // (204 + 51) / 52 = 4 chunks, three full ones and one of 48 digits.
    expected.insert(expected.end(), static_cast<size_t>((hex.size() + 51) / 52), 20);
    EXPECT_EQ(line.workSleeps, expected);
}

// With no bytes the length is 0 + 7, written 00007, then the type 2. No hex digits follow, but the
// check byte is still sent, and over nothing it is 0.
TEST(TarnikService, AnEmptyLogoSendsTheLength7AndTheCheckByte0)
{
    ServiceLine line;
    line.run([](TTarnikServiceCommands &c) { c.SendLogo(QByteArray()); });
    EXPECT_EQ(line.commandBytes("#CMD"), QByteArray("#CMD$2+000072") + '\0');
}

// An instruction is split after its plus sign. With nothing behind it the head is sent bare and an
// answer is returned; with a tail, the tail is closed by a star and a check byte and the returned
// answer is empty.
TEST(TarnikService, InstructionHeadGoesAloneAndTheTailWithStarAndCheckByte)
{
    {
        SCOPED_TRACE("head only: the answer is collected until the line falls silent");
        ServiceLine line;
        QString answer;
        line.run([&](TTarnikServiceCommands &c) { answer = c.SendServiceInstruction(QStringLiteral("#INF$6+")); });
        const QByteArray &w = line.wire.written;
        // The last occurrence is taken here instead of commandBytes(), which looks for the first
        // one: the identification at the start of the session may already have sent the same
        // request.
        const qsizetype last = w.lastIndexOf("#INF$6+");
        EXPECT_EQ(w.mid(last, w.lastIndexOf("&MLEND") - last), QByteArray("#INF$6+"));
        const QByteArray reply = "+V02.20";
        // The answer comes back whole, with its star and check byte. Latin-1 maps every byte to
        // one character, so a check byte above 0x7F survives the comparison.
        EXPECT_EQ(answer, QString::fromLatin1(reply + '*' + static_cast<char>(simCheckByte(reply))));
        EXPECT_EQ(line.workSleeps, (std::vector<int> {200, 100, 200}));
    }
    {
        SCOPED_TRACE("a tail: it goes with * and its check byte; no command delays, no pauses");
        ServiceLine line(QStringLiteral("Address=1"));
        // The placeholder makes the later check for an empty answer meaningful: it passes only if
        // the call really returned an empty string.
        QString answer = QStringLiteral("?");
        line.run([&](TTarnikServiceCommands &c) { answer = c.SendServiceInstruction(QStringLiteral("#CFG$0+Vrátnice")); });
        // The accented letter must travel as the single byte E1, not as two bytes of UTF-8. The
        // check byte is taken over these encoded bytes of the tail, without the head and the star.
        const QByteArray tail = QByteArray("Vr\xE1tnice");
        EXPECT_EQ(line.commandBytes("#CFG"), "#CFG$0+" + tail + '*' + static_cast<char>(simCheckByte(tail)));
        EXPECT_EQ(line.wire.line.terminal(1).name, QStringLiteral("Vrátnice"));
        EXPECT_TRUE(answer.isEmpty());
        EXPECT_TRUE(line.workSleeps.empty());
    }
}

// Two failures at different moments: an instruction refused before anything of it is sent, and a
// terminal that stops answering after a text. In both cases the session must still end with
// &MLEND.
TEST(TarnikService, FailuresNameTheTerminalAndTheLineIsReleased)
{
    {
        ServiceLine line;
        // Without a plus sign there is no place to split head from tail, so the instruction is
        // rejected by its format and its text must not appear on the wire.
        const QString message = failureOf([&] {
            line.run([](TTarnikServiceCommands &c) { c.SendServiceInstruction(QStringLiteral("bez plus")); });
        });
        EXPECT_EQ(message, QStringLiteral("Chybný formát instrukce!"));
        EXPECT_FALSE(line.wire.written.contains("bez plus"));
        EXPECT_TRUE(line.wire.written.endsWith("&MLEND"));
    }
    {
        ServiceLine line;
        const QString message = failureOf([&] {
            line.run([&](TTarnikServiceCommands &c) {
                // The terminal falls silent only inside the callback, when it has already been
                // addressed and identified. Set before run(), the fault would strike the opening
                // of the session and not the wait for the confirmation of the text.
                line.wire.line.changeTerminal(1, [](SimTerminal &t) { t.faults.silent = true; });
                c.SendText(QStringLiteral("AB"));
            });
        });
        EXPECT_EQ(message, QStringLiteral("Chyba příjmu kontrolního znaku po odesílání textu do terminálu: SERVIS !"));
        EXPECT_TRUE(line.wire.written.endsWith("&MLEND"));
    }
}

TEST(TarnikService, OnlyPicturesThatFitTheLengthFieldAreLoaded)
{
    QTemporaryDir dir;
    // The file object is destroyed when the lambda returns, which flushes and closes the file
    // before loadLogo reads it. EXPECT_TRUE is used because the ASSERT macros cannot stand in a
    // function that returns a value.
    auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // An accepted picture is returned as the very bytes of the file, not encoded anew.
    const QByteArray small = bmpPicture(8, 8);
    EXPECT_EQ(TTarnikServiceCommands::loadLogo(file("small.bmp", small)), small);
    // The content decides, not the name: plain text is refused in spite of its .bmp ending.
    const QString text = file("text.bmp", "this is no picture");
    EXPECT_EQ(failureOf([&] { TTarnikServiceCommands::loadLogo(text); }),
              QStringLiteral("Soubor \"%1\" není obrázek!").arg(text));
    const QString big = file("big.bmp", bmpPicture(200, 200));
    // This guards the test itself: a picture within the limit would prove nothing below. The limit
    // follows from the five-digit length field, since 99992 + 7 = 99999, while 200 x 200 pixels
    // take 120054 bytes.
    ASSERT_GT(QFileInfo(big).size(), maxLogoFileSize);
    EXPECT_EQ(failureOf([&] { TTarnikServiceCommands::loadLogo(big); }),
              QStringLiteral("Logo je příliš velké (%1 bajtů), terminál přijme nejvýše 99992 bajtů!")
                  .arg(QFileInfo(big).size()));
}

// ---- over a pseudo-terminal and TCP -------------------------------------------------------------

class NoWaitClock final : public LineClock {
public:
    // The pauses between commands return at once, so these tests do not wait for them. Waiting for
    // answers is governed separately, by the timeouts that run() sets.
    void sleep(int) override {}
    void preciseWait(int) override {}
};

enum class Road { Pty, Tcp };

// Each test runs once per road, against a real port or socket. No channel factory is put into the
// environment, so the driver opens its own channel from the settings.
class TarnikServiceRoads : public testing::TestWithParam<Road> {
protected:
    void SetUp() override
    {
        line.addTerminal(simTerminal(1, 13, QStringLiteral("02.20")));
        settings.setString(QStringLiteral("ID"), QStringLiteral("T5"), true);
        settings.setString(QStringLiteral("Name"), QStringLiteral("Vrátnice"), true);
        settings.setString(QStringLiteral("Type"), QStringLiteral("TR500"), true);
        settings.setString(QStringLiteral("Params"), QStringLiteral("Address=1"), true);
        // The settings must match the simulator end that is created: CommType 1 with host and
        // port, CommType 2 with port name and baud rate. The end is started first because its port
        // number or name is known only then.
        if (GetParam() == Road::Tcp) {
            tcp = std::make_unique<TarnikSimTcpServer>(line);
            settings.setInteger(QStringLiteral("CommType"), 1, true);
            settings.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
            settings.setInteger(QStringLiteral("Port"), tcp->port(), true);
        } else {
            pty = std::make_unique<TarnikSimPty>(line);
            settings.setInteger(QStringLiteral("CommType"), 2, true);
            settings.setString(QStringLiteral("ComPort"), pty->portName(), true);
            settings.setInteger(QStringLiteral("BaudRate"), 115200, true);
        }
    }

    void run(const std::function<void(TTarnikServiceCommands &)> &work)
    {
        LineEnvironment environment;
        environment.clock = &clock;
        // The simulator answers at once: short listening keeps the test quick.
        ServiceTimeouts timeouts;
        timeouts.answerSilenceMs = 300;
        timeouts.answerIntervalMs = 300;
        timeouts.confirmationMs = 3000;
        runOnTerminal(settings, environment, timeouts, work);
        // Exactly one of the two ends exists. It has to settle before the test looks at the
        // received bytes, as the simulator works beside the driver and might not yet have taken in
        // the final &MLEND.
        if (tcp)
            tcp->settle();
        else
            pty->settle();
    }

    NoWaitClock clock;
    // The line is declared before the two ends built on it, so they are destroyed first and never
    // outlive it.
    kvorix::testkit::tarniksim::TarnikSimLine line;
    TGConfigurationContainer settings;
    std::unique_ptr<TarnikSimTcpServer> tcp;
    std::unique_ptr<TarnikSimPty> pty;
};

// All three commands share one session, so this also shows that a text and a logo leave the line
// usable for what follows.
TEST_P(TarnikServiceRoads, TextLogoAndInstructionReachTheTerminal)
{
    const QByteArray picture = bmpPicture(12, 7);
    QString answer;
    run([&](TTarnikServiceCommands &c) {
        c.SendText(QStringLiteral("AB"));
        c.SendLogo(picture);
        answer = c.SendServiceInstruction(QStringLiteral("#INF$6+"));
    });
    const QByteArray received = line.received();
    const QByteArray text = QByteArray("4142") + QByteArray(2, '\0');
    EXPECT_TRUE(received.contains("#CMD$2+000101" + text + static_cast<char>(simCheckByte(text))));
    const QByteArray hex = picture.toHex().toUpper();
    EXPECT_TRUE(received.contains("#CMD$2+" + QByteArray::number(picture.size() + 7).rightJustified(5, '0') + "2" + hex
                                  + static_cast<char>(simCheckByte(hex))));
    // The bare head is followed directly by the release: nothing, not even a star or check byte,
    // is sent between them.
    EXPECT_TRUE(received.endsWith("#INF$6+&MLEND"));
    EXPECT_EQ(line.terminal(1).displayText, QByteArray("AB"));
    EXPECT_EQ(line.terminal(1).logo, picture);
    // The comparison stops at the star, because the check byte comes behind it.
    EXPECT_TRUE(answer.startsWith(QStringLiteral("+V02.20*")));
}

INSTANTIATE_TEST_SUITE_P(Roads, TarnikServiceRoads, testing::Values(Road::Pty, Road::Tcp),
                         [](const testing::TestParamInfo<Road> &info) {
                             // The names become part of the test names, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return info.param == Road::Pty ? std::string("Pty") : std::string("Tcp");
                         });

} // namespace
