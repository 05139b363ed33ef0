#pragma once
// What the users editor and the groups editor share: the list of subjects at
// the left over the subject table, the four rights pages at the right with a
// members list on the basic page, and the actions new, new from a copy,
// rename, delete, find and close. Each editor names its table, texts and
// operations; the changes themselves are TSubjectAdministration's and
// TRightsPages'. A subject's page is stored when the current subject or the
// page changes and when the editor closes; a refused store keeps both.

#include "TAbstractForm.h"
#include "TRightsPages.h"
#include "TRightsPagesWidget.h"

#include <functional>

class QAction;
class QGroupBox;
class QListWidget;
class QPushButton;
class QSplitter;
class QTableView;
class QToolBar;
class TDataSet;
class TDataSetGridLink;
class TFieldBinder;
class TGConfigurationContainer;
class TSecurity;
class TSecurityHooks;
class TSubjectAdministration;

class TSubjectEditorForm : public TAbstractForm {
    Q_OBJECT
public:
    // The texts of one editor.
    struct TTexts {
        QString listTitle;          // "Seznam uživatelů"
        QString nameColumn;         // "UserName"
        QString namePrompt;         // "Název uživatele"
        QString newCaption;         // of the name question
        QString copyCaption;        // %1: the copied subject
        QString renameCaption;
        QString deleteQuestion;     // %1: the subject
        QString findCaption;
        QString membersTitle;       // the group box on the basic page
        QString removeQuestion;     // %1 the user, %2 the group
        QString choiceCaption;      // the dialog of the members to add
        QString choiceTitle;
    };
    ~TSubjectEditorForm() override;

    // What the editor asks; the input box and dialogs by default, tests answer
    // them themselves. askName: caption and the proposed name, false on Cancel.
    std::function<bool(const QString &caption, QString &name)> askName;
    // The subjects to add as members (or groups to join), several at once.
    std::function<bool(const QStringList &offered, QStringList &chosen)> askChoice;

    QString currentSubject() const;
    TRightsPages &pages() { return m_pages; }

    QSplitter *Splitter;
    QTableView *DBGrid;
    TDataSet *Query;
    TRightsPagesWidget *RightsPages;
    QListWidget *ListMembers;
    QAction *A_New, *A_NewAsCopy, *A_Rename, *A_Delete, *A_Find, *A_Close, *A_AddMembers, *A_RemoveMembers;

    // The operations behind the actions; they raise their errors.
    void createSubject(bool asCopy);
    void renameSubject();
    void deleteSubject();
    void addMembers();
    void removeMember();
    void findSubject(const QString &beginning);

protected:
    TSubjectEditorForm(QWidget *owner, TGConfigurationContainer &settings, TSecurity &security, TSecurityHooks &hooks,
                       const TMenuItemInfo &mainMenu, TRightsPagesWidget::TMode mode, TTexts texts);
    // Opens the list and builds the pages, once the editor added its controls.
    // ":applicationID" is given here, other parameters by the editor.
    void open(const QString &listSQL, const QVariantMap &parameters = {});

    virtual TSubjectAdministration &administration() = 0;
    // A new subject of the (normalised) name; answers the stored name, or an
    // empty one when the user cancelled a further question.
    virtual QString create(const QString &name, bool asCopy, const QString &templateName) = 0;
    virtual bool rename(const QString &oldName, const QString &typedNewName) = 0;
    virtual void remove(const QString &name) = 0;
    // Refusals shown before anything is asked.
    virtual void checkCanRename(const QString &) {}
    virtual void checkCanDelete(const QString &) {}
    // The members list: groups of a user, users of a group.
    virtual QStringList membersOf(const QString &subject) = 0;
    virtual QStringList candidatesFor(const QString &subject) = 0;
    virtual void addChosen(const QString &subject, const QStringList &chosen) = 0;
    // Asks first.
    virtual void removeChosen(const QString &subject, const QString &member) = 0;
    // The right of a table changed on the database page (the hooks).
    virtual void tableRightChanged(TRightsPages::TTableRight kind, const QString &subject, const QString &table,
                                   bool value) = 0;
    // Before the subject's row is posted (the users editor's flag check).
    virtual void beforePost(TDataSet &) {}
    // After the current subject changed.
    virtual void subjectChanged() {}

    void done(int result) override;
    QAction *makeAction(const char *name, const QString &text, const QString &hint);
    static QPushButton *buttonOf(QAction *action, QWidget *parent);
    // Posts a pending edit of the row; a refused post is cancelled and raised.
    void postSubject();
    // Stores the active page and the row before the subject changes.
    void leaveSubject();
    void reopenAt(const QString &subject);
    void withoutScrollHandlers(const std::function<void()> &work);

    TSecurity &m_security;
    TSecurityHooks &m_hooks;
    TGConfigurationContainer &m_settings;
    TRightsPages m_pages;
    TMenuItemInfo m_mainMenu;
    TTexts m_texts;
    QToolBar *m_toolBar;
    QGroupBox *m_members;
    TFieldBinder *m_binder;
    TDataSetGridLink *m_gridLink = nullptr;

private:
    void currentChanged();
    void refreshMembers();
    void updateActions();
    bool m_scrollHandlers = true;
};
