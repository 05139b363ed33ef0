#pragma once
// "Seznam počítačů připojených k databázi": the computers connected to the
// database at the moment (ComputerRoster), and the readable descriptions of
// computers. The program's own connections are shown in bold; an
// administrator may end any other (on SQLite: remove the row a copy of the
// program left behind). The dialog writes nothing to the database but that;
// the caller stores the descriptions when they changed.

#include "TAbstractForm.h"
#include "TComputerRoster.h"

#include <functional>

class QAction;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TComputerDescriptions;
class TConnection;
class TGConfigurationContainer;

class TComputerRosterDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TComputerRosterDialogForm(QWidget *owner, TGConfigurationContainer &descriptions, TConnection &connection,
                              bool administrator);
    ~TComputerRosterDialogForm() override;

    bool descriptionsChanged() const;

    // The new description's computer and text (false on Cancel); the dialog
    // "Vytvoření nového mapování popisu" by default, tests answer it.
    std::function<bool(QString &computer, QString &description)> askDescription;

    QTabWidget *PageControl;
    QTreeWidget *LV_Computers, *LV_Descriptions;
    QAction *A_Refresh, *A_Close, *A_Disconnect, *A_NewDescription, *A_DeleteDescription;
    QPushButton *B_Refresh, *B_Close, *B_NewDescription, *B_DeleteDescription;

    void fillComputers();
    void fillDescriptions();
    // The operations behind the actions; they raise their errors.
    void newDescription();
    void deleteDescription();
    void disconnectCurrent();

private:
    QAction *action(const char *name, const QString &text, const QString &hint);
    QPushButton *button(QAction *action, QWidget *parent);
    // The listed connection of the current row; none without one.
    const TConnectedComputer *currentComputer() const;

    TGConfigurationContainer &m_container;
    QList<TConnectedComputer> m_computers;
    std::unique_ptr<TComputerDescriptions> m_descriptions;
    TConnection &m_connection;
};
