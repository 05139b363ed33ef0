// Restoring the reports and scripts shipped in the .rdf beside the program.

#include "TDBStructure.h"

#include "DBCreatorDetail.h"
#include "DBMaintenance.h"
#include "EventLog.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"
#include "TimeTexts.h"

#include <QCoreApplication>
#include <QFileInfo>

using DBCreatorDetail::CR;

namespace {

// Begins with its own line break, so it can be appended straight to the sentence naming what is
// absent.
const QString kNotRestorable = QStringLiteral("\r\nSestavy a skripty nelze obnovit!");

// A plain value under the key is refused just like an absent element. The result refers to the
// element found in rdf, so rdf has to stay alive while it is used.
const TGConfigurationContainer &rdfContainer(const TGConfigurationContainer &rdf, const QString &key,
                                             const QString &sentence)
{
    const TGConfigurationContainer *element = rdf.currentFindElement(key);
    if (!element || !element->isContainer())
        throw TGException(QStringLiteral("Element \"%1\" not found").arg(key) + CR + sentence + kNotRestorable);
    return *element;
}

} // namespace

// The file's identity, stamp and three containers are all checked before the first restore step,
// so a file refused by these checks leaves the stored reports and scripts as they were. The log
// lines gathered on the way are written as one record, on success and on failure alike.
QStringList TDBStructure::restoreReportsAndScripts(TConnection *connection, const QString &userName,
                                                   bool failWhenMissing)
{
    const QString path = rdfFileName();
    TRestructuringUI &ui = restructuringUI();
    QStringList log;
    // Tells the handler below whether the wait display was opened and the start time taken.
    // Without it, a failure in the early checks would log a duration counted from 0 and close a
    // wait that was never begun.
    bool started = false;
    TDateTime start = 0;
    // Captures by reference, so it reads the start time set later, not the 0 present here. The end
    // is taken once, which keeps the logged total equal to the difference of the two logged times.
    const auto times = [&] {
        const TDateTime end = Now();
        log << CR + QStringLiteral("Čas počátku: ") + dateAndTimeText(start)
            << QStringLiteral("Čas ukončení: ") + dateAndTimeText(end)
            << QStringLiteral("Celkový čas: ") + durationText(end - start);
    };
    try {
        if (!QFileInfo(path).isFile()) {
            // This quiet return comes before anything is logged and before the wait display opens.
            if (!failWhenMissing)
                return {};
            throw TGException(QStringLiteral("Chyba při obnově sestav/skriptů!\r\nSoubor: \"%1\" nenalezen!").arg(path));
        }
        // Logged ahead of the checks, so the record of a refused file also shows the database and
        // program version concerned.
        log << QStringLiteral("Parametry databáze:") << connectionStringForDisplay(connection->connectionString())
            << QStringLiteral("Verze aplikace: ") + QCoreApplication::applicationVersion();

        TGConfigurationContainer rdf;
        rdf.loadFromFile(path);
        const TGConfigurationContainer *id = rdf.currentFindElement(QStringLiteral("ApplicationID"));
        if (!id || id->isContainer())
            throw TGException(QStringLiteral("Element \"ApplicationID\" not found") + CR
                              + QStringLiteral("V systémovém souboru sestav nenalezen identifikátor aplikace.")
                              + kNotRestorable);
        // The identifiers must match exactly, including case; otherwise reports shipped for
        // another application would be written into this one's database.
        if (id->readAsString() != m_applicationID)
            throw TGException(QStringLiteral("Identifikátor aplikace v systémovém souboru: \"%1\" neodpovídá aktuální "
                                             "aplikaci.\r\nTento soubor je systémovým souborem aplikace s názvem: "
                                             "\"%2\".")
                                  .arg(path, rdf.currentGetStringDefault(QStringLiteral("ApplicationTitle"), QString())));
        const TGConfigurationContainer *stampElement = rdf.currentFindElement(QStringLiteral("VersionTimeStamp"));
        if (!stampElement || stampElement->isContainer())
            throw TGException(QStringLiteral("Element \"VersionTimeStamp\" not found") + CR
                              + QStringLiteral("V systémovém souboru sestav nenalezeno časové razítko verze definice "
                                               "sestav.")
                              + kNotRestorable);
        const TDateTime fileStamp = stampElement->readAsDateTime();
        // Fetching all three containers up front means that a file lacking only its scripts fails
        // here, not after the reports have already been replaced.
        const TGConfigurationContainer &manager = rdfContainer(
            rdf, QStringLiteral("ReportManagerStructure"),
            QStringLiteral("V systémovém souboru sestav nenalezen kontejner s definicí struktury manažeru sestav."));
        const TGConfigurationContainer &formReports = rdfContainer(
            rdf, QStringLiteral("FormReports"),
            QStringLiteral("V systémovém souboru sestav nenalezen kontejner se seznamem formulářových sestav."));
        const TGConfigurationContainer &scripts = rdfContainer(
            rdf, QStringLiteral("Scripts"), QStringLiteral("V systémovém souboru sestav nenalezen kontejner se seznamem skriptů."));

        // The flag is set only once beginWait has returned, so the handler's endWait always has a
        // matching call.
        ui.beginWait();
        started = true;
        start = Now();

        TDatabaseCreator creator(connection, m_applicationID, &ui);
        TDateTime databaseStamp = 0;
        try {
            databaseStamp = creator.getReportsTimestampFromDatabase();
        } catch (const std::exception &) {
            // A stamp that cannot be read counts as 0, which is not newer than the file's stamp,
            // so the restore goes ahead instead of stopping here.
            databaseStamp = 0;
        }
        // Only a strictly newer database is refused. With equal stamps the restore runs again, so
        // the shipped reports can be put back from the same file more than once.
        if (databaseStamp > fileStamp)
            throw TGException(QStringLiteral("Sestavy a skripty nelze obnovit.\r\nČasové razítko definice v systémovém "
                                             "souboru sestav je starší\r\nnež časové razítko sestav v akt. databázi. Je "
                                             "potřeba nainstalovat novější\r\nverzi systémového souboru aplikace: \"%1\" !")
                                  .arg(path));
        try {
            creator.restoreReportManagerStructure(manager);
            creator.restoreFormReports(formReports);
            creator.restoreScripts(scripts);
        } catch (...) {
            // What the restore did to the users' rows before it failed is logged too.
            if (!creator.restoreNotes().isEmpty())
                log << CR + creator.restoreNotes().join(QStringLiteral("\r\n"));
            throw;
        }
        // Stored only after all three restores have succeeded. If one of them throws, the database
        // keeps its earlier stamp and does not claim the version of this file; the member is then
        // set to match what was stored.
        creator.setReportsTimestampFromDatabase(fileStamp);
        m_reportsVersionTimeStamp = fileStamp;
        if (!creator.restoreNotes().isEmpty())
            log << CR + creator.restoreNotes().join(QStringLiteral("\r\n"));

        times();
        DB_AddRecordToLog(connection, m_applicationID, userName, QStringLiteral("Obnova sestav/skriptů"),
                          QStringLiteral("Systém"), log.join(QStringLiteral("\r\n")));
        refreshJetCache(*connection);
        ui.endWait();
        return creator.restoreNotes();
    } catch (const std::exception &failure) {
        // Failures before the wait began skip the times and go straight to the error text. The
        // bare rethrow at the end hands the caller the original exception with its type intact,
        // after the failure has been logged.
        if (started) {
            times();
            ui.endWait();
        }
        log << CR + QString::fromUtf8(failure.what());
        DB_AddRecordToLog(connection, m_applicationID, userName, QStringLiteral("Chyba při obnově sestav/skriptů"),
                          QStringLiteral("Systém"), log.join(QStringLiteral("\r\n")));
        throw;
    }
}
