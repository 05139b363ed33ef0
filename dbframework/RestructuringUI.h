#pragma once
// What the database creator, the restructuring and the restore of reports and
// scripts ask of the user and show while they work, apart from any window.
// The base class answers without a user: it goes on only where going on is
// safe, shows nothing and reports progress to no one, so that the same code
// runs headless in tests and in programs without windows. A program with
// windows has the windows' version (windows/TRestructuringDialogs.h): message
// boxes, the three-button dialog, the string-list viewer, progress windows and
// the wait cursor.

#include "TAbstractProgress.h"

#include <QString>
#include <QStringList>
#include <memory>

class TRestructuringUI {
public:
    virtual ~TRestructuringUI() = default;

    // Other users are connected and the program runs for maintenance: the
    // warning with OK and Cancel (Cancel the default). True goes on. Without
    // a user: false.
    virtual bool confirmWhileOthersConnected(const QString &message);

    // A row that the database refused while rows were copied: the buttons
    // "Přerušit", "Ignorovat", "Ignorovat vše"; answers the index of the chosen
    // button (0 stops the copy). Without a user: 0.
    virtual int askTransferError(const QString &caption, const QString &message, const QStringList &buttons,
                                 int defaultButton);

    // The changes a run made, shown once it has finished (caption "Změny v
    // databázi"). Without a user: nothing.
    virtual void showChanges(const QString &caption, const QStringList &lines);

    // A progress display with the given bars: a window in the program, nothing
    // visible without a user.
    virtual std::unique_ptr<TAbstractProgress> createProgress(const QString &caption, int numberOfBars);

    // The wait cursor, nested.
    virtual void beginWait() {}
    virtual void endWait() {}
};

// The answers without a user, shared.
TRestructuringUI &headlessRestructuringUI();

// Holds the wait cursor for a scope.
class TRestructuringWait {
public:
    explicit TRestructuringWait(TRestructuringUI &ui) : m_ui(ui) { m_ui.beginWait(); }
    ~TRestructuringWait() { m_ui.endWait(); }
    TRestructuringWait(const TRestructuringWait &) = delete;
    TRestructuringWait &operator=(const TRestructuringWait &) = delete;

private:
    TRestructuringUI &m_ui;
};
