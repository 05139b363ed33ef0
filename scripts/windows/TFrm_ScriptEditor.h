#pragma once
// The script editor: the source, the user-variable definitions, the
// description and the password of one script, edited on copies of its
// containers. Saving (F12) hands the copies back to the session and closes
// with OK; "Storno" and closing the window by its frame ask before changes
// are dropped. F9 runs the text as it stands.

#include "TAbstractForm.h"
#include "TGConfigurationContainer.h"

#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class ScriptSourceEdit;
class TScriptManager;
struct TScriptEditSession;

class TFrm_ScriptEditor : public TAbstractForm {
    Q_OBJECT
public:
    TFrm_ScriptEditor(QWidget *owner, TScriptEditSession &session, TScriptManager *manager);
    ~TFrm_ScriptEditor() override;

    bool modified() const { return m_modified; }
    const TGConfigurationContainer &workingScript() const { return *m_script; }
    const QString &description() const { return m_description; }

    QAction *A_Run;
    QAction *A_UserVariables;
    QAction *A_Properties;
    QAction *A_Password;
    QAction *A_Save;
    QAction *A_Cancel;
    ScriptSourceEdit *Editor;
    QTreeWidget *LibraryTree;
    QSplitter *Splitter;
    QStatusBar *StatusBar;
    QLabel *StatusPanel2;

public slots:
    void A_RunExecute();
    void A_UserVariablesExecute();
    void A_PropertiesExecute();
    void A_PasswordExecute();
    void A_SaveExecute();
    void A_CancelExecute();
    // Esc and the frame's close (which the dialog routes here): "Storno"
    // with its question.
    void reject() override;

private:
    void setModified();
    void storeText();
    void fillLibraryTree();
    void updateStatus();
    // Whether the changes may be dropped (asked when there are any).
    bool mayDropChanges();

    TScriptEditSession &m_session;
    TScriptManager *m_manager;
    std::unique_ptr<TGConfigurationContainer> m_script;
    std::unique_ptr<TGConfigurationContainer> m_userValues;
    QString m_description;
    bool m_modified = false;
    bool m_closing = false;
    class ModifiedPanel *m_panel1;
};
