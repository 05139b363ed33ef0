/*
 * Edits three block counts and rebalances them as the user moves between the fields.
 * setAllocation() fills the fields and allocation() reads them back; leaving a field goes through
 * eventFilter() to fieldLeft(), which balances the values and writes them back. A field without an
 * integer raises ParameterFieldError, whose key is the field's index, so the handlers know which
 * edit gets the focus. The caller reads allocation() after the dialog was accepted.
 */
#include "TAllocMemForm.h"

#include "GMessags.h"
#include "ParameterForm.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kvorix::editors::orvel {

using Field = MemoryAllocation::Field;

namespace {

// The key of the error is the enum value as text; fieldLeft() and okClick() turn it back into an
// index of m_fields.
int fieldValue(const QLineEdit *edit, Field f)
{
    try {
        return parseInteger(edit->text().trimmed());
    } catch (const TGException &e) {
        throw ParameterFieldError(QString::number(f), MemoryAllocation::fieldFailure(f) + e.message());
    }
}

} // namespace

TAllocMemForm::TAllocMemForm(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(QStringLiteral("Alokace paměti"));
    setObjectName(QStringLiteral("AllocMemForm"));
    auto *grid = new QGridLayout;
    // The loop index doubles as the Field value, so the captions must stand in the order of the
    // enum.
    const char16_t *captions[] = {u"Seznam karet", u"Další časové plány", u"Záznamy událostí"};
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new QLineEdit(QStringLiteral("16"), this);
        m_fields[i]->setObjectName(QStringLiteral("E_Alloc%1").arg(i));
        m_fields[i]->setMaximumWidth(60);
        m_fields[i]->installEventFilter(this);
        m_labels[i] = new QLabel(this);
        grid->addWidget(new QLabel(QString::fromUtf16(captions[i]), this), i, 0);
        grid->addWidget(m_fields[i], i, 1);
        grid->addWidget(m_labels[i], i, 2);
    }
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setShortcut(QKeySequence(Qt::Key_F12));
    B_OK->setToolTip(QStringLiteral("Nastavení alokace v terminálu."));
    B_OK->setDefault(true);
    B_Storno = new QPushButton(QStringLiteral("&Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    B_Storno->setToolTip(QStringLiteral("Uzavření formuláře bez nastavení."));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Storno);
    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
    connect(B_OK, &QPushButton::clicked, this, &TAllocMemForm::okClick);
    connect(B_Storno, &QPushButton::clicked, this, &QDialog::reject);
    resize(457, 135);
}

void TAllocMemForm::setAllocation(const MemoryAllocation &a)
{
    m_fields[Field::Cards]->setText(QString::number(a.cards));
    m_fields[Field::TimePlans]->setText(QString::number(a.timePlans));
    m_fields[Field::Events]->setText(QString::number(a.events));
    refreshLabels();
}

MemoryAllocation TAllocMemForm::allocation() const
{
    MemoryAllocation a;
    for (Field f : {Field::Cards, Field::TimePlans, Field::Events})
        a[f] = fieldValue(m_fields[f], f);
    return a;
}

void TAllocMemForm::refreshLabels()
{
    // Unreadable text blanks its label and throws nothing, so this can run on half-typed input.
    for (Field f : {Field::Cards, Field::TimePlans, Field::Events}) {
        bool ok = false;
        const int blocks = m_fields[f]->text().trimmed().toInt(&ok);
        m_labels[f]->setText(ok ? MemoryAllocation::label(f, blocks) : QString());
    }
}

void TAllocMemForm::fieldLeft(Field f)
{
    // All three fields must read as integers before anything is balanced; otherwise the texts stay
    // as typed.
    try {
        MemoryAllocation a = allocation();
        a.balanceAfterLeaving(f);
        setAllocation(a);
    } catch (const ParameterFieldError &e) {
        const Field bad = static_cast<Field>(e.key().toInt());
        // The focus is still moving while the focus-out event is handled, so it is set back from
        // the event loop. The bad field need not be the one just left.
        QTimer::singleShot(0, m_fields[bad], [edit = m_fields[bad]] { edit->setFocus(); });
        ErrorMsg(e.message());
    }
}

void TAllocMemForm::okClick()
{
    try {
        // Called for its check; the values are read again by the caller.
        allocation();
    } catch (const ParameterFieldError &e) {
        m_fields[e.key().toInt()]->setFocus();
        ErrorMsg(e.message());
        return;
    }
    refreshLabels();
    accept();
}

void TAllocMemForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refreshLabels();
    // With the owner's centre at (500, 400) and a size of 457 x 135, the top left corner goes to
    // (272, 333).
    if (QWidget *owner = parentWidget())
        move(owner->window()->frameGeometry().center() - rect().center());
}

bool TAllocMemForm::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a field inside the dialog, not the dialog losing the focus to
    // a message box of its own.
    if (event->type() == QEvent::FocusOut && isVisible() && !m_checking) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (Field f : {Field::Cards, Field::TimePlans, Field::Events}) {
                if (watched == m_fields[f]) {
                    // The message box of fieldLeft() moves the focus again; the flag keeps that
                    // from starting a nested check.
                    m_checking = true;
                    fieldLeft(f);
                    m_checking = false;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kvorix::editors::orvel
