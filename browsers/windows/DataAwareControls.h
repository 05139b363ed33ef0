#pragma once
// Controls of record forms bound to a field of a data set through the form's
// field binder: an edit (which hands its text to the field when the user
// leaves it or presses Enter, so that shorthand date and time entry sees the
// whole text) and a combo box. Typing puts the data set into edit state first,
// as a data-aware control does.

#include "TDataBoundControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

class TDataSet;
class TField;
class TFieldBinder;
class QDateEdit;
class QToolButton;

class TDBEdit : public QLineEdit, public TDataBoundControl {
    Q_OBJECT
    // The binder's user property: written by the binder, announced when the
    // user finished typing.
    Q_PROPERTY(QString fieldText READ text WRITE setFieldText NOTIFY fieldTextCommitted USER true)
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    void setDataField(TDataSet *dataSet, const QString &fieldName);
    TDataSet *dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_fieldName; }
    TField *field() const;

    void setFieldText(const QString &text);
    // Hands text typed since the last commit to the field.
    void commit();
    bool isDirty() const { return m_dirty; }
    // The field refused the text: it stays to be committed, so that a save
    // refuses it again instead of storing the field's previous value.
    void keepRefusedText() { m_dirty = true; }
    // The calendar button at the right edge (date fields).
    QToolButton *dateButton() const { return m_dateButton; }
    void addDateButton();

    // TDataBoundControl
    Kind dataControlKind() const override { return Kind::Edit; }
    bool hasDataSource() const override { return m_dataSet != nullptr; }
    bool hasDataSet() const override { return m_dataSet != nullptr; }
    bool hasDataField() const override { return field() != nullptr; }
    bool fieldIsDate() const override;
    bool isReadOnly() const override { return QLineEdit::isReadOnly(); }
    void editDataSet() override;
    void setFieldDate(const QDate &date) override;
    void clearField() override;
    void clearKeyValue() override {}
    void click() override {}

signals:
    void fieldTextCommitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pickDate();
    QPointer<TDataSet> m_dataSet;
    QString m_fieldName;
    QToolButton *m_dateButton = nullptr;
    bool m_dirty = false;
};

class TDBComboBox : public QComboBox, public TDataBoundControl {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);
    void setDataField(TDataSet *dataSet, const QString &fieldName);
    TDataSet *dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_fieldName; }
    TField *field() const;

    Kind dataControlKind() const override { return Kind::ComboBox; }
    bool hasDataSource() const override { return m_dataSet != nullptr; }
    bool hasDataSet() const override { return m_dataSet != nullptr; }
    bool hasDataField() const override { return field() != nullptr; }
    bool fieldIsDate() const override { return false; }
    bool isReadOnly() const override { return !isEnabled(); }
    void editDataSet() override;
    void setFieldDate(const QDate &) override {}
    void clearField() override;
    void clearKeyValue() override { setCurrentIndex(-1); }
    void click() override {}

private:
    QPointer<TDataSet> m_dataSet;
    QString m_fieldName;
};

// Binds an edit or combo box of a form to a field through the binder.
void bindDataControl(TFieldBinder &binder, TDataSet *dataSet, QWidget *control, const QString &fieldName);
