/*
 * Builds the editor window for user groups on top of the shared subject editor and connects it to
 * the group administration object. The base class gets the texts and the groups mode; the
 * constructor then renames the inherited actions and widgets, adds a comment memo and opens the
 * query. Membership removal is confirmed here before m_groups carries it out, and table right
 * changes are passed on to the hooks.
 */
#include "DBGroupsEditor.h"

#include "DatabaseCollation.h"
#include "GMessags.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TFieldBinder.h"
#include "TSecurityHooks.h"

#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The values fill TTexts by position, so their order must match its fields and the list in the
// users editor. The %1 and %2 marks are filled in later, when a message is shown.
TSubjectEditorForm::TTexts groupsTexts()
{
    return {QStringLiteral("Seznam skupin"),
            QStringLiteral("GroupName"),
            QStringLiteral("Název skupiny"),
            QStringLiteral("Vytvoření nové skupiny"),
            QStringLiteral("Vytvoření nové skupiny z kopie aktuální skupiny: %1"),
            QStringLiteral("Změna názvu skupiny"),
            QStringLiteral("Opravdu si přejete zrušit skupinu:  %1 ?"),
            QStringLiteral("Vyhledat skupinu"),
            QStringLiteral("Členové skupiny"),
            QStringLiteral("Opravdu si přejete zrušit členství uživatele: %1 ze skupiny: %2 ?"),
            QStringLiteral("Výběr uživatelů"),
            QStringLiteral("Seznam uživatelů")};
}

void setGroupAction(QAction *action, const char *name, const QString &text, const QString &hint)
{
    action->setObjectName(QString::fromLatin1(name));
    action->setText(text);
    action->setToolTip(hint);
    action->setStatusTip(hint);
}

} // namespace

// The base constructor runs first and creates the actions, grid, splitter and member list that the
// body renames. m_groups is initialised after the base, so it must not be needed while the base is
// being built.
TDatabaseGroupsEditorForm::TDatabaseGroupsEditorForm(QWidget *owner, TGConfigurationContainer &settings,
                                                     TSecurity &security, TSecurityHooks &hooks,
                                                     const TMenuItemInfo &mainMenu)
    : TSubjectEditorForm(owner, settings, security, hooks, mainMenu, TRightsPagesWidget::TMode::GroupsEditor,
                         groupsTexts()),
      m_groups(security, hooks)
{
    setObjectName(QStringLiteral("DatabaseGroupsEditorForm"));
    setWindowTitle(QStringLiteral("Editor skupin uživatelů"));
    setProperty("helpContext", 1262);
    // A second name for the inherited action, not a new one: the texts set through A_Find_Group
    // below also change A_Find.
    A_Find_Group = A_Find;
    setGroupAction(A_New, "A_New", QStringLiteral("&Nová"), QStringLiteral("Vytvoření nové skupiny"));
    setGroupAction(A_NewAsCopy, "A_NewAsCopy", QStringLiteral("&Nová z kopie"),
              QStringLiteral("Vytvoření nové skupiny z kopie aktuální  skupiny"));
    setGroupAction(A_Rename, "A_Rename", QStringLiteral("Přej&menovat"), QStringLiteral("Přejmenovat aktuální skupinu"));
    setGroupAction(A_Delete, "A_Delete", QStringLiteral("Z&rušit"), QStringLiteral("Zrušit aktuální skupinu"));
    setGroupAction(A_Find_Group, "A_Find_Group", QStringLiteral("Vyhledat"), QStringLiteral("Vyhledat skupinu"));
    A_Close->setToolTip(QStringLiteral("Zavřít editor skupin"));
    setGroupAction(A_AddMembers, "A_AddMembers", QStringLiteral("&Přidat uživatele do skupiny"),
              QStringLiteral("Přidat uživatele do aktuální skupiny"));
    setGroupAction(A_RemoveMembers, "A_RemoveMembers", QStringLiteral("Z&rušit uživatele ze skupiny"),
              QStringLiteral("Zrušit členství aktuálního uživatele ve skupině"));
    Query->setObjectName(QStringLiteral("Q_Groups"));
    DBGrid->setObjectName(QStringLiteral("DBGridGroups"));
    Splitter->setObjectName(QStringLiteral("S_GrupList"));
    Splitter->widget(0)->setObjectName(QStringLiteral("GroupListPanel"));
    ListMembers->setObjectName(QStringLiteral("DBGridMembers"));

    // The comment box goes into the side layout before m_members, which places it above the member
    // list.
    QVBoxLayout *side = RightsPages->basicPageSide();
    auto *comment = new QGroupBox(QStringLiteral("Poznámka"), RightsPages->basicPage());
    comment->setObjectName(QStringLiteral("P_Poznamka"));
    auto *commentLayout = new QVBoxLayout(comment);
    DBMemoComment = new QPlainTextEdit(comment);
    DBMemoComment->setObjectName(QStringLiteral("DBMemoComment"));
    commentLayout->addWidget(DBMemoComment);
    side->addWidget(comment);
    side->addWidget(m_members);

    // The memo is bound before open() runs the query, so the binding already exists when the first
    // row arrives.
    m_binder->bind(DBMemoComment, QStringLiteral("GComment"));
    // The two arg() values supply the table name and the sort item for GroupName, built for the
    // connection Query already has. :applicationID stays in the text as a query parameter and is
    // not supplied by this call.
    open(QStringLiteral("select * from %1 where (applicationID = :applicationID) order by applicationID, %2")
             .arg(SystemTableNames::SYS_GRP, nameOrderItem(*Query->connection(), QStringLiteral("GroupName"))));
}

// The parameters come as group, user, but the question names the user first, so arg() swaps them.
// For group "Sklad" and user "Novak" it asks about Novak's membership in Sklad. A refusal changes
// nothing.
void TDatabaseGroupsEditorForm::removeChosen(const QString &group, const QString &user)
{
    if (QuestMsg(m_texts.removeQuestion.arg(user, group), false))
        m_groups.removeMemberFromGroup(group, user);
}

void TDatabaseGroupsEditorForm::tableRightChanged(TRightsPages::TTableRight kind, const QString &group,
                                                  const QString &table, bool value)
{
    // Each kind of right has its own hook, which receives the new value. This override stores
    // nothing itself, and a kind without a case here would reach no hook.
    switch (kind) {
    case TRightsPages::ReadRight:
        m_hooks.afterGroupTableReadRightChanged(group, table, value);
        break;
    case TRightsPages::EditRight:
        m_hooks.afterGroupTableEditRightChanged(group, table, value);
        break;
    case TRightsPages::InsertRight:
        m_hooks.afterGroupTableInsertRightChanged(group, table, value);
        break;
    case TRightsPages::DeleteRight:
        m_hooks.afterGroupTableDeleteRightChanged(group, table, value);
        break;
    }
}
