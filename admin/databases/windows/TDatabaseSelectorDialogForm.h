#pragma once
// "Výběr akt. databáze": the database list, where the user registers
// databases, sets their connection in the connection dialog, deletes them and
// connects to one of them. The list and its rules are TDatabaseSelector's;
// every change is made in the list container at once, saved by the caller.
// Only an administrator registers, sets up and deletes databases, and sees
// the connection string itself (Ctrl+Alt+C or Ctrl+Alt+D, with the switch
// "maintenance", its passwords masked).

#include "TAbstractForm.h"
#include "TDatabaseSelector.h"

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TGConfigurationContainer;

class TDatabaseSelectorDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TDatabaseSelectorDialogForm(QWidget *owner, TGConfigurationContainer &listContainer, bool offerToCreateFile,
                                bool administrator, bool maintenance, bool fileByDefault = true);

    // The name and the connection string connected last (after OK).
    QString connectedName() const { return m_connectedName; }
    QString connectedString() const { return m_connectedString; }

    // The questions the actions ask; windows by default, tests answer them.
    // The name of a new database (false on Cancel).
    std::function<bool(QString &name)> askName;
    // The connection dialog over a connection string.
    std::function<std::optional<QString>(const QString &connectionString)> editConnection;
    // The connection string as text, shown with its passwords masked.
    std::function<bool(QString &text)> askConnectionString;

    QLabel *L_Title;
    QTreeWidget *ListView;
    QAction *A_New, *A_SetUp, *A_Delete, *A_Connect, *A_Cancel, *A_ConnectionString;
    QPushButton *B_New, *B_SetUp, *B_Delete, *B_Connect, *B_Cancel;

    void fillList();
    QString selectedName() const;
    void selectRow(int row);

    // The operations behind the actions.
    void newDatabase();
    void setUpDatabase();
    void deleteDatabase();
    void connectDatabase();
    void editConnectionString();

private:
    QAction *action(const char *name, const QString &text, const QString &hint);
    QPushButton *button(QAction *action);
    void updateItem(QTreeWidgetItem *item, const TDatabaseListItem &data);

    TDatabaseSelector m_selector;
    bool m_administrator;
    bool m_maintenance;
    bool m_fileByDefault;
    QString m_lastName;
    QString m_connectedName, m_connectedString;
};
