/*
 * Checks whether a result field can be saved or loaded, and moves its value to or from a file. The
 * check functions are separate from the moving ones, which do not call them, so a caller runs the
 * matching check first. Failures are raised as exceptions with a message meant for the user.
 */
#include "FieldValueFiles.h"
#include "OpenDatabaseFiles.h"

#include "TDataSet.h"
#include "TField.h"
#include "UserFileReading.h"
#include "WholeSaveFile.h"

#include <QFile>
#include <QSaveFile>

namespace FieldValueFiles {

void checkRow(const TDataSet *query)
{
    if (!query || !query->active())
        throw TGException(QStringLiteral("SQL není aktivní. Zadejte SQL dotaz a spusťte jej."));
    if (query->isEmpty())
        throw TGException(QStringLiteral("Tabulka neobsahuje žádný záznam."));
}

void checkSaveValue(const TDataSet *query, const TField *field)
{
    checkRow(query);
    // The row is checked first, so a closed or empty result is reported as such and not as a NULL
    // value.
    if (!field || field->isNull())
        throw TGException(QStringLiteral("Vybrané pole nemá žádnou hodnotu (NULL)"));
}

void checkLoadValue(const TDataSet *query, const TField *field)
{
    checkRow(query);
    // A NULL blob passes, unlike in checkSaveValue, because loading replaces the value anyway.
    if (!field || !field->isBlob())
        throw TGException(QStringLiteral("Ze souboru lze načíst pouze hodnotu BLOB pole!"));
}

void saveValue(const TField &field, const QString &fileName)
{
    // Asked before the file is opened, so that a refused name is never written to.
    OpenDatabaseFiles::refuse(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw TGException(QStringLiteral("Soubor: \"%1\" nelze vytvořit!\r%2").arg(fileName, file.errorString()));
    QByteArray bytes;
    // Blob has to be tested before isBlob, which is true for memo fields as well. A memo holding
    // "abc" gives 3 bytes, an ordinary text field with the same value gives 4 because of the line
    // end.
    if (field.dataType() == TFieldType::Blob)
        bytes = field.asBytes();
    else if (field.isBlob())
        bytes = field.asString().toUtf8(); // a memo's text as it is
    else
        bytes = (field.asString() + u'\n').toUtf8();
    if (file.write(bytes) != bytes.size())
        throw TGException(QStringLiteral("Soubor: \"%1\" nelze zapsat!\r%2").arg(fileName, file.errorString()));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so each throw
    // above leaves an existing target as it was.
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw TGException(QStringLiteral("Soubor: \"%1\" nelze zapsat!\r%2").arg(fileName, failure));
}

void loadValue(TDataSet &query, TField &field, const QString &fileName)
{
    QByteArray bytes;
    try {
        // Read before the row is touched: an unreadable file leaves the dataset's state unchanged.
        bytes = readUserFile(fileName);
    } catch (const TGException &e) {
        throw TGException(QStringLiteral("Soubor: \"%1\" nelze otevřít!\r%2").arg(fileName, e.message()));
    }
    // Remembers whether the caller had already begun an edit, so that edit is not called twice;
    // the post below ends that earlier edit too.
    const bool wasEditing = query.isEditing();
    try {
        if (!wasEditing)
            query.edit();
        if (field.dataType() == TFieldType::Blob)
            field.setValue(bytes);
        else
            field.setValue(QString::fromUtf8(bytes));
        query.post();
    } catch (...) {
        // Edit itself may have failed, so the state is asked again before cancelling.
        if (query.isEditing())
            query.cancel();
        throw;
    }
}

} // namespace FieldValueFiles
