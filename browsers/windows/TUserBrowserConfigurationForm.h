#pragma once
// "Nastavení uživatelských seznamů": creating, editing, ordering, deleting,
// saving to ".brw" files and loading from them the user-defined lists
// (TUserBrowserDefinition). The window works on a private copy of all lists;
// ShowConfiguration stores the copy only when the window closes with OK.
//
// Settings ("UserBrowsersConfiguration" of the main window): "OpenInitialDir"
// and "SavingDestDir", the folders of the last loaded and saved files.

#include "TAbstractDBForm.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class TGConfigurationContainer;

class TUserBrowserConfigurationForm : public TAbstractDBForm {
    Q_OBJECT
public:
    TUserBrowserConfigurationForm(QWidget *owner, TGConfigurationContainer *definitions,
                                  TGConfigurationContainer *settings);

    // Loads the lists, shows the window and stores them after OK; whether
    // they were stored.
    static bool ShowConfiguration(QWidget *mainWindow, TGConfigurationContainer *settings);

    QString currentCode() const { return m_code; }
    TGConfigurationContainer *currentList() const { return m_list; }
    QListWidget *listBox() const { return m_listBox; }
    QTreeWidget *parametersView() const { return m_params; }
    QTreeWidget *appParametersView() const { return m_appParams; }
    QLineEdit *codeEdit() const { return m_codeEdit; }
    QLineEdit *captionEdit() const { return m_captionEdit; }
    QPlainTextEdit *sqlEdit() const { return m_sqlEdit; }

    // The list of the code (none: no list) shown in the controls.
    void showList(const QString &code);
    // The code, caption and statement typed so far written into the list.
    void commitEdits();
    // Gives the current list a new code; raises when another list has it.
    void renameCurrent(const QString &code);
    void newList();
    void newListAsCopy();
    void deleteList(bool ask = true);
    void moveList(int delta);
    // Adds a parameter (an existing one of that code is selected) and opens
    // its dialog unless told not to.
    void newParameter(const QString &code, bool edit = true);
    void deleteParameter(bool ask = true);
    void moveParameter(int delta);
    // Writes the current list to "<folder>/<code>.brw"; false when the
    // existing file was not to be replaced.
    bool saveCurrentList(const QString &folder);
    // Reads lists from the files, each named after its file.
    void loadListFiles(const QStringList &files);

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillListBox();
    void fillParameters(int select = -1);
    void fillAppParameters();
    void editParameter(int index);
    void updateEnabled();
    QString freeNewCode() const;

    TGConfigurationContainer *m_definitions;
    TGConfigurationContainer *m_settings;
    TGConfigurationContainer *m_list = nullptr;
    QString m_code;
    QListWidget *m_listBox = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QLineEdit *m_captionEdit = nullptr;
    QPlainTextEdit *m_sqlEdit = nullptr;
    QCheckBox *m_readOnly = nullptr;
    QTreeWidget *m_params = nullptr;
    QTreeWidget *m_appParams = nullptr;
    QAction *A_NewAsCopy = nullptr;
    QAction *A_Delete = nullptr;
    QAction *A_Save = nullptr;
    bool m_filling = false;
};
