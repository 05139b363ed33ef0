#include "TerminalDriverList.h"

#include "BrokerText.h"
#include "ProgramLayout.h"

#include <QDir>

QStringList terminalDriverNames(const QString &driversFolder)
{
    static const QLatin1String suffix(".so");
    QStringList names;
    const QFileInfoList entries =
        QDir(driversFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || !entry.isFile() || name.size() <= suffix.size()
            || !name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // Only the suffix goes: "so.so" is the driver "so". A name that could not
        // travel to a broker in one request line is no driver's.
        const QString driver = name.left(name.size() - suffix.size());
        if (!holdsBrokerControlCharacter(driver))
            names << driver;
    }
    return names;
}

QStringList installedTerminalDrivers()
{
    return terminalDriverNames(programLayout().driverFolder());
}
