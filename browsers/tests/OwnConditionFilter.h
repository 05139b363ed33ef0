#pragma once
// Filter containers of one condition, as the condition-tree designer stores
// them: for the tests of the ways a filter goes (lists, counts, exports, the
// report manager).

#include "FilterConditions.h"
#include "TGConfigurationContainer.h"

// The list of conditions joined by AND, and its first line.
inline TGConfigurationContainer *firstFilterLine(TGConfigurationContainer &filter)
{
    TGConfigurationContainer *root = filter.setContext(FilterKeys::Line0, true);
    filter.setContext(QString(), false);
    root->currentSetString(FilterKeys::SpojkaSQL, QStringLiteral("AND"), true);
    TGConfigurationContainer *line = root->setContext(FilterKeys::line(0), true);
    root->setContext(QString(), false);
    return line;
}

// One own SQL condition.
inline TGConfigurationContainer::Ptr ownConditionFilter(const QString &sql)
{
    TGConfigurationContainer::Ptr filter = TGConfigurationContainer::Create();
    TGConfigurationContainer *line = firstFilterLine(*filter);
    line->currentSetString(FilterKeys::OwnCondition, sql, true);
    line->currentSetBoolean(FilterKeys::IsOwnCondition, true, true);
    return filter;
}

// One condition on a field: "field op value".
inline TGConfigurationContainer::Ptr fieldConditionFilter(const QString &field, TFilterOperatorIndex op,
                                                          const QString &value)
{
    TGConfigurationContainer::Ptr filter = TGConfigurationContainer::Create();
    TGConfigurationContainer *line = firstFilterLine(*filter);
    line->currentSetString(FilterKeys::FieldName, field, true);
    storeFilterConditionOperator(*line, op);
    line->currentSetString(FilterKeys::LeftOperand, value, true);
    line->currentSetBoolean(FilterKeys::IsOwnCondition, false, true);
    return filter;
}
