/*
 * Builds a modal check list over the bits of a mask and translates between the ticks and the
 * number. The mask is stored nowhere else: setMask() writes the tick states and mask() computes
 * the number from them afresh. OK and Storno only end the dialog with a result and leave the ticks
 * as they are, so a caller has to look at the result before using mask().
 */
#include "TBitMaskDialog.h"

#include "BitMaskItems.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button runs the action itself, so a click and the shortcut take the same path.
QToolButton *actionButton(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

TBitMaskDialog::TBitMaskDialog(QWidget *owner, const Layout &layout)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(layout.caption);
    setModal(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(layout.listName);
    for (int i = 0; i < layout.itemCount; ++i) {
        auto *item = new QListWidgetItem(layout.itemPrefix + QString::number(i + 1), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // An item without a check state is drawn without a check box, so the unticked state has to
        // be set explicitly.
        item->setCheckState(Qt::Unchecked);
    }
    // Space or a click on the text ticks the item, as on a check list.
    connect(m_list, &QListWidget::itemActivated, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto addAction = [this](const QString &name, const QString &text, const QKeySequence &key) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // Qualified, because the lambda's own name hides the inherited method. A shortcut works
        // only once its action has been added to a widget.
        QDialog::addAction(action);
        return action;
    };
    A_OK = addAction(QStringLiteral("A_OK"), QStringLiteral("&OK"), QKeySequence(Qt::Key_F12));
    A_Cancel = addAction(QStringLiteral("A_Cancel"), QStringLiteral("&Storno"),
                         layout.escapeCancels ? QKeySequence(Qt::Key_Escape) : QKeySequence());
    connect(A_OK, &QAction::triggered, this, &QDialog::accept);
    connect(A_Cancel, &QAction::triggered, this, &QDialog::reject);

    // Has no parent until one of the branches below adds it to the column, last in both, which
    // keeps OK and Storno at the bottom.
    auto *buttons = new QHBoxLayout;
    if (layout.selectionActions) {
        A_SelectAll = addAction(QStringLiteral("A_SelectAll"), QStringLiteral("Vybrat vše"),
                                QKeySequence(Qt::CTRL | Qt::Key_A));
        A_UnselectAll = addAction(QStringLiteral("A_UnselectAll"), QStringLiteral("Zrušit výběr"),
                                  QKeySequence(Qt::CTRL | Qt::Key_U));
        connect(A_SelectAll, &QAction::triggered, this, [this] { checkAll(true); });
        connect(A_UnselectAll, &QAction::triggered, this, [this] { checkAll(false); });
        auto *selection = new QHBoxLayout;
        selection->addWidget(actionButton(A_SelectAll, this));
        selection->addWidget(actionButton(A_UnselectAll, this));
        auto *column = new QVBoxLayout(this);
        column->addWidget(m_list);
        column->addLayout(selection);
        column->addLayout(buttons);
    } else {
        auto *column = new QVBoxLayout(this);
        column->addWidget(m_list);
        column->addLayout(buttons);
    }
    buttons->addWidget(actionButton(A_OK, this));
    buttons->addWidget(actionButton(A_Cancel, this));
}

void TBitMaskDialog::setMask(std::int32_t mask)
{
    // The result is never longer than the list, so each index below has an item. Bits beyond the
    // list are dropped here: with 8 items, 0x1FF ticks all eight and mask() then gives 0xFF.
    const QList<bool> checked = checkedItemsOfMask(mask, m_list->count());
    for (int i = 0; i < checked.size(); ++i)
        m_list->item(i)->setCheckState(checked.at(i) ? Qt::Checked : Qt::Unchecked);
}

std::int32_t TBitMaskDialog::mask() const
{
    QList<bool> checked;
    for (int i = 0; i < m_list->count(); ++i)
        checked << (m_list->item(i)->checkState() == Qt::Checked);
    return maskOfCheckedItems(checked);
}

void TBitMaskDialog::checkAll(bool checked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TBitMaskDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the owner's window.
    if (QWidget *owner = parentWidget()) {
        // The owner may be a widget inside a window, so its top-level window is used, whose frame
        // is in screen coordinates like move(). With the frame's centre at (500, 400) and a dialog
        // of 200 by 100, rect().center() is (99, 49) and the dialog goes to (401, 351).
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - rect().center());
    }
    m_list->setFocus();
}
