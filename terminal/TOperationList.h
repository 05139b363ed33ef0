#pragma once
// The attendance operations (OperaceDochazky) with the presence each sets in
// the presence monitor: below 2 it is written into Pritomnost, 2 or more
// leaves Pritomnost as it is.

#include <QString>
#include <vector>

class TConnection;

struct TOperationInfo {
    QString code;
    int presence = 2;
};

class TOperationList {
public:
    explicit TOperationList(TConnection &connection);

    // The entry of exactly that code, or none.
    const TOperationInfo *FindByCode(const QString &code) const;
    // The presence of the code; 2 for an unknown code.
    int GetPresence(const QString &code) const;

private:
    std::vector<TOperationInfo> m_operations;
};
