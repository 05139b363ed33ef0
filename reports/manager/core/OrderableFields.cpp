/*
 * Picks the fields of a data set that can be sorted by and writes a default order setting for them
 * into the settings container. createDefaultSettings takes its candidates from isOrderableField
 * and their order text from orderItemOfField, then marks one setting as current.
 */
#include "OrderableFields.h"

#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TOrderAndGroupingSettings.h"

bool isOrderableField(const TField &field)
{
    const bool kind = field.fieldKind() == TFieldKind::Data || field.fieldKind() == TFieldKind::InternalCalc;
    return kind && !field.isBlob() && TBrowserServices::instance().fieldReadRight(field);
}

QString orderItemOfField(const TField &field)
{
    return field.origin().isEmpty() ? field.fieldName() : field.origin();
}

void createDefaultSettings(TOrderAndGroupingSettings &settings, int limit)
{
    TGConfigurationContainer *container = settings.container();
    TDataSet *dataSet = settings.dataSet();
    int created = 0;
    for (int i = 0; dataSet && i < dataSet->fieldCount() && created < limit; ++i) {
        const TField &field = *dataSet->field(i);
        // The limit counts only settings made here: with limit 2 and fields A to D, where A
        // already has one, B and C get theirs. A later field with a repeated display name is
        // skipped too.
        if (!isOrderableField(field) || container->currentIndexOf(field.displayName()) >= 0)
            continue;
        container->currentAddItem(field.displayName(), TGConfigurationContainer::Create());
        TGConfigurationContainer *setting = container->currentFindElement(field.displayName());
        setting->currentSetDateTime(QStringLiteral("LastSavingDateTime"), Now(), true);
        setting->currentSetStringDefault(QStringLiteral("orderFieldsList"), orderItemOfField(field), QString());
        ++created;
    }
    // CurrentOrderSetting is a plain value in this same container, so elements that are no
    // containers are passed over.
    for (int i = 0; i < container->currentGetCountOfElements(); ++i)
        if (container->currentGetElement(i)->isContainer()) {
            container->currentSetString(QStringLiteral("CurrentOrderSetting"), container->currentGetNameOfElement(i),
                                        true);
            break;
        }
}
