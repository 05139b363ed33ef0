#pragma once
// A filter container whose one condition is the own SQL condition given, as
// the condition-tree designer stores it: for the tests of the ways such a
// condition goes (lists, counts, exports, the report manager).

#include "FilterConditions.h"
#include "TGConfigurationContainer.h"

inline TGConfigurationContainer::Ptr ownConditionFilter(const QString &sql)
{
    TGConfigurationContainer::Ptr filter = TGConfigurationContainer::Create();
    TGConfigurationContainer *root = filter->setContext(FilterKeys::Line0, true);
    filter->setContext(QString(), false);
    root->currentSetString(FilterKeys::SpojkaSQL, QStringLiteral("AND"), true);
    TGConfigurationContainer *line = root->setContext(FilterKeys::line(0), true);
    root->setContext(QString(), false);
    line->currentSetString(FilterKeys::OwnCondition, sql, true);
    line->currentSetBoolean(FilterKeys::IsOwnCondition, true, true);
    return filter;
}
