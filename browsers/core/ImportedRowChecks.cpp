/*
 * Guards the steps of importing a row: the right to a field, the conversion of its text, and the
 * post with its scripts, each refusing by an exception.
 */
#include "ImportedRowChecks.h"

#include "ConvertErrorText.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"
#include "UserDateText.h"

TField &checkedImportField(TField &field)
{
    if (!TBrowserServices::instance().fieldEditRight(field))
        throw TGException(QStringLiteral("Nemáte právo měnit pole \"%1\"!").arg(field.displayLabel()));
    return field;
}

void setImportedText(TField &field, const QString &text)
{
    try {
        const TFieldType type = field.dataType();
        // A Time column is left out because a time alone is its proper value.
        if (isDateTimeType(type) && type != TFieldType::Time && isTimeAloneText(text))
            throw EConvertError(notDateTimeText(text));
        field.setAsString(text);
    } catch (const EConvertError &e) {
        throw EConvertError(QStringLiteral("Pole „%1“: %2").arg(field.displayName(), e.message()));
    }
}

void postImportedRow(TDataSet &target, TBrowserScriptEvents *events)
{
    // An exception from the check or from BEFORE_POST leaves before post(), so the row is not
    // posted.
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
