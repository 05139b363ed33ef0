/*
 * Moves a configuration container to and from the bytes of a blob or memo column, and compares a
 * container with stored bytes by reading them into a temporary container first, so that
 * currentIsEqual decides and not a comparison of bytes. Storing and loading throw on a field of
 * another type, while the two comparisons catch every exception and answer false.
 */
#include "ContainerBlob.h"

#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

static void checkBlob(const TField &field, const char *method)
{
    if (field.dataType() != TFieldType::Blob && field.dataType() != TFieldType::Memo
        && field.dataType() != TFieldType::WideMemo)
        throw TGContainerException(QStringLiteral("Chyba v metodě %1 ! parametr field není typu TBlobField!")
                                       .arg(QLatin1String(method)));
}

void storeToBlobField(const TGConfigurationContainer &container, TField &field)
{
    checkBlob(field, "storeToBlobField");
    // The data layer refuses the write outside an edit or into a read-only field.
    field.setValue(container.saveToByteArray());
}

void loadFromBlobField(TGConfigurationContainer &container, const TField &field)
{
    checkBlob(field, "loadFromBlobField");
    const QByteArray bytes = field.asBytes();
    if (field.isNull() || bytes.isEmpty()) {
        container.currentClear();
        return;
    }
    container.loadFromBytes(bytes.constData(), bytes.size());
}

bool isEqualToStoredBlob(const TGConfigurationContainer &container, const QByteArray &stored)
{
    try {
        TGConfigurationContainer read;
        // Cleared as loadFromBlobField does it, so that empty bytes are compared as an empty
        // container.
        read.currentClear();
        if (!stored.isEmpty())
            read.loadFromBytes(stored.constData(), stored.size());
        return container.currentIsEqual(read);
    } catch (...) {
        return false;
    }
}

bool isEqualToBlobField(const TGConfigurationContainer &container, const TField &field)
{
    try {
        TGConfigurationContainer stored;
        // The type check throws inside this try, so a field of the wrong type counts as unequal.
        loadFromBlobField(stored, field);
        return container.currentIsEqual(stored);
    } catch (...) {
        return false;
    }
}
