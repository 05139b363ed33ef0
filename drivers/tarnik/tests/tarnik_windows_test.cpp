// The driver's windows in a graphical application (offscreen): the choice of
// the template's source, the fingerprint image, and reading a template
// through them from the terminal's module, the windows then coming from the
// driver's windows plug-in as in the program.

#include "DriverLibrary.h"
#include "TF_Unifinger_SelectSource.h"
#include "TFingerImageForm.h"
#include "TGConfigurationContainer.h"
#include "TarnikSimTransports.h"
#include "TarnikTerminalType.h"
#include "TarnikTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// Acts on the next modal window of that object name once it is shown. (The
// plug-in's window classes are its own: the windows are found by name.)
void whenShown(const QString &name, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget *window = QApplication::activeModalWidget();
        if (window && window->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            act(window);
        }
    });
    timer->start(5);
}

template <class W>
W *child(QWidget *window, const char *name)
{
    W *found = window->findChild<W *>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

const QString sourceWindow = QStringLiteral("F_Unifinger_SelectSource");
const QString imageWindow = QStringLiteral("FingerImageForm");

FingerImageRecord threeByTwo()
{
    FingerImageRecord record;
    record.bytes = QByteArray(28, '\0');
    record.bytes[0] = 3;
    record.bytes[4] = 2;
    record.bytes.append(char(0b110101)); // bits 1, 0, 1, 0, 1, 1
    return record;
}

TEST(TarnikWindows, TemplateSourceChoice)
{
    TF_Unifinger_SelectSource window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zdroj načtení šablony"));
    EXPECT_TRUE(window.RB_CurrentFinger->isChecked());
    EXPECT_FALSE(window.E_TemplateNumber->isEnabled());
    EXPECT_EQ(window.acceptChoice(), QString());
    EXPECT_EQ(window.templateNumber(), 0);

    window.RC_ExistingTemplate->click();
    EXPECT_TRUE(window.E_TemplateNumber->isEnabled());
    EXPECT_TRUE(window.L_TemplateNumber->isEnabled());
    window.E_TemplateNumber->setText(QStringLiteral("x"));
    EXPECT_EQ(window.acceptChoice(),
              QStringLiteral("Chybně zadáno číslo šablony!\r'x' není platné celé číslo"));
    window.E_TemplateNumber->setText(QStringLiteral("7"));
    EXPECT_EQ(window.acceptChoice(), QString());
    EXPECT_EQ(window.templateNumber(), 7);
    window.RB_CurrentFinger->click();
    EXPECT_FALSE(window.E_TemplateNumber->isEnabled());
}

TEST(TarnikWindows, FingerprintImage)
{
    const QImage image = fingerImage(threeByTwo());
    ASSERT_EQ(image.size(), QSize(3, 2));
    QList<QPoint> black;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            if (image.pixelColor(x, y) == Qt::black)
                black << QPoint(x, y);
    EXPECT_EQ(black, QList<QPoint>({QPoint(1, 0), QPoint(0, 1)}));

    TFingerImageForm form(nullptr, 80, threeByTwo());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Otisk"));
    EXPECT_EQ(form.L_QualityValue->text(), QStringLiteral("80 %"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.Image->pixmap().isNull());
}

std::unique_ptr<SimTerminalObject> moduleTerminal(const QString &params)
{
    auto object = terminalOnLine(QStringLiteral("TR500F"), QStringLiteral("02.10"), params);
    object->api->beginCommunication(16, {});
    return object;
}

TEST(TarnikWindows, ReadingATemplateThroughTheWindows)
{
    auto object = moduleTerminal(QStringLiteral("Address=1"));
    const QByteArray stored(384, '\x77');
    object->wire.line.changeModule(1, [&](SimFingerModule &m) { m.templates << qMakePair(7u, stored); });
    std::uint8_t buffer[384] = {};
    std::int32_t size = -1;

    // Storno in the source window: nothing read, the size untouched.
    whenShown(sourceWindow, [](QWidget *w) { child<QPushButton>(w, "Button2")->click(); });
    object->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, -1);

    // A stored template by its number; the converter connection is renewed first.
    const int connects = object->wire.connects;
    whenShown(sourceWindow, [](QWidget *w) {
        child<QRadioButton>(w, "RC_ExistingTemplate")->click();
        child<QLineEdit>(w, "E_TemplateNumber")->setText(QStringLiteral("7"));
        child<QPushButton>(w, "B_OK")->click();
    });
    object->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, 384);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), 384), stored);
    EXPECT_EQ(object->wire.connects, connects + 1);

    // A finger scanned now, its image shown and dropped with Storno.
    auto imaging = moduleTerminal(QStringLiteral("Address=1\rShow finger print image=ano"));
    QByteArray image = threeByTwo().bytes;
    imaging->wire.line.changeModule(1, [&](SimFingerModule &m) { m.image = image; });
    whenShown(sourceWindow, [](QWidget *w) {
        child<QPushButton>(w, "B_OK")->click();
        whenShown(imageWindow, [](QWidget *f) { child<QPushButton>(f, "BitBtn2")->click(); });
    });
    size = -1;
    imaging->api->readCurrentTemplate(buffer, &size);
    EXPECT_EQ(size, 0);
}

// The waiting windows of the plug-in as they were shown, and whether each was
// made in the application's thread.
class SplashesShown final : public QObject {
public:
    SplashesShown() { qApp->installEventFilter(this); }
    ~SplashesShown() override { qApp->removeEventFilter(this); }
    QStringList texts;
    bool inApplicationThread = true;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("DriverSplash")) {
            const auto *label = watched->findChild<QLabel *>();
            texts << (label ? label->text() : QString());
            inApplicationThread = inApplicationThread && QThread::currentThread() == qApp->thread();
        }
        return false;
    }
};

bool splashLeft()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("DriverSplash"))
            return true;
    return false;
}

// The work in a thread of its own while this thread handles events: a host's
// calls to the terminal run aside while its windows answer. The work's
// failure comes back here.
void aside(const std::function<void()> &work)
{
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    thread.join();
    // What the work left queued (a waiting window to close).
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (failure)
        std::rethrow_exception(failure);
}

std::unique_ptr<SimTerminalObject> head(const QString &type, const QString &params,
                                        const QString &windowsPlugin = QString())
{
    TerminalSetup setup;
    setup.type = type;
    setup.params = params;
    setup.windowsPlugin = windowsPlugin;
    auto object = makeTerminal(setup);
    const int index = typeIndexOfName(type);
    object->wire.line.addTerminal(simTerminal(1, index, QStringLiteral("02.20")));
    if (index == 8)
        object->wire.line.addModule(SimFingerModule {});
    object->api->beginCommunication(8, {});
    return object;
}

// The connection test of a reader head runs aside in the program: the head's
// waiting window and the fingerprint's window come up in the application's
// thread, the call waiting for the answer.
TEST(TarnikWindows, ACallFromAnotherThreadShowsItsWindowsInTheApplicationsThread)
{
    SplashesShown splashes;
    auto contactless = head(QStringLiteral("CRH10"), QStringLiteral("Address=1"));
    contactless->wire.pending = "1234ABCD\r\n";
    QString text;
    aside([&] { contactless->api->testOfConnection(text); });
    EXPECT_EQ(text, QStringLiteral("1234ABCD00000000"));
    // No card shown while the window waited: said so.
    aside([&] { contactless->api->testOfConnection(text); });
    EXPECT_EQ(text, QStringLiteral("Čtecí hlava nepřečetla během testu žádnou kartu."));

    auto finger = head(QStringLiteral("FRH10"), QStringLiteral("Address=1\rShow finger print image=ano"));
    finger->wire.line.changeModule(1, [](SimFingerModule &m) { m.image = threeByTwo().bytes; });
    bool askedInApplicationThread = false;
    whenShown(imageWindow, [&](QWidget *w) {
        askedInApplicationThread = QThread::currentThread() == qApp->thread();
        child<QPushButton>(w, "BitBtn1")->click();
    });
    aside([&] { finger->api->testOfConnection(text); });
    EXPECT_TRUE(askedInApplicationThread);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Načtena šablona:\r5A  5A  "))) << text.toStdString();

    EXPECT_EQ(splashes.texts, (QStringList{QStringLiteral("Přiložte kartu ke čtecí hlavě ..."),
                                          QStringLiteral("Přiložte kartu ke čtecí hlavě ..."),
                                          QStringLiteral("Přiložte prst ke čtecí hlavě ...")}));
    EXPECT_TRUE(splashes.inApplicationThread);
    EXPECT_FALSE(splashLeft());
}

// A program installed without the windows plug-in reads keys and templates
// all the same without the waiting window; only a window that must ask the
// user fails, with the loader's words, before the finger is asked for.
TEST(TarnikWindows, WithoutThePluginOnlyTheWaitingWindowIsLeftOut)
{
    const QString missing = QDir::tempPath() + QStringLiteral("/kvorix-no-windows/Tarnik_Windows.so");
    SplashesShown splashes;
    auto contactless = head(QStringLiteral("CRH10"), QStringLiteral("Address=1"), missing);
    contactless->wire.pending = "1234ABCD\r\n";
    QString key;
    aside([&] { contactless->api->readCurrentKeyID(3000, true, key); });
    EXPECT_EQ(key, QStringLiteral("1234ABCD00000000"));

    std::uint8_t buffer[384] = {};
    std::int32_t size = -1;
    auto finger = head(QStringLiteral("FRH10"), QStringLiteral("Address=1"), missing);
    aside([&] { finger->api->readCurrentTemplate(buffer, &size); });
    EXPECT_EQ(size, 384);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_TRUE(splashes.texts.isEmpty());

    auto imaging = head(QStringLiteral("FRH10"), QStringLiteral("Address=1\rShow finger print image=ano"), missing);
    size = -1;
    const QString failure = failureOf([&] { aside([&] { imaging->api->readCurrentTemplate(buffer, &size); }); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Okno nelze zobrazit!\rKnihovnu \"%1\" nelze načíst!\r").arg(missing)))
        << failure.toStdString();
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(imaging->wire.written.contains(char(0x21))) << "refused before the finger was asked for";
}

// The shipped library, opened as the program opens it, finds its windows
// plug-in beside itself (drivers/Windows/).
TEST(TarnikWindows, TheShippedLibraryShowsTheWindowsOfThePluginBesideIt)
{
    DriverLibrary driver(TEST_SHIPPED_TARNIK_PATH);
    ASSERT_TRUE(driver.isOpen()) << dlerror();
    kvorix::testkit::tarniksim::TarnikSimLine line;
    line.addTerminal(simTerminal(1, typeIndexOfName(QStringLiteral("TR200F")), QStringLiteral("02.20")));
    line.addModule(SimFingerModule {});
    kvorix::testkit::tarniksim::TarnikSimTcpServer server(line);
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), QStringLiteral("F1"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Otisky"), true);
    c.setString(QStringLiteral("Type"), QStringLiteral("TR200F"), true);
    c.setInteger(QStringLiteral("CommType"), 1, true);
    c.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
    c.setInteger(QStringLiteral("Port"), server.port(), true);
    c.setString(QStringLiteral("Params"), QStringLiteral("Address=1"), true);
    QString error;
    const int h = driver.registerBytes(QStringLiteral("F1"), c.saveToByteArray(), &error);
    ASSERT_GT(h, 0) << error.toStdString();
    ASSERT_EQ(driver.beginCommunication(h, 16, u""), -1) << driver.lastError(h).toStdString();
    bool shown = false;
    whenShown(sourceWindow, [&shown](QWidget *w) {
        shown = true;
        child<QPushButton>(w, "Button2")->click();
    });
    std::uint8_t buffer[384];
    std::int32_t size = -1;
    EXPECT_EQ(driver.readCurrentTemplate(h, buffer, &size), -1) << driver.lastError(h).toStdString();
    EXPECT_TRUE(shown);
    EXPECT_EQ(size, -1) << "Storno reads nothing";
    EXPECT_EQ(driver.endCommunication(h), -1);
    EXPECT_EQ(driver.unRegisterTerminal(h), -1);
}

} // namespace
