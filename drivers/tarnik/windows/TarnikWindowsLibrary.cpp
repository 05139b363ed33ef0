// The Tarnik driver's windows plug-in: its one export, the table of the
// windows the driver shows, each made in the application's thread whichever
// thread the driver calls from.

#include "DriverWindowsPlugin.h"
#include "TF_Unifinger_SelectSource.h"
#include "TFingerImageForm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QThread>

namespace kvorix::tarnik {

namespace {

bool inApplicationThread() { return QThread::currentThread() == qApp->thread(); }

// A window that answers: made in the application's thread, the caller held
// until it is closed. The host's waiting cursor does not stay over it.
template <class Answer>
bool askInApplicationThread(Answer answer)
{
    bool result = false;
    const auto ask = [&] {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        result = answer();
        QApplication::restoreOverrideCursor();
    };
    if (inApplicationThread())
        ask();
    else
        QMetaObject::invokeMethod(qApp, ask, Qt::BlockingQueuedConnection);
    return result;
}

// The work in the application's thread: at once there, else queued without
// waiting. Works queued from one thread run in the order queued.
template <class Work>
void runInApplicationThread(Work work)
{
    if (inApplicationThread())
        work();
    else
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

// What the driver holds of a waiting indicator: the frame, once the
// application's thread has made it. Showing a window may handle the events
// queued meanwhile (the close among them): a close met while the frame is
// being shown is only noted, and done once the showing is over.
struct Splash {
    QPointer<QFrame> frame;
    bool showing = false;
    bool closed = false;
};

QFrame *splashFrame(const QString &text)
{
    auto *frame = new QFrame(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    frame->setObjectName(QStringLiteral("DriverSplash"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(new QLabel(text, frame));
    frame->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame->move(screen->availableGeometry().center() - frame->rect().center());
    return frame;
}

void closeNow(Splash *splash)
{
    delete splash->frame.data();
    delete splash;
}

void *showSplash(const QString &text)
{
    auto *splash = new Splash;
    const bool here = inApplicationThread();
    // A text of its own: the caller's may be a literal of the driver, whose
    // library can be unloaded while the frame is still shown or queued.
    const QString owned(text.constData(), text.size());
    runInApplicationThread([splash, text = owned] {
        splash->showing = true;
        splash->frame = splashFrame(text);
        splash->frame->show();
        splash->showing = false;
        if (splash->closed)
            closeNow(splash);
    });
    // Called in the application's thread, the caller waits next without
    // handling events: the frame is painted now.
    if (here)
        QCoreApplication::processEvents();
    return splash;
}

void closeSplash(void *handle)
{
    auto *splash = static_cast<Splash *>(handle);
    runInApplicationThread([splash] {
        splash->closed = true;
        if (!splash->showing)
            closeNow(splash);
    });
}

bool confirmFingerImage(int quality, const FingerImageRecord &record)
{
    return askInApplicationThread([&] {
        TFingerImageForm form(nullptr, quality, record);
        return form.exec() == QDialog::Accepted;
    });
}

bool selectTemplateSource(bool &existingTemplate, int &templateNumber)
{
    return askInApplicationThread([&] {
        TF_Unifinger_SelectSource source;
        if (source.exec() != QDialog::Accepted)
            return false;
        existingTemplate = source.existingTemplateChosen();
        templateNumber = source.templateNumber();
        return true;
    });
}

const DriverWindowsTable windows {showSplash, closeSplash, confirmFingerImage, selectTemplateSource};

} // namespace

} // namespace kvorix::tarnik

extern "C" __attribute__((visibility("default"))) const kvorix::tarnik::DriverWindowsTable *driverWindows()
{
    return &kvorix::tarnik::windows;
}
