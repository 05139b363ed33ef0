#pragma once
// The terminals a terminal task works with: every master terminal (a row of
// Terminal of kind 1, 2 or 6 without a controlling terminal) with its
// sub-terminals, in the order of their codes. Built once per task and not
// changed afterwards, so that a writer thread may look terminals up in it.

#include "TTerminalSettings.h"

class TConnection;

class TTerminalSettingsList {
public:
    explicit TTerminalSettingsList(TConnection &connection);

    int count() const { return int(m_masters.size()); }
    const TTerminalSettings &operator[](int index) const { return *m_masters.at(size_t(index)); }

    // The master or sub-terminal whose ID is code (exact comparison), or none.
    const TTerminalSettings *FindByCode(const QString &code) const;

private:
    std::vector<std::unique_ptr<TTerminalSettings>> m_masters;
};
