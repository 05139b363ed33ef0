// The program's main block: the machine's time zone named once, the
// language, the application identifier, the start logo, the data module (which
// connects, logs the user in, checks the database or creates it at the first
// start), the program's services, then the main window.
#include "ProgramServices.h"
#include "StartupLanguage.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TStartingLogoForm.h"

#include "GTranslate.h"
#include "LocalTimeZone.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Torven"));
    QCoreApplication::setApplicationName(QStringLiteral("KVORIX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVORIX_VERSION));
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

    TMainDataModule dataModule;
    const TStartResult start = dataModule.create();
    if (start.terminate) {
        delete StartingLogoForm.data();
        return start.exitCode;
    }
    const TProgramServices services(dataModule);

    int result = 0;
    {
        TMainWindow_SK window;
        window.show();
        result = app.exec();
    }
    return result;
}
