#include "TTerminalSettingsList.h"

#include "TDataSet.h"
#include "WaitCursor.h"

namespace {

QStringList terminalQuery(const char *masterCondition)
{
    return {QStringLiteral("select *"), QStringLiteral("from Terminal"), QStringLiteral("where (KodUrceni in (1,2,6))"),
            QLatin1String(masterCondition), QStringLiteral("order by kod")};
}

} // namespace

TTerminalSettingsList::TTerminalSettingsList(TConnection &connection)
{
    TWaitCursor wait;
    TDataSet masters(&connection);
    masters.setReadOnly(true);
    masters.setSQLLines(terminalQuery("  and (KodRidicihoTerminalu is null)"));
    TDataSet subTerminals(&connection);
    subTerminals.setReadOnly(true);
    subTerminals.setSQLLines(terminalQuery("  and (KodRidicihoTerminalu is not null)"));
    masters.open();
    subTerminals.open();
    // The sub-terminals of the master in hand; a filter record hook, so that a
    // code is compared as a value and never read as part of an expression. It
    // compares the way a filter expression compares texts: without regard to case.
    QString masterCode;
    subTerminals.onFilterRecord = [&masterCode](TDataSet &row) {
        const QString code = row.fieldByName(QStringLiteral("KodRidicihoTerminalu")).asString();
        return code.compare(masterCode, Qt::CaseInsensitive) == 0;
    };
    for (; !masters.eof(); masters.next()) {
        masterCode = masters.fieldByName(QStringLiteral("Kod")).asString();
        subTerminals.setFiltered(false);
        subTerminals.setFiltered(true);
        m_masters.push_back(std::make_unique<TTerminalSettings>(masters, &subTerminals));
    }
}

const TTerminalSettings *TTerminalSettingsList::FindByCode(const QString &code) const
{
    for (const auto &master : m_masters) {
        if (master->ID == code)
            return master.get();
        for (int i = 0; i < master->count(); ++i)
            if (master->SubTerminals(i).ID == code)
                return &master->SubTerminals(i);
    }
    return nullptr;
}
