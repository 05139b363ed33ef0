#include "ClerkAtTheKeyboard.h"

#include "TCSB_Osoba.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>

using namespace kvorix::testkit;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool matches(const QWidget *window, const QString &name)
{
    return name.isEmpty() || window->objectName() == name
        || QLatin1String(window->metaObject()->className()) == name;
}

} // namespace

void ClerkJourney::SetUp()
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    ProgramRun::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(m_userHome.isValid());
    m_previousUserHome = qgetenv("HOME");
    qputenv("HOME", m_userHome.path().toUtf8());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_userHome.path());
    // The program's own opening runs; only the desktop behind it is stood in for.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    ASSERT_TRUE(startOnTestDatabase(arguments()));
    takeMessages();
    showMessageBoxes = true;
    watchForUnansweredMessages();
    window->resize(1100, 800);
    window->activateWindow();
    ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow(); })) << "the main window never became active";
}

void ClerkJourney::watchForUnansweredMessages()
{
    m_watchdog = new QTimer(window.get());
    m_watchdog->setInterval(500);
    auto since = std::make_shared<QElapsedTimer>();
    auto box = std::make_shared<QPointer<QMessageBox>>();
    QObject::connect(m_watchdog, &QTimer::timeout, [since, box] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (shown != box->data()) {
            *box = shown;
            since->start();
        } else if (shown && since->elapsed() > kWait) {
            ADD_FAILURE() << "a message nobody answered: " << shown->text().toStdString();
            shown->reject();
        }
    });
    m_watchdog->start();
}

void ClerkJourney::TearDown()
{
    showMessageBoxes = false;
    if (m_watchdog)
        m_watchdog->stop();
    // Whatever a failed step left open goes before the program ends.
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        QApplication::processEvents();
    }
    ProgramRun::TearDown();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    if (!m_previousUserHome.isEmpty())
        qputenv("HOME", m_previousUserHome);
}

::testing::AssertionResult ClerkJourney::throughModals(const std::function<void()> &trigger,
                                                       const QList<ModalStep> &windows)
{
    int next = 0;
    bool busy = false;
    QPointer<QWidget> last;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (busy || next >= windows.size() || !w || !w->isVisible() || w == last.data()
            || !matches(w, windows[next].name))
            return;
        // The steps turn the window's own event loop: this watcher waits meanwhile.
        busy = true;
        last = w;
        windows[next].steps(w);
        // A window the steps failed to close would hold every wait below it.
        if (last && !::testing::Test::HasFailure() && !waitUntil([&] { return !last || !last->isVisible(); }))
            ADD_FAILURE() << "the window " << windows[next].name.toStdString() << " stayed open after its steps";
        if (last && last->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(last.data()))
                dialog->reject();
        ++next;
        busy = false;
    });
    watcher.start();
    trigger();
    if (!waitUntil([&] { return next == windows.size() && !busy && (!last || !last->isVisible()); })) {
        if (next < windows.size())
            return ::testing::AssertionFailure() << "no modal window " << windows[next].name.toStdString()
                                                 << " appeared";
        return ::testing::AssertionFailure() << "the last window stayed open";
    }
    return ::testing::AssertionSuccess();
}

QString ClerkJourney::answerMessage(const std::function<void()> &trigger, const QString &answerKeys)
{
    QString text;
    EXPECT_TRUE(throughModal(QStringLiteral("QMessageBox"), trigger, [&](QWidget *box) {
        text = qobject_cast<QMessageBox *>(box)->text();
        ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); })) << "the question never took the keyboard";
        keys(answerKeys);
        waitUntil([box] { return !box->isVisible(); });
    }));
    return text;
}

TCSB_Osoba *ClerkJourney::openPersonsList()
{
    EXPECT_TRUE(goToMenuItem(QStringLiteral("alt+e"), {window->findChild<QMenu *>(QStringLiteral("Seznamy"))},
                             QStringLiteral("MI_Osoby")));
    keys(QStringLiteral("Return"));
    TCSB_Osoba *list = nullptr;
    if (!waitUntil([&] {
            list = window->findChild<TCSB_Osoba *>();
            return list && list->isVisible() && list->GetDataSet() && list->GetDataSet()->active();
        })) {
        ADD_FAILURE() << "the persons list did not open";
        return nullptr;
    }
    return list;
}

QStringList ClerkJourney::rows(const QString &sql)
{
    QStringList out;
    TDataSet q(&module->connection());
    q.setSQL(sql);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << q.field(i)->asString().trimmed();
        out << values.join(u'|');
    }
    return out;
}

QString ClerkJourney::pdfText(const QString &file)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

QString ClerkJourney::sheetText(const QString &file)
{
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/sharedStrings.xml")})
           + run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
}
