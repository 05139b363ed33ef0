#include "ProgramStart.h"

#include "MainWindowPictures.h"
#include "ProgramServices.h"
#include "StartupLanguage.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TStartingLogoForm.h"

#include "DisabledForm.h"
#include "GTranslate.h"
#include "StandardIcons.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <malloc.h>

int runProgram(QApplication &app, const TStartProbe &probe)
{
    // The machine's fonts are read on this thread when the start logo first
    // needs them: a thread of their own kept their lists in a heap of its own
    // (0.3 MiB more while the program idles) and gained the start nothing, as
    // the logo waited for them.
    readStandardIconsOnDemand();
    keepDisabledWindowsOpen();
    QCoreApplication::setOrganizationName(QStringLiteral("Torven"));
    QCoreApplication::setApplicationName(QStringLiteral("KVORIX"));
    // Every window of the program, the list windows inside the main one too.
    QApplication::setWindowIcon(programIcon());
    QLocale::setDefault(programLocale(QLocale::system()));
    initTranslation();
    applyStartLanguage(QCoreApplication::arguments().mid(1));
    registerApplicationWindows();
    installStartDialogs();

    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    TAbstractDataModule::loadApplicationCCF();
    finishInterruptedBackupWork();

    StartingLogoForm = new TStartingLogoForm;
    StartingLogoForm->show();
    QCoreApplication::processEvents();

    if (probe.dataModuleStarting)
        probe.dataModuleStarting();
    TMainDataModule dataModule;
    const TStartResult start = dataModule.create();
    if (start.terminate) {
        delete StartingLogoForm.data();
        return start.exitCode;
    }
    if (probe.dataModuleReady)
        probe.dataModuleReady();
    const TProgramServices services(dataModule);

    int result = 0;
    {
        TMainWindow_SK window;
        window.show();
        // What the start built and let go of (the definition read, the logo,
        // the font lists) goes back to the system once the window has been
        // painted: the C library keeps freed memory of the main heap, in
        // pieces too small to give back on its own, for the program's whole
        // life.
        QTimer::singleShot(0, &window, [] { malloc_trim(0); });
        if (probe.windowShown)
            QTimer::singleShot(0, &window, [&] { probe.windowShown(window); });
        result = app.exec();
    }
    return result;
}
