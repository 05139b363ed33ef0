/*
 * Manages the list of databases kept in the configuration and prepares a chosen one for use. Each
 * database is a child container found by its name, and the selected name is stored beside the
 * list. connect reads the entry's string, checks the file or server database and may create it,
 * then records the selection and returns the string. Messages and questions go through the
 * callbacks in m_questions; without an error callback a failure is silent, and without a confirm
 * callback the answer is no.
 */
#include "TDatabaseSelector.h"

#include "DBMaintenance.h"
#include "DBPlatform.h"
#include "DatabaseErrors.h"
#include "TConnectionString.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kListOfDatabases = QStringLiteral("ListOfDatabases");
const QString kSelectedDatabase = QStringLiteral("selectedDatabase");

bool isSQLite(const QString &connectionString)
{
    return TConnectionString(connectionString).driverName() == QLatin1String("QSQLITE");
}

QString iconOf(const QString &connectionString)
{
    // An entry without a string has no icon, and neither has one whose platform lookup raises;
    // items can still list both.
    if (connectionString.trimmed().isEmpty())
        return QString();
    try {
        switch (getDBPlatformFromConnectionString(connectionString, QString())) {
        case dbpSQLite:
            return QStringLiteral("SQLite");
        case dbpInterBase:
            return QStringLiteral("Firebird");
        case dbpOracle:
            return QStringLiteral("Oracle");
        default:
            return QStringLiteral("Other");
        }
    } catch (const TGException &) {
        return QString();
    }
}

} // namespace

TDatabaseSelector::TDatabaseSelector(TGConfigurationContainer &listContainer, bool offerToCreateFile,
                                     TQuestions questions)
    : m_list(listContainer), m_offerToCreateFile(offerToCreateFile), m_questions(std::move(questions))
{
    // The other methods use this pointer without a null check, so it is fetched once, before
    // anything else can run.
    m_databases = m_list.currentChildContainer(kListOfDatabases, true);
}

// An element that is a plain value and not a container is treated as if it were not there.
TGConfigurationContainer *TDatabaseSelector::entry(const QString &name) const
{
    TGConfigurationContainer *found = m_databases->currentFindElement(name);
    return found && found->isContainer() ? found : nullptr;
}

// Skips elements that are not containers. The indexes that other methods return are positions in
// this list, which can differ from positions in the container.
QStringList TDatabaseSelector::names() const
{
    QStringList names;
    for (int i = 0; i < m_databases->currentGetCountOfElements(); ++i)
        if (m_databases->currentGetElement(i)->isContainer())
            names << m_databases->currentGetNameOfElement(i);
    return names;
}

std::vector<TDatabaseListItem> TDatabaseSelector::items() const
{
    std::vector<TDatabaseListItem> items;
    for (const QString &name : names()) {
        const QString connectionString = parameters(name).getConnectionString();
        const TConnectionString parsed(connectionString);
        TDatabaseListItem item;
        item.name = name;
        item.provider = parsed.value(QStringLiteral("Provider"));
        item.dataSource = parsed.value(QStringLiteral("Data Source"));
        item.initialCatalog = parsed.value(QStringLiteral("Initial Catalog"));
        item.location = parsed.value(QStringLiteral("Location"));
        item.icon = iconOf(connectionString);
        items.push_back(item);
    }
    return items;
}

int TDatabaseSelector::selectedIndex() const
{
    // Gives -1 when nothing is selected or the stored name is no longer in the list.
    return int(names().indexOf(m_list.currentGetStringDefault(kSelectedDatabase, QString())));
}

TDatabaseConnectionParameters TDatabaseSelector::parameters(const QString &name) const
{
    // For an unknown name the result wraps a null entry: its getters return empty strings, but its
    // setters must not be called.
    return TDatabaseConnectionParameters(entry(name));
}

QString TDatabaseSelector::newNameError(const QString &name) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Databáze nesmí mít prázdný název!");
    // Looks at all elements and not only at containers, so a name taken by a plain value is
    // refused as well.
    if (m_databases->currentIndexOf(name) >= 0)
        return QStringLiteral("Databáze s takovým názvem již v seznamu existuje, zadejte jiný název!");
    return QString();
}

int TDatabaseSelector::addDatabase(const QString &name)
{
    const QString error = newNameError(name);
    if (!error.isEmpty())
        throw TGException(error);
    // The entry has to be in the list before parameters looks it up by name; otherwise the
    // creation time would be written through a null pointer.
    m_databases->currentAddItem(name, TGConfigurationContainer::Create());
    parameters(name).setCreationDateTime(qDateTimeToDateTime(QDateTime::currentDateTime()));
    return int(names().indexOf(name));
}

int TDatabaseSelector::removeDatabase(const QString &name)
{
    // Taken before the deletion, because the name has no position afterwards. An unknown name
    // changes nothing and gives the current selection.
    const int index = int(names().indexOf(name));
    if (index < 0)
        return selectedIndex();
    m_databases->currentDeleteItem(name);
    const int count = int(names().size());
    // Proposes the row to select next: the one that moved into the gap, or the last one. With
    // three databases, removing index 0 gives 0, removing index 2 gives 1, and removing the only
    // database gives -1.
    return count == 0 ? -1 : std::min(index, count - 1);
}

// Returns true when the file exists or was just created, and false when it is missing and creation
// is not offered or not confirmed. A folder that cannot be made raises instead.
bool TDatabaseSelector::checkDatabaseFile(const QString &name, const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    if (!m_offerToCreateFile) {
        if (m_questions.error)
            m_questions.error(QStringLiteral("K databázi : \"%1\" se nelze připojit, Soubor databáze: \"%2\" neexistuje!")
                                  .arg(name, path));
        return false;
    }
    if (!m_questions.confirm
        || !m_questions.confirm(QStringLiteral("Soubor databáze: \"%1\" neexistuje, má být vytvořen?").arg(path)))
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    // Creates the missing parent folders first, since the database file needs a folder to go into.
    // It succeeds as well when the folder is already there.
    if (!QDir().mkpath(folder))
        throw TGException(QStringLiteral("Složku: \"%1\" nelze vytvořit!").arg(folder));
    createMDBDatabase(path);
    return true;
}

bool TDatabaseSelector::setConnectionString(const QString &name, const QString &connectionString)
{
    TDatabaseConnectionParameters entryParameters = parameters(name);
    // The result tells whether anything was stored: false for an unknown entry or an unchanged
    // string. Stopping here also avoids asking about the file again.
    if (!entryParameters.entry() || entryParameters.getConnectionString() == connectionString)
        return false;
    if (isSQLite(connectionString)) {
        const QString path = TConnectionString(connectionString).value(QStringLiteral("Data Source"));
        // The companion file is made only when the database file is there. The path and the string
        // are stored in either case, so declining to create the file does not undo the edit.
        if (!path.isEmpty() && checkDatabaseFile(name, path))
            createMDWFile(path);
        entryParameters.setMDBDatabasePath(path);
    }
    entryParameters.setConnectionString(connectionString);
    return true;
}

bool TDatabaseSelector::checkServerDatabase(const QString &name, const QString &connectionString)
{
    // Runs the work through the waitForServer callback if there is one, and directly otherwise.
    // The handlers below rely on exceptions from the work coming out of this call.
    const auto waiting = [this](const std::function<void()> &work) {
        if (m_questions.waitForServer)
            m_questions.waitForServer(work);
        else
            work();
    };
    // Shows the reason and returns false, so a failed check can report and leave in one statement.
    const auto refuse = [&](const QString &reason) {
        if (m_questions.error)
            m_questions.error(QStringLiteral("K databázi : \"%1\" se nelze připojit!\r%2").arg(name, reason));
        return false;
    };
    try {
        waiting([this, &connectionString] {
            if (m_questions.openServer)
                m_questions.openServer(connectionString);
            else
                TConnectionSettings::testConnection(connectionString);
        });
        return true;
    } catch (const TGException &e) {
        // Only a missing database, recognised from the message text, leads on to the offer to
        // create it, and only when creation is offered. Any other error, such as a wrong password,
        // is reported and ends the check.
        if (!m_offerToCreateFile || !isMissingDatabase(e.message()))
            return refuse(e.message());
    }
    const TConnectionSettings settings = TConnectionSettings::fromConnectionString(connectionString);
    if (!m_questions.confirm
        || !m_questions.confirm(QStringLiteral("Databáze: \"%1\" na serveru neexistuje, má být vytvořena?")
                                    .arg(settings.serverDatabaseName())))
        return false;
    try {
        waiting([&settings] {
            // The user is trimmed and the password is not, just as toConnectionString writes them,
            // so the database is created with the credentials that such a string carries.
            createFirebirdDatabaseFile(settings.serverDatabaseName(), settings.user.trimmed(), settings.password);
        });
    } catch (const TGException &e) {
        return refuse(QStringLiteral("Databázi nelze na serveru vytvořit:\r") + e.message());
    }
    // Creation without an exception counts as success; the new database is not opened again here.
    return true;
}

QString TDatabaseSelector::connect(const QString &name)
{
    // An unknown name also ends up here with an empty string, and gets the same message as an
    // entry without parameters.
    const QString connectionString = parameters(name).getConnectionString();
    if (connectionString.isEmpty()) {
        if (m_questions.error)
            m_questions.error(
                QStringLiteral("K databázi : \"%1\" se nelze připojit, nejsou nastaveny parametry databáze!").arg(name));
        return QString();
    }
    if (isSQLite(connectionString)) {
        const QString path = TConnectionString(connectionString).value(QStringLiteral("Data Source"));
        if (!path.isEmpty()) {
            if (!checkDatabaseFile(name, path))
                return QString();
            // Reached for a file that already existed as well as for a new one, so the companion
            // file is requested on each connect.
            createMDWFile(path);
        }
    } else if (TConnectionSettings::fromConnectionString(connectionString).kind == TConnectionSettings::TKind::Firebird
               && !checkServerDatabase(name, connectionString)) {
        return QString();
    }
    // Comes after all the checks, so a failed or declined connect keeps the previous selection.
    // Platforms other than SQLite and Firebird get here without a check.
    m_list.currentSetStringDefault(kSelectedDatabase, name, QString());
    return connectionString;
}
