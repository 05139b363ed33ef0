#pragma once
// "Manažer skriptů": the scripts of the application by category, run,
// created, copied, edited, renamed, deleted, loaded from .NES files and saved
// to them, with the user values of the selected script's variables.
//
// The right to change scripts is asked anew in every rule that enables an
// action and in every handler. Values changed in the frame are stored when the
// selection moves, before every command that uses the database and when the
// window closes.

#include "ScriptRights.h"
#include "TAbstractForm.h"
#include "TScriptManager.h"

#include <memory>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TUserVariableValuesFrame;

// What the window works with: the data module's connection, identifier,
// user, variables hook and the right; the window's settings (may be absent).
struct TScriptManagerContext {
    TConnection *connection = nullptr;
    QString applicationID;
    QString userName;
    TScriptVariablesHook variablesHook;
    TScriptRight editScriptsRight;
    TGConfigurationContainer *settings = nullptr;
};

class TTScriptManagerForm : public TAbstractForm {
    Q_OBJECT
public:
    TTScriptManagerForm(QWidget *owner, const TScriptManagerContext &context);
    ~TTScriptManagerForm() override;

    TScriptManager &manager() { return *m_manager; }
    // The selected script (category and name); empty when none is.
    QString selectedCategory() const;
    QString selectedScript() const;
    // Selects a script's node; false when there is none.
    bool selectScript(const QString &category, const QString &name);
    // Fills the tree again from the database.
    void fillTree();

    // The window's menu "Aktuální okno" (the main window shows it).
    QMenu *WindowMenu;
    QAction *A_ExecuteScript;
    QAction *A_NewScript;
    QAction *A_NewFromCopy;
    QAction *A_EditScript;
    QAction *A_RenameScript;
    QAction *A_DeleteScript;
    QAction *A_LoadScript;
    QAction *A_SaveScript;
    QAction *A_Show_Hide_ExtInfo;
    QToolButton *DeleteButton;
    QTreeWidget *Tree;
    TUserVariableValuesFrame *ValuesFrame;
    QPlainTextEdit *MemoDescription;
    QSplitter *SplitterRight;
    QSplitter *SplitterInfo;

public slots:
    void A_ExecuteScriptExecute();
    void A_NewScriptExecute();
    void A_NewFromCopyExecute();
    void A_EditScriptExecute();
    void A_RenameScriptExecute();
    void A_DeleteScriptExecute();
    void A_LoadScriptExecute();
    void A_SaveScriptExecute();
    void A_Show_Hide_ExtInfoExecute();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The file and folder choices (tests replace them).
    virtual QStringList chooseScriptFiles();
    virtual QString chooseFolder(const QString &start);

private:
    class ScriptNode;
    bool right() const;
    ScriptNode *currentScript() const;
    // The current script when the user may edit it, its pending values saved
    // first; nullptr otherwise.
    ScriptNode *editableScript();
    QTreeWidgetItem *categoryNode(const QString &category, bool create);
    ScriptNode *addScriptNode(QTreeWidgetItem *category, const TScriptRow &row);
    void updateNodeText(ScriptNode *node);
    void showSelection();
    void updateActions();
    void savePendingValues(ScriptNode *node);
    void reloadNode(ScriptNode *node);
    void newScript(bool fromCopy);
    void saveSettings();

    TScriptManagerContext m_context;
    std::unique_ptr<TScriptManager> m_manager;
    bool m_filling = false;
    bool m_closed = false;
};
