#pragma once
// The host's side of a history read, as the program runs it: one
// communication, the records until the last (going on after a record that
// failed when the driver allows it), the log messages the read made (what the
// driver kept aside), the end of the transfer. The store plays
// the host's database: a record already stored is not stored again.

#include <QString>
#include <QStringList>
#include <functional>
#include <set>

struct HostStore {
    std::set<QString> records;
    int duplicates = 0;
    // The terminal's log messages taken before the end of a transfer
    // ("inTerminalID|description|category|comment").
    QStringList messages;
};

// The operations of one terminal, whatever reaches them (an object or the exports).
struct HistoryCalls {
    std::function<void(int reason)> begin;
    std::function<void()> end;
    std::function<int()> beginHistory;
    // Fills the record's text ("inTerminalID|key|operation|yyyy-MM-dd hh:mm:ss"); answers last.
    std::function<bool(QString &record, bool &afterErrorCanContinue)> receive;
    std::function<void()> endHistory;
    // The log messages the read made, taken before the end of the transfer
    // as the program takes them; none when not set.
    std::function<QStringList()> messages;
};

// Answers the failure texts of the read; stored records go to the store.
QStringList hostRead(const HistoryCalls &calls, HostStore &store, int reason = 1);
