#include "ProgramStart.h"

#include "ProgramServices.h"
#include "StartupLanguage.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TStartingLogoForm.h"

#include "GTranslate.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

int runProgram(QApplication &app, const TStartProbe &probe)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Torven"));
    QCoreApplication::setApplicationName(QStringLiteral("KVORIX"));
    QLocale::setDefault(programLocale(QLocale::system()));
    initTranslation();
    applyStartLanguage(QCoreApplication::arguments().mid(1));
    registerApplicationWindows();
    installStartDialogs();

    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    TAbstractDataModule::loadApplicationCCF();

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
        if (probe.windowShown)
            QTimer::singleShot(0, &window, [&] { probe.windowShown(window); });
        result = app.exec();
    }
    return result;
}
