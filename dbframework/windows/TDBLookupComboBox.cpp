/*
 * Keeps a combo box in step with two data sets: rows of the list become items that carry a shown
 * text and a key, and the record's field decides which item is current. Signals from the data sets
 * lead to reloadItems or showCurrentValue, while a user's choice goes the other way through
 * storeChoice. The flag m_loading keeps the two directions apart, and the popup's opening and
 * closing reload the items after their handlers.
 */
#include "TDBLookupComboBox.h"

#include "GMessags.h"
#include "TDataBinding.h"
#include "TDataSet.h"

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    // Qt emits activated for a user's choice and not for setCurrentIndex, so showing a value does
    // not write it back.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &TDBLookupComboBox::storeChoice);
}

void TDBLookupComboBox::setListSource(TDataSet *listDataSet, const QString &keyField, const QString &listField)
{
    // Cutting the old list's signals also keeps a list that is set twice from being connected
    // twice.
    if (m_list)
        m_list->disconnect(this);
    m_list = listDataSet;
    m_keyField = keyField;
    m_listField = listField;
    if (m_list) {
        connect(m_list, &TDataSet::dataSetChanged, this, &TDBLookupComboBox::reloadItems);
        connect(m_list, &TDataSet::stateChanged, this, &TDBLookupComboBox::reloadItems);
    }
    reloadItems();
}

void TDBLookupComboBox::setDataSource(TDataSet *dataSet, const QString &dataField)
{
    if (m_dataSet)
        m_dataSet->disconnect(this);
    m_dataSet = dataSet;
    m_dataField = dataField;
    setDataBinding(this, dataSet, dataField);
    if (m_dataSet) {
        connect(m_dataSet, &TDataSet::recordChanged, this, &TDBLookupComboBox::showCurrentValue);
        connect(m_dataSet, &TDataSet::stateChanged, this, &TDBLookupComboBox::showCurrentValue);
        connect(m_dataSet, &TDataSet::fieldChanged, this, &TDBLookupComboBox::showCurrentValue);
    }
    showCurrentValue();
}

void TDBLookupComboBox::reloadItems()
{
    // The earlier value is put back at the end instead of false, so a nested call does not lift
    // the guard of an outer one.
    const bool wasLoading = m_loading;
    m_loading = true;
    clear();
    if (m_list && m_list->active()) {
        const TField *key = m_list->findField(m_keyField);
        const TField *shown = m_list->findField(m_listField);
        if (key && shown) {
            // Reads every visible row without moving the list's cursor.
            m_list->fetchAll();
            for (int row = 0; row < m_list->fetchedCount(); ++row)
                addItem(m_list->displayTextAt(row, shown), m_list->valueAt(row, key));
        }
    }
    // This must precede showCurrentValue, which returns at once while the flag is set.
    m_loading = wasLoading;
    showCurrentValue();
}

void TDBLookupComboBox::showCurrentValue()
{
    if (m_loading)
        return;
    const bool wasLoading = m_loading;
    m_loading = true;
    const TField *field = m_dataSet && m_dataSet->active() ? m_dataSet->findField(m_dataField) : nullptr;
    // -1 shows no item: the data set is inactive, the field is missing or null, or its key is not
    // in the list. Keys are compared as text, so a number 5 matches "5"; of duplicates the first
    // wins.
    int index = -1;
    if (field && !field->isNull())
        for (int i = 0; i < count(); ++i)
            if (itemData(i).toString() == field->value().toString()) {
                index = i;
                break;
            }
    setCurrentIndex(index);
    m_loading = wasLoading;
}

void TDBLookupComboBox::storeChoice(int index)
{
    if (m_loading || !m_dataSet || index < 0)
        return;
    try {
        TField &field = m_dataSet->fieldByName(m_dataField);
        if (!m_dataSet->isEditing())
            m_dataSet->edit();
        field.setValue(itemData(index));
    } catch (const TGException &e) {
        ErrorMsg(e.message());
        showCurrentValue();
    }
}

void TDBLookupComboBox::showPopup()
{
    try {
        if (onDropDown)
            onDropDown(this);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
        return;
    }
    // Set only after the handler succeeded, so closeUp runs just for a list that really opened.
    m_droppedDown = true;
    reloadItems();
    QComboBox::showPopup();
}

void TDBLookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (!m_droppedDown)
        return;
    m_droppedDown = false;
    // The item chosen in the list is taken after the list hides: the list is
    // given back once that is done.
    QMetaObject::invokeMethod(this, &TDBLookupComboBox::closeUp, Qt::QueuedConnection);
}

void TDBLookupComboBox::closeUp()
{
    try {
        if (onCloseUp)
            onCloseUp(this);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
    reloadItems();
}
