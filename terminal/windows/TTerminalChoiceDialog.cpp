/*
 * Shows a modal list of terminals and turns the highlighted row back into terminal codes. Rows
 * stand in the order of m_terminals with the row for all of them appended last, so the row number
 * alone tells which codes are meant and the items carry no data of their own. choose() runs the
 * whole exchange: it builds the dialog, waits for the answer and reads the codes while the dialog
 * still exists.
 */
#include "TTerminalChoiceDialog.h"

#include "GTranslate.h"
#include "HelpPages.h"
#include "WindowTitle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TTerminalChoiceDialog::TTerminalChoiceDialog(const QString &taskName, const QList<TTaskTerminal> &terminals,
                                             int helpContext, QWidget *parent, bool allOffered)
    : QDialog(parent), m_terminals(terminals)
{
    setObjectName(QStringLiteral("TerminalChoiceDialog"));
    setWindowTitle(taskName);
    setHelpContext(this, helpContext);
    setModal(true);
    auto *label = new QLabel(gtr("Terminál, se kterým má úloha pracovat:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("LB_Terminaly"));
    label->setBuddy(m_list);
    for (const TTaskTerminal &terminal : terminals)
        m_list->addItem(terminal.label());
    if (allOffered)
        m_list->addItem(gtr("Všechny terminály (jeden po druhém)"));
    m_list->setCurrentRow(0);
    // Tall enough for the rows without scrolling while they are few.
    const int rows = std::min(int(m_list->count()), 12);
    // The hints measure rows already added, so both sizes are set after the list is filled.
    m_list->setMinimumHeight(m_list->sizeHintForRow(0) * rows + 2 * m_list->frameWidth() + 4);
    m_list->setMinimumWidth(std::max(m_list->sizeHintForColumn(0) + 40, 280));
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Storno"), this);
    cancel->setObjectName(QStringLiteral("B_Cancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    m_list->setFocus();
    // The task's name is the title, shown whole beside the manager's buttons.
    fitWindowTitle(this);
}

// A row past the terminals can only be the appended one: with three terminals, rows 0 to 2 give
// one code each and row 3 gives all three. With no current row the list is empty, which a caller
// of choose() sees just as it sees Storno.
QStringList TTerminalChoiceDialog::chosenCodes() const
{
    const int row = m_list->currentRow();
    QStringList codes;
    if (row < 0)
        return codes;
    if (row < m_terminals.size())
        return {m_terminals[row].code};
    for (const TTaskTerminal &terminal : m_terminals)
        codes << terminal.code;
    return codes;
}

QStringList TTerminalChoiceDialog::choose(const QString &taskName, const QList<TTaskTerminal> &terminals,
                                          int helpContext, QWidget *parent, bool allOffered)
{
    TTerminalChoiceDialog dialog(taskName, terminals, helpContext, parent, allOffered);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenCodes() : QStringList();
}
