/*
 * Keeps the list of named databases in one file, at the path the program layout gives. Loading
 * starts from an emptied list and reports a TGException from the read in its result, while saving
 * raises its failures.
 */
#include "DatabaseListFile.h"

#include "ProgramLayout.h"
#include "TGConfigurationContainer.h"
#include "WholeSaveFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace DatabaseListFile {

QString fileName()
{
    return programLayout().databaseListFile();
}

TLoadProblem load(TGConfigurationContainer &list, TGConfigurationContainer &applicationConfiguration,
                  const QString &oldPart)
{
    list.currentClear();
    const QString name = fileName();
    if (QFileInfo::exists(name)) {
        TLoadProblem problem;
        try {
            list.loadFromFile(name);
        } catch (const TGException &e) {
            // A read that fails midway may leave elements behind, so the list is emptied again.
            list.currentClear();
            problem.reason = e.message();
            // Its firms, servers and passwords may still be recovered by hand.
            const QString aside =
                name + QStringLiteral(".poskozeny-")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // QFile::rename does not overwrite: if the target name is taken, the file stays put
            // and keptAs remains empty.
            if (QFile::rename(name, aside))
                problem.keptAs = aside;
        }
        return problem;
    }
    // Reached only when no file exists; the move happens in memory, and the list gets its file at
    // the next save().
    TGConfigurationContainer *older = applicationConfiguration.currentFindElement(oldPart);
    if (older && older->isContainer())
        applicationConfiguration.currentRemoveItem(oldPart)->currentCopyTo(list, true);
    return {};
}

void save(const TGConfigurationContainer &list)
{
    const TProgramLayout layout = programLayout();
    const QString name = layout.databaseListFile();
    const QString folder = QFileInfo(name).absolutePath();
    // QSaveFile creates its temporary file in this folder, so the folder must exist first.
    if (!makeUserFolder(folder))
        throw TGException(QStringLiteral("Složku: \"%1\" nelze vytvořit!").arg(folder));
    // The user's own folder is closed to others; a portable program's folder
    // stays as its owner made it.
    if (layout.installed())
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw TGException(file.errorString());
    // Set before any content is written, so the passwords never sit in a file with wider
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    list.saveToStream(file);
    // Until the commit the previous file is untouched; an exception from saveToStream discards the
    // temporary one.
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw TGException(failure);
}

} // namespace DatabaseListFile
