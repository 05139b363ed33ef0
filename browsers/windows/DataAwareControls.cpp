/*
 * Ties line edits and combo boxes to a named field of a data set. A key that changes the text puts
 * the data set into edit state and marks the edit dirty; Enter or leaving the edit then emits
 * fieldTextCommitted, which announces the text to the binder. A date picked in the calendar goes
 * to the field directly. The field is looked up at each use and is null while the data set is
 * closed or gone.
 */
#include "DataAwareControls.h"

#include "TDataSet.h"
#include "TField.h"
#include "TFieldBinder.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QToolButton>

namespace {

// Tells keys that change the text from those that only move or command. Ctrl+C has a letter but is
// refused for its modifier, while Ctrl+V is caught earlier as Paste.
bool editsText(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->key() == Qt::Key_Backspace
        || e->key() == Qt::Key_Delete)
        return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

TDBEdit::TDBEdit(QWidget *parent) : QLineEdit(parent)
{
    // Enter is followed by editingFinished too, but commit has cleared the flag by then, so the
    // text is announced once.
    connect(this, &QLineEdit::editingFinished, this, &TDBEdit::commit);
}

void TDBEdit::setDataField(TDataSet *dataSet, const QString &fieldName)
{
    m_dataSet = dataSet;
    m_fieldName = fieldName;
}

TField *TDBEdit::field() const
{
    return m_dataSet && m_dataSet->active() ? m_dataSet->findField(m_fieldName) : nullptr;
}

bool TDBEdit::fieldIsDate() const
{
    const TField *f = field();
    return f && (f->dataType() == TFieldType::Date || f->dataType() == TFieldType::DateTime
                 || f->dataType() == TFieldType::TimeStamp);
}

void TDBEdit::setFieldText(const QString &text)
{
    // Text from the field is not typed text, so nothing is left to commit. Equal text is not set
    // again, which would move the cursor.
    m_dirty = false;
    if (text != QLineEdit::text())
        setText(text);
}

void TDBEdit::editDataSet()
{
    if (m_dataSet && m_dataSet->active() && !m_dataSet->isEditing())
        m_dataSet->edit();
}

void TDBEdit::setFieldDate(const QDate &date)
{
    if (TField *f = field())
        f->setAsDateTime(qDateTimeToDateTime(QDateTime(date, QTime(0, 0), Qt::UTC)));
}

void TDBEdit::clearField()
{
    if (TField *f = field())
        f->clear();
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly() && editsText(event)) {
        // Edit state comes first and the flag after it, since a field text written meanwhile would
        // clear the flag.
        editDataSet();
        m_dirty = true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_dirty)
        commit();
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::commit()
{
    if (!m_dirty)
        return;
    // Cleared before the signal, so that a receiver calling keepRefusedText can set it again.
    m_dirty = false;
    emit fieldTextCommitted();
}

void TDBEdit::addDateButton()
{
    if (m_dateButton)
        return;
    m_dateButton = new QToolButton(this);
    m_dateButton->setObjectName(QStringLiteral("DateButton"));
    m_dateButton->setText(QStringLiteral("…"));
    m_dateButton->setFocusPolicy(Qt::NoFocus);
    m_dateButton->setCursor(Qt::ArrowCursor);
    connect(m_dateButton, &QToolButton::clicked, this, &TDBEdit::pickDate);
    setTextMargins(0, 0, 21, 0);
    // Without an event only the button is placed.
    resizeEvent(nullptr);
    m_dateButton->show();
}

void TDBEdit::resizeEvent(QResizeEvent *event)
{
    if (event)
        QLineEdit::resizeEvent(event);
    if (m_dateButton)
        m_dateButton->setGeometry(width() - 21 - 3, 1, 21, height() - 2);
}

void TDBEdit::pickDate()
{
    TField *f = field();
    if (!f || !fieldIsDate())
        return;
    // An empty field gives an invalid date: the calendar starts at today, yet picking today still
    // differs from it and is written.
    const QDate current = f->isNull() ? QDate() : f->asQDateTime().date();
    auto *calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar, current](const QDate &picked) {
        calendar->close();
        if (picked == current)
            return;
        try {
            editDataSet();
            setFieldDate(picked);
            setFocus();
        } catch (const TGException &) {
        }
    });
    calendar->move(mapToGlobal(QPoint(width() - calendar->sizeHint().width(), height())));
    calendar->show();
}

TDBComboBox::TDBComboBox(QWidget *parent) : QComboBox(parent) {}

void TDBComboBox::setDataField(TDataSet *dataSet, const QString &fieldName)
{
    m_dataSet = dataSet;
    m_fieldName = fieldName;
}

TField *TDBComboBox::field() const
{
    return m_dataSet && m_dataSet->active() && !m_fieldName.isEmpty() ? m_dataSet->findField(m_fieldName) : nullptr;
}

void TDBComboBox::editDataSet()
{
    if (m_dataSet && m_dataSet->active() && !m_dataSet->isEditing())
        m_dataSet->edit();
}

void TDBComboBox::clearField()
{
    if (TField *f = field())
        f->clear();
}

void bindDataControl(TFieldBinder &binder, TDataSet *dataSet, QWidget *control, const QString &fieldName)
{
    if (auto *edit = qobject_cast<TDBEdit *>(control))
        edit->setDataField(dataSet, fieldName);
    else if (auto *combo = qobject_cast<TDBComboBox *>(control))
        combo->setDataField(dataSet, fieldName);
    // The control knows its field before the binder takes it. Other widgets are known to the
    // binder only.
    binder.bind(control, fieldName);
}
