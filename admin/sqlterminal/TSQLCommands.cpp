/*
 * Keeps the terminal's named SQL texts and the height of its result panel in a settings container.
 * The constructor finds or creates the container of commands, and the other methods work directly
 * in it through m_commands, so no separate copy has to be written back. Lookups go through
 * command, which treats an element that is not a container as no command. Both add and put end in
 * setText; add checks the name first, put overwrites.
 */
#include "TSQLCommands.h"

#include "TGConfigurationContainer.h"

#include <QFileInfo>

namespace {

const QString kCommands = QStringLiteral("SQLCommands");
const QString kText = QStringLiteral("SQLText");
const QString kHeight = QStringLiteral("P_DBGrid.Height");
constexpr int kDefaultHeight = 160;

} // namespace

// The settings must outlive this object, which keeps a pointer to an element inside them.
TSQLCommands::TSQLCommands(TGConfigurationContainer &settings)
{
    TGConfigurationContainer *found = settings.currentFindElement(kCommands);
    if (!found || !found->isContainer()) {
        // An element of this name that is not a container cannot hold commands, so it is replaced.
        if (found)
            settings.currentDeleteItem(kCommands);
        auto created = TGConfigurationContainer::Create();
        // Unsorted, so that the commands stay in the order they were added.
        created->setIsUnSortedContainer(true);
        found = settings.currentGetElement(settings.currentAddItem(kCommands, std::move(created)));
    }
    m_commands = found;
    ensureOne();
}

void TSQLCommands::ensureOne()
{
    // Called after construction and after each removal, the two moments when the set can be empty.
    if (m_commands->currentGetCountOfElements() == 0)
        put(QStringLiteral("SQL 1"), QString());
}

TGConfigurationContainer *TSQLCommands::command(const QString &name) const
{
    TGConfigurationContainer *found = m_commands->currentFindElement(name);
    return found && found->isContainer() ? found : nullptr;
}

QStringList TSQLCommands::names() const
{
    QStringList names;
    for (int i = 0; i < m_commands->currentGetCountOfElements(); ++i)
        if (m_commands->currentGetElement(i)->isContainer())
            names << m_commands->currentGetNameOfElement(i);
    return names;
}

int TSQLCommands::count() const
{
    return int(names().size());
}

bool TSQLCommands::exists(const QString &name) const
{
    return command(name) != nullptr;
}

QString TSQLCommands::text(const QString &name) const
{
    const TGConfigurationContainer *found = command(name);
    return found ? found->currentGetStringDefault(kText, QString()) : QString();
}

void TSQLCommands::setText(const QString &name, const QString &text)
{
    // An unknown name is passed over without an error; put is the one that creates a command.
    if (TGConfigurationContainer *found = command(name))
        found->currentSetStringDefault(kText, text, QString());
}

QString TSQLCommands::proposedName() const
{
    // With two commands this gives "SQL 3". It is only a proposal: add still checks the name.
    return QStringLiteral("SQL %1").arg(count() + 1);
}

QString TSQLCommands::newNameError(const QString &name) const
{
    // The trimming serves only this test; a name with outer blanks is stored as given.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Název SQL příkazu musí být zadán!");
    // Looks at all elements, not only at commands, so a name held by something else counts as
    // taken too.
    if (m_commands->currentIndexOf(name) >= 0)
        return QStringLiteral("SQL příkaz s takovým názvem již existuje!");
    return QString();
}

void TSQLCommands::put(const QString &name, const QString &text)
{
    if (!command(name)) {
        // Clears away an element of that name that is not a container before the command takes the
        // name. An existing command skips this and keeps its place, only its text changes.
        m_commands->currentDeleteItem(name);
        m_commands->currentAddItem(name, TGConfigurationContainer::Create());
    }
    setText(name, text);
}

void TSQLCommands::add(const QString &name, const QString &text)
{
    const QString error = newNameError(name);
    if (!error.isEmpty())
        throw TGException(error);
    put(name, text);
}

void TSQLCommands::rename(const QString &oldName, const QString &newName)
{
    // Compared exactly, before the check below would find the command's own name and refuse it.
    if (oldName == newName)
        return;
    const QString error = newNameError(newName);
    // A change of letter case alone finds the command itself: still refused,
    // as the names compare without regard to case.
    if (!error.isEmpty())
        throw TGException(error);
    m_commands->currentRenameItem(oldName, newName);
}

void TSQLCommands::remove(const QString &name)
{
    m_commands->currentDeleteItem(name);
    ensureOne();
}

QString TSQLCommands::nameForFile(const QString &fileName) const
{
    // The directory is dropped but the extension stays: for a path ending in "a.sql", the name is
    // "a.sql", then "a.sql (2)" if that is taken. The loop ends because the number of commands is
    // finite.
    const QString base = QFileInfo(fileName).fileName();
    if (!exists(base))
        return base;
    for (int number = 2;; ++number) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(base).arg(number);
        if (!exists(candidate))
            return candidate;
    }
}

QString TSQLCommands::nameForList(const QString &className, int number)
{
    return QStringLiteral("%1 (%2)").arg(className).arg(number);
}

int TSQLCommands::resultPanelHeight(const TGConfigurationContainer &settings)
{
    // Reading and writing must use the same key and the same default height.
    return settings.currentGetIntegerDefault(kHeight, kDefaultHeight);
}

void TSQLCommands::setResultPanelHeight(TGConfigurationContainer &settings, int height)
{
    settings.currentSetIntegerDefault(kHeight, height, kDefaultHeight);
}
