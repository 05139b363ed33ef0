#pragma once
// What the base form's keys need from a control bound to a field of a data
// set (edit, combo box, lookup combo box). The data-aware controls implement
// it beside their widget class.

class QDate;

class TDataBoundControl {
public:
    enum class Kind { Edit, ComboBox, LookupComboBox };
    virtual ~TDataBoundControl() = default;

    virtual Kind dataControlKind() const = 0;
    virtual bool hasDataSource() const = 0;
    virtual bool hasDataSet() const = 0;
    virtual bool hasDataField() const = 0;
    // The bound field is of the type date or date-time.
    virtual bool fieldIsDate() const = 0;
    virtual bool isReadOnly() const = 0;
    // Puts the data set into edit mode unless it is editing or inserting.
    virtual void editDataSet() = 0;
    virtual void setFieldDate(const QDate &date) = 0;
    // Clears the field; a lookup field clears each of its key fields.
    virtual void clearField() = 0;
    // Clears the control's own key value (a lookup without a data set).
    virtual void clearKeyValue() = 0;
    // Fires the control's click event.
    virtual void click() = 0;
};
