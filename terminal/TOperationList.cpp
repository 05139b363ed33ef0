/*
 * Reads the attendance operations into memory once and finds them by a linear scan for the exact
 * code; an unknown code and a null presence both come out as 2.
 */
#include "TOperationList.h"

#include "TDataSet.h"

TOperationList::TOperationList(TConnection &connection)
{
    TDataSet rows(&connection);
    rows.setReadOnly(true);
    rows.setSQLLines({QStringLiteral("select *"), QStringLiteral("from OperaceDochazky"), QStringLiteral("order by kod")});
    rows.open();
    for (; !rows.eof(); rows.next()) {
        const TField &presence = rows.fieldByName(QStringLiteral("PritomnostProMonitorovani"));
        m_operations.push_back({rows.fieldByName(QStringLiteral("kod")).asString(),
                                presence.isNull() ? 2 : presence.asInteger()});
    }
}

// The result points into the list's own vector, so it must not be used after the list is gone.
const TOperationInfo *TOperationList::FindByCode(const QString &code) const
{
    for (const TOperationInfo &operation : m_operations)
        if (operation.code == code)
            return &operation;
    return nullptr;
}

int TOperationList::GetPresence(const QString &code) const
{
    const TOperationInfo *operation = FindByCode(code);
    return operation ? operation->presence : 2;
}
