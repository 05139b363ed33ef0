#pragma once
// The question a terminal task of the main window asks where there are
// several master terminals: which one it works on, or all of them one after
// another (a window that works with one terminal, as the persons loader,
// offers no such row). The first terminal is offered; Return takes the
// highlighted row, Escape is Storno.

#include "TTerminalTaskRunner.h"

#include <QDialog>

class QListWidget;

class TTerminalChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // The help context is that of the task's action.
    TTerminalChoiceDialog(const QString &taskName, const QList<TTaskTerminal> &terminals, int helpContext,
                          QWidget *parent, bool allOffered = true);

    // The codes the highlighted row stands for: one, or every one for the
    // last row ("Všechny terminály") where it is offered.
    QStringList chosenCodes() const;
    QListWidget *list() const { return m_list; }

    // Asks and answers the codes, none after Storno (the runner's chooser).
    static QStringList choose(const QString &taskName, const QList<TTaskTerminal> &terminals, int helpContext,
                              QWidget *parent, bool allOffered = true);

private:
    QList<TTaskTerminal> m_terminals;
    QListWidget *m_list;
};
