/*
 * Applies the rights held by a TSecurity to live widgets, and supplies the login prompts. Menus
 * are walked from the leaves up, so that a submenu shows when something in it does. Controls are
 * walked children first; each is then treated as a grid, a data-bound control or a label with a
 * buddy, in that order, and otherwise left alone. A control counts as editable by its own state
 * after the adjustment, so one that was read-only before stays so.
 */
#include "DBSecurityWidgets.h"

#include "DBUtils.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "TDataBinding.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGConfigurationContainer.h"
#include "loginDlg.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>

namespace {

// An action with the text "-" counts as a separator too, besides Qt's own kind.
bool isSeparatorItem(const QAction *item)
{
    return item->isSeparator() || item->text() == QLatin1String("-");
}

// A separator first, after another visible separator or last is hidden.
void tidySeparators(const QList<QAction *> &items)
{
    // The last item left visible decides about the next separator. For -, A, -, -, B, - the first
    // and the third separator are hidden in the loop and the last one after it, which leaves A, -,
    // B.
    QAction *lastVisible = nullptr;
    for (QAction *item : items) {
        if (!item->isVisible())
            continue;
        if (isSeparatorItem(item) && (!lastVisible || isSeparatorItem(lastVisible))) {
            item->setVisible(false);
            continue;
        }
        lastVisible = item;
    }
    // The loop never leaves two visible separators in a row, so hiding one is enough at the end.
    if (lastVisible && isSeparatorItem(lastVisible))
        lastVisible->setVisible(false);
}

TDataSetModel *dataSetModelOf(QAbstractItemModel *model)
{
    // Goes down through proxy models to the data set's own model; a null model or a chain that
    // ends in another kind of model gives null.
    while (model) {
        if (auto *own = qobject_cast<TDataSetModel *>(model))
            return own;
        auto *proxy = qobject_cast<QAbstractProxyModel *>(model);
        model = proxy ? proxy->sourceModel() : nullptr;
    }
    return nullptr;
}

bool hasReadOnlyProperty(const QWidget *control)
{
    // Asked through the meta-object, so that it works for any widget class. Controls without a
    // writable readOnly property, such as a check box, are judged and locked by their enabled
    // state instead.
    const int index = control->metaObject()->indexOfProperty("readOnly");
    return index >= 0 && control->metaObject()->property(index).isWritable();
}

bool isReadOnly(const QWidget *control)
{
    return hasReadOnlyProperty(control) ? control->property("readOnly").toBool() : !control->isEnabled();
}

void makeReadOnly(QWidget *control)
{
    if (hasReadOnlyProperty(control))
        control->setProperty("readOnly", true);
    else
        control->setEnabled(false);
}

// A widget made visible only when it is not a window of its own (a window
// would be shown by that).
void setShown(QWidget *widget, bool shown)
{
    if (!shown)
        widget->setVisible(false);
    else if (!widget->isWindow())
        widget->setVisible(true);
}

// Whether a widget stays visible: not hidden on purpose (a widget not yet
// shown counts as visible).
bool keptVisible(const QWidget *widget)
{
    return !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

} // namespace

TLoginPrompts windowLoginPrompts()
{
    TLoginPrompts prompts;
    prompts.askPassword = [](QString &password) {
        return InputPassword(nullptr, QStringLiteral("Přihlášení uživatele"), QStringLiteral("Heslo:"), 25,
                             QLatin1Char('*'), password);
    };
    prompts.loginDialog = [](QString &userName, QString &password) {
        TLoginDialogForm form(referenceFormFor(nullptr), QGuiApplication::applicationDisplayName());
        form.EditUserName->setText(userName);
        form.EditPassword->setText(password);
        const bool accepted = form.exec() == QDialog::Accepted;
        if (accepted) {
            userName = form.EditUserName->text();
            password = form.EditPassword->text();
        }
        // Emptied after a cancel as well, and only once the text has been copied out. On a cancel
        // the caller's userName and password stay unchanged.
        form.EditPassword->clear();
        return accepted;
    };
    return prompts;
}

// --- menus

bool getRightMenuItem(const TSecurity &security, QAction *item)
{
    const QMenu *subMenu = item->menu();
    bool value = false;
    // An action whose menu is empty is judged by its own right, like a plain item.
    if (!subMenu || subMenu->actions().isEmpty()) {
        // The menu rights are looked up only for security type 2 and a user who is not an admin;
        // an item without an entry there is then hidden.
        value = security.typeOfSecurity() != 2 || security.admin()
            || security.menuRights().currentGetBooleanDefault(item->objectName(), false);
    } else {
        // The call stands before the || on purpose: the other way round, the first visible item
        // would keep the later ones from being adjusted.
        for (QAction *subItem : subMenu->actions())
            value = getRightMenuItem(security, subItem) || value;
        // Must follow the loop, which makes every separator visible again and settles which items
        // stay between them.
        tidySeparators(subMenu->actions());
    }
    item->setVisible(value);
    // Shown again on each pass, so that a separator hidden by an earlier tidying can return when
    // the rights have changed.
    if (isSeparatorItem(item)) {
        // Separators never make their parent visible.
        item->setVisible(true);
        return false;
    }
    return value;
}

bool getRightMenuItem(const TSecurity &security, QWidget *menuRoot)
{
    for (QAction *item : menuRoot->actions())
        getRightMenuItem(security, item);
    tidySeparators(menuRoot->actions());
    return true;
}

// --- grids and controls

bool adjustDBGridAccordingToDBRights(const TSecurity &security, QAbstractItemView *grid)
{
    const QString line = methodErrorPrefix(QStringLiteral("TSecurity.adjustDBGridAccordingToDBRights")) + QLatin1Char('\r');
    TDataSetModel *model = grid ? dataSetModelOf(grid->model()) : nullptr;
    if (!model)
        throw TSecurityException(line + QStringLiteral("Parametr \"DBGrid\" nemá nastavenou vlastnost DataSource!"));
    TDataSet *dataSet = model->dataSet();
    if (!dataSet)
        throw TSecurityException(line + QStringLiteral("Parametr \"DBGrid\" namá přiřazen DataSet!"));
    // Comes after the checks above, so a grid without a data set raises for an admin too. Nothing
    // in the grid is changed for an admin.
    if (security.admin())
        return true;
    if (!security.getRightTableRead(getDataSetTableName(*dataSet))) {
        setShown(grid, false);
        return false;
    }
    // Read before the columns are gone through: in a grid that was already read-only the edit
    // rights are not asked and the fields' read-only flags stay untouched.
    const bool readOnlyGrid = grid->editTriggers() == QAbstractItemView::NoEditTriggers;
    bool readable = false, editable = false, removed = false;
    for (int column = model->columnCount() - 1; column >= 0; --column) {
        TField *field = model->fieldOfColumn(column);
        if (!field)
            continue;
        if (!security.getRightTFieldRead(field)) {
            field->setVisible(false);
            removed = true;
            continue;
        }
        readable = true;
        if (readOnlyGrid)
            continue;
        if (security.getRightTFieldEdit(field))
            editable = true;
        else
            field->setReadOnly(true);
    }
    // One reset after the loop, and only when a column went, makes the view take over the hidden
    // fields.
    if (removed)
        model->reset();
    // A single editable column keeps the grid's triggers; the other columns are then held by their
    // fields' read-only flag.
    if (!editable)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShown(grid, readable);
    return readable;
}

bool adjustControlAccordingToDBRights(const TSecurity &security, QWidget *control, bool &editable)
{
    // Holds for whatever the branches below do not judge, such as a plain panel.
    editable = true;
    // The children's answers are dropped: a container neither hides nor becomes read-only because
    // of what it contains. Child windows are not entered.
    for (QObject *child : control->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow()) {
            bool childEditable = true;
            adjustControlAccordingToDBRights(security, widget, childEditable);
        }

    // A view over another kind of model goes on to the tests below, so it does not raise the grid
    // function's error about a missing model.
    if (auto *view = qobject_cast<QAbstractItemView *>(control); view && dataSetModelOf(view->model())) {
        const bool visible = adjustDBGridAccordingToDBRights(security, view);
        editable = view->editTriggers() != QAbstractItemView::NoEditTriggers;
        return visible;
    }

    TDataBindingInfo binding;
    if (dataBindingOf(control, binding)) {
        if (binding.dataSet && !binding.fieldName.isEmpty()) {
            const QString table = getDataSetTableName(*binding.dataSet);
            const TField *field = binding.dataSet->findField(binding.fieldName);
            // Without a field object in the data set, the right is asked by table and field name.
            const bool read = field ? security.getRightTFieldRead(field)
                                    : security.getEffectiveRightFieldRead(table, binding.fieldName);
            // A bound label only displays, so the edit right is not asked and editable stays true.
            if (qobject_cast<QLabel *>(control)) {
                if (!read)
                    setShown(control, false);
            } else {
                const bool edit = field ? security.getRightTFieldEdit(field)
                                        : security.getEffectiveRightFieldEdit(table, binding.fieldName);
                if (!read)
                    setShown(control, false);
                else if (!edit)
                    makeReadOnly(control);
                // Read back from the control instead of taken from the right: with the edit right,
                // an edit that the form itself made read-only still answers false.
                editable = !isReadOnly(control);
                // The buttons of an edit follow it.
                if (qobject_cast<QLineEdit *>(control))
                    for (QObject *child : control->children())
                        if (auto *widget = qobject_cast<QWidget *>(child))
                            widget->setEnabled(editable);
            }
        }
        return keptVisible(control);
    }

    if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy()) {
        bool buddyEditable = true;
        // The buddy is adjusted here first, so the label's result does not depend on which of the
        // two comes earlier among the children.
        const bool visible = adjustControlAccordingToDBRights(security, label->buddy(), buddyEditable);
        setShown(label, visible);
        editable = buddyEditable;
        // The null receiver drops every connection of linkActivated, and nothing here connects
        // them again if the rights later grow.
        if (!buddyEditable) {
            // A label that opened its control's choice no longer invites a click.
            QObject::disconnect(label, &QLabel::linkActivated, nullptr, nullptr);
            label->setCursor(Qt::ArrowCursor);
            QFont font = label->font();
            font.setUnderline(false);
            label->setFont(font);
        }
        return visible;
    }
    return keptVisible(control);
}
