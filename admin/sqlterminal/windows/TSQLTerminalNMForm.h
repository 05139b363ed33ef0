#pragma once
// The SQL terminal: named commands in tabs, the current one's text in the
// memo, and the rows of a query in the grid below, printed and exported
// through the list reports and export definitions of the reports subsystem.
// A child window of the main window, registered under its class name; only
// an administrator may open it (checked here, whoever creates it). Running is
// TSQLTerminalRunner's, the commands are TSQLCommands'; rows edited in the
// grid and values loaded from files are written to the change log like any
// form's changes. The connection, the user and the rights are the installed
// browser services'.

#include "TAbstractStatusSavingForm.h"

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabBar;
class QTableView;
class TConnection;
class TDataSet;
class TDataSetGridLink;
class TDBLogDataSetManager;
class TGConfigurationContainer;
class TSQLCommands;
class TSQLTerminalRunner;

class TSQLTerminalNMForm : public TAbstractNonModalForm {
    Q_OBJECT
public:
    // The class name the terminal's list reports and export definitions are
    // stored under.
    static inline const QString kBrowserClassName = QStringLiteral("SQLTermial");

    // Raises ESQLTerminalError when the logged-in user is not an administrator.
    TSQLTerminalNMForm(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                       const TFormData &data);
    ~TSQLTerminalNMForm() override;

    // Asks for a command's name: caption, proposed name; false on Cancel.
    // The input box by default; tests answer it themselves.
    std::function<bool(const QString &caption, QString &name)> askName;

    QTabBar *TabControl;
    QPlainTextEdit *M_SQLText;
    QSplitter *Splitter;
    QWidget *P_DBGrid;
    QTableView *DBGrid;
    TDataSet *Query;
    QMenu *PM_Tabs, *PM_Grid;
    QAction *A_Execute, *A_Save, *A_Open, *A_NewCommand, *A_NewCommandAsCopy, *A_RenameCommand, *A_DeleteCommand;
    QAction *A_Reports, *A_Exports, *A_LoadBrowersQueries;
    QAction *MI_SaveValue, *MI_LoadValue;

    QString currentCommand() const;
    int resultPanelHeight() const;

    // The operations behind the actions; they raise their errors.
    void A_ExecuteExecute();
    void A_NewCommandExecute();
    void A_NewCommandAsCopyExecute();
    void A_RenameCommandExecute();
    void A_DeleteCommandExecute();
    void saveToFile(const QString &fileName);
    void openFile(const QString &fileName);
    void saveValue(const QString &fileName);
    void loadValue(const QString &fileName);
    void A_ReportsExecute();
    void A_ExportsExecute();
    // The queries of the main window's list windows, from the active one on,
    // as commands named by their class and a running number.
    void A_LoadBrowersQueriesExecute();

private:
    QAction *action(const char *name, const QString &text, const QString &hint);
    void storeMemo();
    void loadMemo();
    void rebuildTabs(const QString &select);
    void appendTab(const QString &name);
    void newCommand(const QString &caption, const QString &proposed, const QString &text);
    void showResultPanel(bool shown);
    // Raises "SQL není aktivní ..." without a result.
    void checkActive() const;
    class TField *selectedField() const;

    std::unique_ptr<TGConfigurationContainer> m_ownSettings;
    TGConfigurationContainer &m_settings;
    std::unique_ptr<TSQLCommands> m_commands;
    std::unique_ptr<TSQLTerminalRunner> m_runner;
    TDataSetGridLink *m_gridLink = nullptr;
    std::unique_ptr<TDBLogDataSetManager> m_changeLog;
    int m_shownTab = -1;
};

// Registers the terminal's class for the main window's child windows.
void registerSQLTerminal();
