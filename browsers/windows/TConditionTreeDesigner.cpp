/*
 * Draws a filter's condition tree as a column of clickable lines and turns clicks into changes of
 * the tree. Loading fills the tree, and rebuild makes one line per node, whose button and labels
 * open a menu or an editor for that node. A choice there changes the tree and then calls
 * changedTree, which tells listeners at once and redraws the lines later from the event loop.
 * Controls and menu actions hold references to the nodes, so a change that removes nodes must be
 * followed by a rebuild. The menus share one pointer, so building one deletes the one before.
 */
#include "TConditionTreeDesigner.h"

#include "DBUtils.h"
#include "GMessags.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"
#include "TForm_SQLEditor.h"
#include "TGConfigurationContainer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// The whole text goes through gtr before it is cut at the bar, so a translation must keep the bar;
// the tool tip shows only the part in front of it.
const QString kListHint = QStringLiteral("Klikněte pro zobrazení menu|Stisknutím zobrazíte menu pro práci s aktuálním "
                                         "seznamem podmínek");
const QString kLineHint = QStringLiteral("Klikněte pro zobrazení menu|Stisknutím zobrazíte menu pro práci s aktuální "
                                         "podmínkou");

// A label that answers clicks.
class ClickLabel : public QLabel {
public:
    // The label passes itself to the callback, so that a menu can open right under the part that
    // was clicked.
    ClickLabel(const QString &text, QWidget *parent, std::function<void(QWidget *)> onClick)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Reacts to a press of whichever mouse button. A disabled label gets no mouse events, which is
    // how own SQL text becomes read-only.
    void mousePressEvent(QMouseEvent *) override
    {
        if (m_onClick)
            m_onClick(this);
    }

private:
    std::function<void(QWidget *)> m_onClick;
};

} // namespace

// Without a data set the list of offered fields is empty. The parameters are kept as a bare
// pointer for the SQL editor and must outlive the designer.
TConditionTreeDesigner::TConditionTreeDesigner(TDataSet *dataSet, const TGConfigurationContainer *parameters,
                                               QWidget *parent)
    : QScrollArea(parent), m_tree(dataSet, dataSet ? TFilterTree::offeredFields(*dataSet) : QStringList()),
      m_parameters(parameters)
{
    setObjectName(QStringLiteral("ConditionTreeDesigner"));
    // The content keeps the size that rebuild gives it, and the area scrolls when it is larger
    // than the viewport.
    setWidgetResizable(false);
    confirmRemoveAll = [] { return QuestMsg(gtr("Odstranit všechny podmínky ?"), true); };
}

// Asked anew at each use instead of being stored, so a menu or line follows the right as it stands
// when it is built.
bool TConditionTreeDesigner::ownConditionsAllowed() const
{
    const TBrowserServices &s = TBrowserServices::instance();
    return s.isAdministrator() || s.customRight(QStringLiteral("Define_own_sql_conditions_in_filters"));
}

// Redraws directly and not through changedTree, so the designer does not emit changed for a loaded
// filter.
void TConditionTreeDesigner::load(const TGConfigurationContainer &filter)
{
    m_tree.load(filter);
    rebuild();
}

// A condition on a field that the data set lacks still shows, under its raw field name.
QString TConditionTreeDesigner::fieldLabel(const QString &fieldName) const
{
    const TField *f = m_tree.dataSet() ? m_tree.dataSet()->findField(fieldName) : nullptr;
    return f ? f->displayLabel() : fieldName;
}

// Call this after the tree was changed: listeners of changed read the new tree while the old lines
// are still on screen. If the designer is destroyed first, Qt drops the queued redraw.
void TConditionTreeDesigner::changedTree()
{
    // The lines are redrawn after the click that changed them has returned.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    emit changed();
}

// The menu is still open when this returns, so it must not be a local variable of the caller;
// m_menu keeps it.
void TConditionTreeDesigner::popup(QMenu *menu, QWidget *under)
{
    menu->popup(under->mapToGlobal(QPoint(0, under->height())));
}

// setWidget deletes the previous content with all its lines, so this must not run inside a click
// handler of one of them. The size is set by hand because the content has no layout of its own.
void TConditionTreeDesigner::rebuild()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("DesignerContent"));
    int top = 0;
    addLines(content, m_tree.root(), 0, top);
    content->resize(std::max(viewport()->width(), 600), top + 8);
    setWidget(content);
}

// Draws the node, then its members one level deeper. top is both input and result: each call moves
// it past what it drew. For a root list with two field conditions the lines start at 0, 28 and 52,
// top ends at 76 and the content becomes 84 high.
void TConditionTreeDesigner::addLines(QWidget *content, TFilterTreeNode &node, int depth, int &top)
{
    auto *line = new QWidget(content);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *button = new QToolButton(line);
    button->setFixedWidth(28);
    button->setText(node.kind == TFilterTreeNode::List ? (node.parent ? QStringLiteral("≡") : QStringLiteral("☰"))
                                                       : QStringLiteral("•"));
    layout->addWidget(button);
    int height = 20;
    int spacing = 4;
    switch (node.kind) {
    case TFilterTreeNode::List: {
        button->setToolTip(gtr(kListHint).section(u'|', 0, 0));
        connect(button, &QToolButton::clicked, this, [this, &node, button] { popup(listMenu(node), button); });
        auto *conj = new ClickLabel(filterConjunctionCaption(node.conjunction), line,
                                    [this, &node](QWidget *w) { popup(conjunctionMenu(node), w); });
        QFont f = conj->font();
        f.setBold(true);
        conj->setFont(f);
        layout->addWidget(conj);
        layout->addWidget(new QLabel(gtr("z následujících podmínek :"), line));
        spacing = 8;
        break;
    }
    case TFilterTreeNode::Field: {
        button->setToolTip(gtr(kLineHint).section(u'|', 0, 0));
        connect(button, &QToolButton::clicked, this, [this, &node, button] { popup(lineMenu(node), button); });
        auto *field = new ClickLabel(fieldLabel(node.fieldName), line,
                                     [this, &node](QWidget *w) { popup(fieldMenu(node), w); });
        field->setFrameShape(QFrame::Box);
        auto *op = new ClickLabel(filterOperatorCaption(node.op), line,
                                  [this, &node](QWidget *w) { popup(operatorMenu(node), w); });
        op->setFrameShape(QFrame::Box);
        QFont f = op->font();
        f.setBold(true);
        op->setFont(f);
        layout->addWidget(field);
        layout->addWidget(op);
        // An operator that needs no value gets no value label, so its line offers no way into
        // editValue.
        if (filterOperatorNeedsValue(node.op)) {
            auto *value = new ClickLabel(node.valueText(), line, [this, &node](QWidget *w) { editValue(node, w); });
            value->setFrameShape(QFrame::Box);
            value->setMinimumWidth(40);
            layout->addWidget(value);
        }
        break;
    }
    case TFilterTreeNode::Own: {
        button->setToolTip(gtr(kLineHint).section(u'|', 0, 0));
        connect(button, &QToolButton::clicked, this, [this, &node, button] { popup(lineMenu(node), button); });
        auto *text = new ClickLabel(node.ownSQL, line, [this, &node](QWidget *) { editOwnSQL(node); });
        text->setFrameShape(QFrame::Box);
        text->setEnabled(ownConditionsAllowed());
        layout->addWidget(text);
        // Own SQL can span several lines, so the label's height counts once it exceeds 20: a
        // height of 45 moves top by 49.
        height = std::max(20, text->sizeHint().height());
        break;
    }
    }
    layout->addStretch(1);
    // Each level indents by 36 pixels and shortens the line by as much, so the right edge stays at
    // 906: at depth 2 a line starts at 78 and is 828 wide.
    line->setGeometry(6 + depth * 36, top, 900 - depth * 36, height);
    top += height + spacing;
    if (node.kind == TFilterTreeNode::List)
        for (auto &m : node.members)
            addLines(content, *m, depth + 1, top);
}

// The returned menu belongs to the designer and is valid only until the next menu is built; the
// same holds for the other menu methods.
QMenu *TConditionTreeDesigner::listMenu(TFilterTreeNode &list)
{
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->addAction(gtr("nová podmínka"), this, [this, &list] {
        m_tree.addCondition(list);
        changedTree();
    });
    if (ownConditionsAllowed())
        m_menu->addAction(gtr("nová podmínka SQL výrazem"), this, [this, &list] {
            m_tree.addOwnCondition(list);
            changedTree();
        });
    m_menu->addAction(gtr("nový seznam podmínek"), this, [this, &list] {
        m_tree.addList(list);
        changedTree();
    });
    // The root list, the one without a parent, can only be emptied, and only when canRemoveAll
    // agrees. A nested list is removed without a question.
    if (!list.parent) {
        if (TFilterTree::canRemoveAll(list))
            m_menu->addAction(gtr("odstranit vše"), this, [this] {
                // An empty confirmRemoveAll counts as consent.
                if (!confirmRemoveAll || confirmRemoveAll()) {
                    m_tree.removeAll();
                    changedTree();
                }
            });
    } else {
        m_menu->addAction(gtr("odstranit seznam"), this, [this, &list] {
            m_tree.removeList(list);
            changedTree();
        });
    }
    return m_menu;
}

QMenu *TConditionTreeDesigner::lineMenu(TFilterTreeNode &line)
{
    delete m_menu;
    m_menu = new QMenu(this);
    // Removal goes through the event queue twice: first to take the condition out of the tree,
    // then in changedTree to redraw.
    QAction *remove = m_menu->addAction(gtr("odstranit podmínku"), this, [this, &line] {
        // After the click has been handled: the line's controls go with it.
        QMetaObject::invokeMethod(this, [this, &line] {
            m_tree.removeCondition(line);
            changedTree();
        }, Qt::QueuedConnection);
    });
    // Removing an own SQL condition needs the same right as writing one.
    remove->setEnabled(line.kind != TFilterTreeNode::Own || ownConditionsAllowed());
    return m_menu;
}

// The name is copied into each action because the loop variable is gone by the time an action is
// triggered.
QMenu *TConditionTreeDesigner::fieldMenu(TFilterTreeNode &line)
{
    delete m_menu;
    m_menu = new QMenu(this);
    for (const QString &name : m_tree.offered())
        m_menu->addAction(fieldLabel(name), this, [this, &line, name] {
            m_tree.setField(line, name);
            changedTree();
        });
    return m_menu;
}

// A condition whose field cannot be found is treated as text, so its operator can still be
// changed.
QMenu *TConditionTreeDesigner::operatorMenu(TFilterTreeNode &line)
{
    delete m_menu;
    m_menu = new QMenu(this);
    const TField *f = m_tree.fieldOf(line);
    for (int op : offeredFilterOperators(f ? f->dataType() : TFieldType::String))
        m_menu->addAction(filterOperatorCaption(op), this, [this, &line, op] {
            m_tree.setOperator(line, op);
            changedTree();
        });
    return m_menu;
}

// The conjunctions are the numbers 0 to 2, written straight into the node; addLines takes its
// caption from the same number.
QMenu *TConditionTreeDesigner::conjunctionMenu(TFilterTreeNode &list)
{
    delete m_menu;
    m_menu = new QMenu(this);
    for (int i = 0; i < 3; ++i)
        m_menu->addAction(filterConjunctionCaption(i), this, [this, &list, i] {
            list.conjunction = i;
            changedTree();
        });
    return m_menu;
}

// Without a known field there is no type to edit by, so nothing opens. The key of a lookup field
// first gets a menu, to pick a row or type the key; other fields go straight to direct.
void TConditionTreeDesigner::editValue(TFilterTreeNode &line, QWidget *under)
{
    TField *field = m_tree.fieldOf(line);
    if (!field)
        return;
    TField *lookup = getLookupFieldOfKeyField(*field);
    auto direct = [this, &line, field, under] {
        if (field->dataType() == TFieldType::Boolean) {
            delete m_menu;
            m_menu = new QMenu(this);
            m_menu->addAction(QStringLiteral("True /ANO/"), this, [this, &line] {
                m_tree.setValue(line, QStringLiteral("True"), QStringLiteral("ANO"));
                changedTree();
            });
            m_menu->addAction(QStringLiteral("False /NE/"), this, [this, &line] {
                m_tree.setValue(line, QStringLiteral("False"), QStringLiteral("NE"));
                changedTree();
            });
            popup(m_menu, under);
            return;
        }
        // As a pop-up window the editor closes on a click outside it, which counts as a rejection.
        QDialog editor(this, Qt::Popup);
        editor.setObjectName(QStringLiteral("ValueEditor"));
        auto *layout = new QHBoxLayout(&editor);
        layout->setContentsMargins(4, 4, 4, 4);
        QWidget *input = nullptr;
        // Each branch sets result to read its own input, so the code after exec need not know the
        // type. It points at children of the editor and is usable only while that lives.
        std::function<QString()> result;
        const TFieldType type = field->dataType();
        // Dates are read and written without leading zeros. An operand that does not parse, such
        // as an empty one, starts the editor at today.
        if (type == TFieldType::Date) {
            auto *d = new QDateEdit(&editor);
            d->setCalendarPopup(true);
            d->setDate(QDate::fromString(line.leftOperand.trimmed(), QStringLiteral("d.M.yyyy")).isValid()
                           ? QDate::fromString(line.leftOperand.trimmed(), QStringLiteral("d.M.yyyy"))
                           : QDate::currentDate());
            result = [d] { return d->date().toString(QStringLiteral("d.M.yyyy")); };
            input = d;
        } else if (type == TFieldType::Time) {
            auto *t = new QTimeEdit(&editor);
            t->setDisplayFormat(QStringLiteral("H:mm:ss"));
            result = [t] { return t->time().toString(QStringLiteral("H:mm:ss")); };
            input = t;
        } else {
            auto *e = new QLineEdit(line.leftOperand.trimmed(), &editor);
            // Only types without a validator use the field's edit mask, so a mask on a numeric
            // field has no effect here.
            if (isIntegerType(type))
                e->setValidator(new QIntValidator(e));
            else if (type == TFieldType::Float)
                e->setValidator(new QDoubleValidator(e));
            else if (!field->editMask().isEmpty())
                e->setInputMask(field->editMask());
            result = [e] { return e->text(); };
            input = e;
        }
        input->setFixedWidth(170);
        layout->addWidget(input);
        auto *ok = new QPushButton(QStringLiteral("✓"), &editor);
        auto *cancel = new QPushButton(QStringLiteral("✗"), &editor);
        ok->setFixedSize(24, 24);
        cancel->setFixedSize(24, 24);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        connect(ok, &QPushButton::clicked, &editor, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, &editor, &QDialog::reject);
        // The value is typed at once, and Return takes what was typed.
        ok->setDefault(true);
        input->setObjectName(QStringLiteral("ValueInput"));
        editor.setFocusProxy(input);
        input->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(input))
            e->selectAll();
        editor.move(under->mapToGlobal(QPoint(0, under->height())));
        if (editor.exec() == QDialog::Accepted)
            line.leftOperand = result();
        line.rightOperand.clear();
        changedTree();
    };
    if (!lookup) {
        direct();
        return;
    }
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->addAction(gtr("Najít v číselníku..."), this, [this, &line, lookup, under] {
        // A private copy of the lookup's rows on the same connection.
        TDataSet *source = lookup->lookupDataSet();
        if (!source)
            return;
        // Walking through this copy leaves the current row of the original lookup data set alone.
        TDataSet copy(source->connection());
        if (source->commandType() == TDataSet::TCommandType::Table)
            copy.setTableName(source->tableName());
        else
            copy.setSQL(source->sql());
        copy.setReadOnly(true);
        runGuarded([&] { copy.open(); });
        if (!copy.active())
            return;
        QDialog box(this, Qt::Popup);
        auto *layout = new QHBoxLayout(&box);
        auto *combo = new QComboBox(&box);
        combo->setFixedWidth(220);
        // A condition holds one key value, so only the first of several key fields is used:
        // ID;YEAR gives ID.
        const QString keyName = lookup->lookupKeyFields().section(u';', 0, 0);
        // A row with the text Praha and the key 12 becomes the item "Praha  (12)" carrying the
        // data 12.
        for (copy.first(); !copy.eof(); copy.next())
            combo->addItem(copy.fieldByName(lookup->lookupResultField()).asString().trimmed() + QStringLiteral("  (")
                               + copy.fieldByName(keyName).asString().trimmed() + u')',
                           copy.fieldByName(keyName).asString().trimmed());
        combo->setMaxVisibleItems(20);
        const int start = combo->findData(line.leftOperand.trimmed());
        // A single space trims to an empty string, which could match a row with a blank key; the
        // test sends it to the first row, as happens with a key not found.
        combo->setCurrentIndex(line.leftOperand != QLatin1String(" ") && start >= 0 ? start : 0);
        layout->addWidget(combo);
        auto *ok = new QPushButton(QStringLiteral("✓"), &box);
        auto *cancel = new QPushButton(QStringLiteral("✗"), &box);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
        ok->setDefault(true);
        box.setFocusProxy(combo);
        combo->setFocus();
        box.move(under->mapToGlobal(QPoint(0, under->height())));
        // An empty code list leaves the index at -1, and accepting then changes nothing.
        if (box.exec() == QDialog::Accepted && combo->currentIndex() >= 0) {
            // Cutting at the two spaces and bracket turns "Praha  (12)" back into Praha, passed
            // along with the key 12.
            m_tree.setValue(line, combo->currentData().toString(), combo->currentText().section(QStringLiteral("  ("), 0, 0));
            changedTree();
        }
    });
    m_menu->addAction(gtr("Přímo zadat hodnotu"), this, direct);
    popup(m_menu, under);
}

// The right is checked here too, not only by disabling the label, because the method is public.
// Cancelling leaves the tree as it was and emits nothing.
void TConditionTreeDesigner::editOwnSQL(TFilterTreeNode &line)
{
    if (!ownConditionsAllowed())
        return;
    TForm_SQLEditor editor(this, m_parameters, line.ownSQL);
    if (editor.exec() == QDialog::Accepted) {
        m_tree.setOwnSQL(line, editor.text());
        changedTree();
    }
}
