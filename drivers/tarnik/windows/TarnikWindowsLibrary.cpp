// The Tarnik driver's windows plug-in: its one export, the table of the
// windows the driver shows.

#include "DriverWindowsPlugin.h"
#include "TF_Unifinger_SelectSource.h"
#include "TFingerImageForm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace kvorix::tarnik {

namespace {

void *showSplash(const QString &text)
{
    auto *frame = new QFrame(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(new QLabel(text, frame));
    frame->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame->move(screen->availableGeometry().center() - frame->rect().center());
    frame->show();
    QCoreApplication::processEvents();
    return frame;
}

void closeSplash(void *splash)
{
    auto *frame = static_cast<QFrame *>(splash);
    frame->hide();
    delete frame;
}

bool confirmFingerImage(int quality, const FingerImageRecord &record)
{
    TFingerImageForm form(nullptr, quality, record);
    return form.exec() == QDialog::Accepted;
}

bool selectTemplateSource(bool &existingTemplate, int &templateNumber)
{
    TF_Unifinger_SelectSource source;
    if (source.exec() != QDialog::Accepted)
        return false;
    existingTemplate = source.existingTemplateChosen();
    templateNumber = source.templateNumber();
    return true;
}

const DriverWindowsTable windows {showSplash, closeSplash, confirmFingerImage, selectTemplateSource};

} // namespace

} // namespace kvorix::tarnik

extern "C" __attribute__((visibility("default"))) const kvorix::tarnik::DriverWindowsTable *driverWindows()
{
    return &kvorix::tarnik::windows;
}
