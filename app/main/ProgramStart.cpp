#include "ProgramStart.h"

#include "MainWindowPictures.h"
#include "ProgramServices.h"
#include "StartupLanguage.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TStartingLogoForm.h"

#include "DisabledForm.h"
#include "LockWaitWindow.h"
#include "GTranslate.h"
#include "StandardIcons.h"
#include "TerminationSignal.h"

#include <QApplication>
#include <QLocale>
#include <QSessionManager>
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
    showLockWaitsInWindows();

    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    TAbstractDataModule::loadApplicationCCF();
    finishInterruptedBackupWork();

    // SIGTERM (a logout, the system's shutdown), SIGHUP and SIGINT end the
    // program as its close does; before the main window there is nothing to save.
    TMainWindow_SK *mainWindow = nullptr;
    watchTerminationSignal(&app, [&mainWindow] {
        if (mainWindow)
            mainWindow->endAsRequested();
        else
            QCoreApplication::exit(0);
    });

    StartingLogoForm = new TStartingLogoForm;
    StartingLogoForm->show();
    QCoreApplication::processEvents();

    if (probe.dataModuleStarting)
        probe.dataModuleStarting();
    TMainDataModule dataModule;
    const TStartResult start = dataModule.create();
    if (start.terminate || terminationRequested()) {
        delete StartingLogoForm.data();
        return start.terminate ? start.exitCode : 0;
    }
    if (probe.dataModuleReady)
        probe.dataModuleReady();
    const TProgramServices services(dataModule);

    int result = 0;
    {
        TMainWindow_SK window;
        mainWindow = &window;
        // The session's end (a logout) may end the program without a word:
        // what a close saves is stored when the session says it ends.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                         [&window](QSessionManager &) { window.saveForSessionEnd(); });
        window.show();
        // What the start built and let go of (the definition read, the logo,
        // the font lists) goes back to the system once the window has been
        // painted: the C library keeps freed memory of the main heap, in
        // pieces too small to give back on its own, for the program's whole
        // life.
        QTimer::singleShot(0, &window, [] { malloc_trim(0); });
        if (probe.windowShown)
            QTimer::singleShot(0, &window, [&] { probe.windowShown(window); });
        if (!terminationRequested())
            result = app.exec();
        mainWindow = nullptr;
    }
    return result;
}
