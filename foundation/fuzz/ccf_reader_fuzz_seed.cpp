// Writes a few valid saved containers as the fuzzer's starting corpus.
#include "TGConfigurationContainer.h"

#include <QFile>

// Takes the output folder as its first argument; the exit code is 2 without it and 1 when a seed
// file cannot be opened.
int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    TGConfigurationContainer c;
    c.setString("Name", QStringLiteral("Terminál čtečka"), true);
    c.setInteger("BaudRate", 19200, true);
    c.setBoolean("NoMonitoring", true, true);
    c.setDateTimeDefault("Since", 45000.25, 0);
    c.setFloatDefault("Ratio", -1.5, 0);
    c.setBinaryObject("Logo", QByteArray("PNG\x89", 4), true);
    c.setUnSortedContext("Columns/Grid", true)->currentSetString("b", QString(300, 'x'), true);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int index = 0;
    // The whole container goes to seed0 and its "Columns" element alone to seed1, so the corpus
    // also holds an inner element saved as a root of its own.
    for (const TGConfigurationContainer *e : {&c, c.currentFindElement("Columns")}) {
        QFile file(QStringLiteral("%1/seed%2").arg(folder).arg(index++));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(e->saveToByteArray());
    }
    return 0;
}
