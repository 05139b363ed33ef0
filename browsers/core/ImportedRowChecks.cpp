#include "ImportedRowChecks.h"

#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"

TField &checkedImportField(TField &field)
{
    if (!TBrowserServices::instance().fieldEditRight(field))
        throw TGException(QStringLiteral("Nemáte právo měnit pole \"%1\"!").arg(field.displayLabel()));
    return field;
}

void postImportedRow(TDataSet &target, TBrowserScriptEvents *events)
{
    TBrowserServices::instance().checkRecordRestrictions(target);
    if (events)
        events->fireEvent(QStringLiteral("BEFORE_POST"), &target);
    target.post();
    if (events)
        events->fireEvent(QStringLiteral("AFTER_POST"), &target);
}

QString importStoppedMessage()
{
    return QStringLiteral("Import souboru byl přerušen. Nebyl načten žádný záznam.");
}
