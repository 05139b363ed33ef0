#pragma once
// "Nastavení seznamu uživatelských skriptů": the user-script list of the main
// window's menu (UserScriptList): scripts with their captions, separators,
// their order. Its class-level routines are how the main window reads the list.

#include "TAbstractForm.h"

#include <memory>

class QAction;
class QLineEdit;
class QTreeWidget;
class TConnection;
class TGConfigurationContainer;

class TUserScriptListConfigurationForm : public TAbstractForm {
    Q_OBJECT
public:
    TUserScriptListConfigurationForm(QWidget *owner, TGConfigurationContainer &list, TConnection *connection,
                                     const QString &applicationID);

    // Loads the list, edits it modally and stores it on OK; True then.
    static bool Execute(QWidget *owner, TConnection *connection, const QString &applicationID);
    static std::unique_ptr<TGConfigurationContainer> LoadUserScriptList(TConnection *connection,
                                                                        const QString &applicationID);
    static void SaveUserScriptList(TConnection *connection, const QString &applicationID,
                                   const TGConfigurationContainer &list);

    QTreeWidget *ListView;
    QLineEdit *EditCategory;
    QLineEdit *EditScript;
    QLineEdit *EditTitle;
    QAction *A_New;
    QAction *A_Separator;
    QAction *A_Delete;
    QAction *A_MoveUp;
    QAction *A_MoveDown;
    QAction *A_OK;
    QAction *A_Cancel;

public slots:
    void A_NewExecute();
    void A_SeparatorExecute();
    void A_DeleteExecute();
    void A_MoveUpExecute();
    void A_MoveDownExecute();
    void accept() override;

protected:
    void hideEvent(QHideEvent *event) override;
    // The script to add (the selection dialog; tests replace it); False when cancelled.
    virtual bool chooseScript(QString &category, QString &script);

private:
    void fillRows(int select);
    void selectRow(int row);
    void rowChanged(int previous);
    void takeTitle(int row);
    void move(int delta);

    TGConfigurationContainer &m_list;
    TConnection *m_connection;
    QString m_applicationID;
    bool m_filling = false;
};
