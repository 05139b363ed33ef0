#pragma once
// A data-aware lookup combo box: its choices are the rows of a list data set
// (a key column and a column shown), its value is a field of a record's data
// set holding the key. Choosing an item puts the record into edit state and
// stores the key; the current record's key is shown as its item.
//
// Like the framework's other controls it has handlers run when its list drops
// down (before the list is read, so that a handler may narrow it) and after
// the list closes up. A handler's failure is shown and the list stays closed.

#include "TDataSet.h"

#include <QComboBox>
#include <QPointer>
#include <functional>



class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    // The list: its data set, the key column and the column shown.
    void setListSource(TDataSet *listDataSet, const QString &keyField, const QString &listField);
    TDataSet *listDataSet() const { return m_list; }
    QString keyField() const { return m_keyField; }
    QString listField() const { return m_listField; }
    // The field of the record that holds the key (TDataBinding.h records it).
    void setDataSource(TDataSet *dataSet, const QString &dataField);
    TDataSet *dataSet() const { return m_dataSet; }
    QString dataField() const { return m_dataField; }

    // Reads the items from the list data set's visible rows and shows the
    // current record's key.
    void reloadItems();

    using THandler = std::function<void(QObject *sender)>;
    THandler onDropDown;
    THandler onCloseUp;

    void showPopup() override;
    // The close-up handler runs once the chosen item is stored (after the
    // list hides, from the event loop).
    void hidePopup() override;

private:
    void closeUp();
    void showCurrentValue();
    void storeChoice(int index);

    QPointer<TDataSet> m_list;
    QString m_keyField, m_listField;
    QPointer<TDataSet> m_dataSet;
    QString m_dataField;
    bool m_loading = false;
    bool m_droppedDown = false;
};
