// What the unattended reader maps once it has opened driver libraries: opens
// each driver named on the command line through the program's own loading
// code (the drivers folder beside the program folder given first), registers
// a terminal on it, and prints the files the process then maps, one a line.
// no_window_libraries.cmake judges them. Answers 1 when a driver cannot be
// opened or registered.
//
//   reader_driver_maps_probe <program folder> <driver>...

#include "ProgramFolder.h"
#include "TGConfigurationContainer.h"
#include "TGException.h"
#include "TTerminalDriverLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream out(stdout), err(stderr);
    if (arguments.size() < 3) {
        err << "usage: reader_driver_maps_probe <program folder> <driver>...\n";
        return 2;
    }
    setProgramFolder(arguments[1]);
    std::vector<std::unique_ptr<TTerminalDriverLibrary>> drivers;
    try {
        for (const QString &name : arguments.mid(2)) {
            drivers.push_back(std::make_unique<TTerminalDriverLibrary>(name));
            TGConfigurationContainer settings;
            settings.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
            settings.setString(QStringLiteral("Name"), name, true);
            settings.setString(QStringLiteral("Params"), QStringLiteral("Address=1"), true);
            const int handle = drivers.back()->registerTerminal(QStringLiteral("T1"), settings);
            drivers.back()->unRegisterTerminal(handle);
        }
    } catch (const TGException &e) {
        err << e.message() << '\n';
        return 1;
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        err << "/proc/self/maps: " << maps.errorString() << '\n';
        return 1;
    }
    QSet<QString> printed;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path < 0)
            continue;
        const QString file = QString::fromLocal8Bit(line.mid(path));
        if (!printed.contains(file)) {
            printed.insert(file);
            out << file << '\n';
        }
    }
    return 0;
}
