/*
 * Checks a comma-separated sort list against the data set: each non-blank item is resolved to a
 * field the user may read, and the first one without such a field raises EOrderReadRightError.
 */
#include "OrderReadRights.h"

#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TOrderAndGroupingSettings.h"

TField *readableOrderField(TDataSet &dataSet, const QString &item)
{
    const QString name = TOrderAndGroupingSettings::OrderItemFieldName(item.trimmed()).trimmed();
    if (name.isEmpty())
        return nullptr;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField &field = *dataSet.field(i);
        // An item may name the column by field name or by origin.
        const bool named = field.fieldName().compare(name, Qt::CaseInsensitive) == 0
            || (!field.origin().trimmed().isEmpty() && field.origin().trimmed().compare(name, Qt::CaseInsensitive) == 0);
        if (!named)
            continue;
        const bool data = field.fieldKind() == TFieldKind::Data || field.fieldKind() == TFieldKind::InternalCalc;
        // A match that fails here does not end the search, as a later field may match too.
        if (data && !field.isBlob() && TBrowserServices::instance().fieldReadRight(field))
            return &field;
    }
    // Null covers unknown and unreadable columns alike.
    return nullptr;
}

void checkOrderListReadable(TDataSet &dataSet, const QString &orderList)
{
    for (const QString &item : orderList.split(u',', Qt::SkipEmptyParts)) {
        if (item.trimmed().isEmpty())
            continue;
        if (!readableOrderField(dataSet, item))
            throw EOrderReadRightError(
                QStringLiteral("Podle \"%1\" nelze řadit: řadit lze jen podle sloupců, na jejichž čtení máte právo!")
                    .arg(TOrderAndGroupingSettings::OrderItemFieldName(item.trimmed())));
    }
}
