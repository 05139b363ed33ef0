#pragma once
// What the order and grouping editor does, without its window: the list of
// settings, the fields available and selected for the current setting (each
// selected one ascending or descending), moving fields between the lists and
// within the selection, and storing the selection into the setting. The dialog
// shows these lists and calls these operations.
//
// Fields are shown by display name. Loading skips a stored item whose field is
// missing, of another kind, or not readable by the user, so storing drops it.

#include <QList>
#include <QString>
#include <QStringList>

class TOrderAndGroupingSettings;
class TField;

class TOrderAndGroupingEditorModel {
public:
    struct Item {
        QString label;
        bool descending = false;
        bool operator==(const Item &) const = default;
    };

    explicit TOrderAndGroupingEditorModel(TOrderAndGroupingSettings &settings);

    TOrderAndGroupingSettings &settings() const { return m_settings; }
    const QStringList &settingNames() const { return m_names; }
    // The row of the current setting in settingNames, -1 for none.
    int currentSetting() const { return m_current; }
    const QStringList &available() const { return m_available; }
    const QList<Item> &selected() const { return m_selected; }

    void loadFieldLists();
    void storeFieldLists();

    // Moving fields between the lists (rows of the list they leave); nothing
    // without a current setting. Answer whether anything moved.
    bool insert(QList<int> availableRows);
    bool insertAll();
    bool remove(QList<int> selectedRows);
    bool removeAll();
    // The first row's direction decides: ascending rows all become descending, else all ascending.
    bool toggleDescending(const QList<int> &selectedRows);
    // Moves the rows within the selected list keeping their gaps; answers
    // their new rows.
    QList<int> moveFirst(QList<int> rows);
    QList<int> movePrior(QList<int> rows);
    QList<int> moveNext(QList<int> rows);
    QList<int> moveLast(QList<int> rows);

    // A click in the setting list: stores the lists, makes the setting current, loads.
    void selectSetting(int row);
    // Raise the settings' exception when the name is taken.
    void newSetting(const QString &name);
    // False when the name equals the current one.
    bool renameCurrentSetting(const QString &name);
    void deleteCurrentSetting();

private:
    TField *fieldOfItem(const QString &item) const;
    void rebuildAvailable();
    void refreshNames();
    QList<int> shifted(QList<int> rows, int by);

    TOrderAndGroupingSettings &m_settings;
    QStringList m_names;
    int m_current = -1;
    QStringList m_available;
    QList<Item> m_selected;
};
