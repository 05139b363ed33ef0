// The program's main block.
#include "GTranslate.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Torven"));
    QCoreApplication::setApplicationName(QStringLiteral("KVORIX"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVORIX_VERSION));
    initTranslation();
    applyLanguageSwitch(QCoreApplication::arguments());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kvorix"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
