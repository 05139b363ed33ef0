/*
 * Lists the variable definitions of a container and lets the user add, edit and delete them. The
 * container is the real data and the rows are a view of it: column 0 holds the identifier, by
 * which each action finds its definition again. A change is made in the container first, then in
 * the one row concerned, and m_modified records it for the caller. Closing always accepts, as
 * there is nothing left to apply or undo.
 */
#include "TFrm_VariableDefinitions.h"

#include "GMessags.h"
#include "ScriptUserVariables.h"
#include "TVariableDefinitionForm.h"

#include <QAction>
#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrm_VariableDefinitions::TFrm_VariableDefinitions(QWidget *owner, TGConfigurationContainer &definitions)
    : TAbstractForm(owner), m_definitions(definitions)
{
    setObjectName(QStringLiteral("Frm_VariableDefinitions"));
    setWindowTitle(QStringLiteral("Definice uživatelských proměnných"));
    resize(640, 320);
    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    // The order must match the column numbers used in fillRow.
    ListView->setHeaderLabels(
        {u"Identifikátor"_qs, u"Popis"_qs, u"Typ"_qs, u"Implicitní hodnota"_qs, u"Rozsah hodnot"_qs});
    auto makeAction = [this](const QString &text, auto slot) {
        auto *a = new QAction(text, this);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    A_New = makeAction(QStringLiteral("Nová definice proměnné"), &TFrm_VariableDefinitions::A_NewExecute);
    A_Edit = makeAction(QStringLiteral("Editovat definici proměnné"), &TFrm_VariableDefinitions::A_EditExecute);
    A_Delete = makeAction(QStringLiteral("Zrušit definici proměnné"), &TFrm_VariableDefinitions::A_DeleteExecute);
    A_Close = new QAction(QStringLiteral("&Zavřít"), this);
    // Both keys close with accept; Escape does not mean cancel here.
    A_Close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_F12)});
    connect(A_Close, &QAction::triggered, this, &QDialog::accept);
    addAction(A_Close);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TFrm_VariableDefinitions::A_EditExecute);

    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions({A_New, A_Edit, A_Delete});
    toolBar->addSeparator();
    toolBar->addAction(A_Close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(ListView, 1);
    fillList();
}

void TFrm_VariableDefinitions::fillRow(QTreeWidgetItem *row, const QString &identifier)
{
    row->setText(0, identifier);
    // Clears the row before reading, since Edit reuses an existing one: old texts must not remain
    // if the method returns early or a read throws.
    for (int c = 1; c < 5; ++c)
        row->setText(c, QString());
    const TGConfigurationContainer *d = m_definitions.currentFindElement(identifier);
    // The type shown is that of the default value. A definition that is missing, is no container
    // or has no default value shows just its identifier.
    const TGConfigurationContainer *value = d && d->isContainer() ? d->currentFindElement(kDefaultValue) : nullptr;
    if (!value)
        return;
    row->setText(1, d->currentGetString(kDescription));
    row->setText(2, elementTypeName(value->type()));
    row->setText(3, elementText(value));
    row->setText(4, rangeText(*d));
}

void TFrm_VariableDefinitions::fillList()
{
    ListView->clear();
    for (int i = 0; i < m_definitions.currentGetCountOfElements(); ++i) {
        const QString identifier = m_definitions.currentGetNameOfElement(i);
        auto *row = new QTreeWidgetItem(ListView);
        // Caught for each row, so one bad definition does not hide the rest: if the second of
        // three fails, it keeps its identifier and the third is still listed.
        try {
            fillRow(row, identifier);
        } catch (const TGException &e) {
            ErrorMsg(QStringLiteral("Chyba při načítání definice uživatelské proměnné: %1 !\r%2").arg(identifier, e.message()));
        }
    }
}

void TFrm_VariableDefinitions::A_NewExecute()
{
    // The empty identifier stands where Edit passes the name of an existing definition.
    TVariableDefinitionForm form(this, m_definitions, QString());
    if (form.exec() != QDialog::Accepted)
        return;
    // Set only after the form was accepted; a cancelled form leaves list and flag alone.
    m_modified = true;
    auto *row = new QTreeWidgetItem(ListView);
    fillRow(row, form.storedIdentifier());
    ListView->setCurrentItem(row);
}

void TFrm_VariableDefinitions::A_EditExecute()
{
    QTreeWidgetItem *row = ListView->currentItem();
    if (!row)
        return;
    TVariableDefinitionForm form(this, m_definitions, row->text(0));
    if (form.exec() != QDialog::Accepted)
        return;
    m_modified = true;
    // Takes the identifier from the form, not from the row, so a renamed variable shows its new
    // name and is found under it.
    fillRow(row, form.storedIdentifier());
}

void TFrm_VariableDefinitions::A_DeleteExecute()
{
    QTreeWidgetItem *row = ListView->currentItem();
    if (!row)
        return;
    // Copied, because the row is deleted before the method ends.
    const QString identifier = row->text(0);
    if (!QuestMsg(QStringLiteral("Opravdu se přejete zrušit definici proměnné: %1 ?").arg(identifier), true))
        return;
    m_modified = true;
    // The definition goes before its row: if the removal throws, the row is still there.
    m_definitions.currentDeleteItem(identifier);
    delete row;
    // After the last row is gone, topLevelItem(0) is null and no row is current.
    ListView->setCurrentItem(ListView->topLevelItem(0));
}
