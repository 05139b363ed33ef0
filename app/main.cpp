// The program's main block: the language, the application's identifier and
// configuration, the data module (which connects, logs the user in, checks the
// database or creates it at the first start), then the main window.
#include "DBSecurity.h"
#include "GTranslate.h"
#include "TConnection.h"
#include "TQORAbstractDataModule.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Torven"));
    QCoreApplication::setApplicationName(QStringLiteral("KVORIX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVORIX_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kvorix"));
    initTranslation();
    applyLanguageSwitch(QCoreApplication::arguments());

    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    TAbstractDataModule::loadApplicationCCF();
    TQORAbstractDataModule dataModule;
    const TStartResult start = dataModule.create();
    if (start.terminate)
        return start.exitCode;

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainWindow"));
    window.resize(1024, 700);
    dataModule.security()->getRightMenuItem(window.menuBar());
    window.statusBar()->showMessage(dataModule.connection().connected()
                                        ? QStringLiteral("Uživatel: %1").arg(dataModule.security()->userName())
                                        : QStringLiteral("Databáze není připojena"));
    window.show();
    return app.exec();
}
