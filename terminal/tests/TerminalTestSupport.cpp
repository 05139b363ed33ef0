/*
 * Lets terminal tests run inside one Qt application, compare a thrown error as plain text, and
 * describe a test driver terminal without a database.
 */
#include "TerminalTestSupport.h"

#include "ProgramFolder.h"
#include "TGException.h"

#include <QApplication>

namespace terminaltest {

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to these, so they must live as long as it does; it is
        // never deleted.
        static int argc = 1;
        static char name[] = "terminal_tests";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR));
}

// An exception of neither caught type passes on to the caller.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TGException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QStringLiteral("<no error>");
}

void testDriverSettings(TGConfigurationContainer &c, const QString &id, const QString &params)
{
    // Otherwise a reused container could keep the Params of an earlier terminal when params is
    // empty.
    c.currentClear();
    c.currentSetString(QStringLiteral("ID"), id, true);
    c.currentSetString(QStringLiteral("Name"), QStringLiteral("Terminál ") + id, true);
    c.currentSetString(QStringLiteral("Driver"), QStringLiteral("TestDriver"), true);
    if (!params.isEmpty())
        c.currentSetString(QStringLiteral("Params"), params, true);
}

} // namespace terminaltest
