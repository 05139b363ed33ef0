#pragma once
// The map from the operation codes a terminal reports to the attendance
// operations of the database (PovolenaOperaceTerminalu), grouped by terminal.
// Built once per task; a writer thread maps through it while the reader's
// thread may do the same, so the remembered group is an atomic reference.

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class TConnection;

struct TOperationIDMapping {
    QString operation;     // operace: the attendance operation
    QString codeInTerminal; // kodOperaceVTerminalu
    int opensLock = 0;     // OteviratZamek
};

class TOperationIDTerminal {
public:
    explicit TOperationIDTerminal(const QString &terminal) : m_terminal(terminal) {}
    const QString &terminal() const { return m_terminal; }
    void add(TOperationIDMapping mapping) { m_pairs.push_back(std::move(mapping)); }
    int count() const { return int(m_pairs.size()); }
    const TOperationIDMapping &operator[](int index) const { return m_pairs.at(size_t(index)); }

    // The operation of the first pair whose code in the terminal is code; the
    // code itself when none is.
    QString MapOperation(const QString &code) const;

private:
    QString m_terminal;
    std::vector<TOperationIDMapping> m_pairs;
};

class TOperationIDMappingList {
public:
    explicit TOperationIDMappingList(TConnection &connection);
    // An empty map (every code maps to itself).
    TOperationIDMappingList() = default;

    int count() const { return int(m_terminals.size()); }
    const TOperationIDTerminal &operator[](int index) const { return *m_terminals.at(size_t(index)); }

    // The operation of the code in the terminal's group; the code unchanged
    // when the terminal has no group or the group no such code.
    QString MapOperation(const QString &terminal, const QString &code) const;
    // The group found last (none at first).
    const TOperationIDTerminal *lastTerminalFound() const { return m_lastFound.load(); }

private:
    std::vector<std::unique_ptr<TOperationIDTerminal>> m_terminals;
    mutable std::atomic<const TOperationIDTerminal *> m_lastFound{nullptr};
};
