#pragma once
// Named orderings of a data set's rows kept in a configuration container that
// the owner hands in (a list window's "OrderSettings"), one of them current.
// An ordering is an order list: items joined by "," without blanks, each a
// field's origin (or name) with " desc" for a descending item, for example
// "Prijmeni,Jmeno,DatumNastupu desc". Groupings of columnar reports are the
// same lists read as grouping fields.
//
// Nothing is buffered: every operation works on the container, so a change is
// visible to the owner at once and persists when the owner stores it.

#include "TGException.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TGConfigurationContainer;

class TOrderAndGroupingSettings {
public:
    // The dialog that edits the settings of an object (with the grouping
    // texts when asked); installed by the program where the editor exists.
    using TEditor = std::function<void(TOrderAndGroupingSettings &settings, bool grouping)>;
    static void setEditor(TEditor editor);
    static bool hasEditor();

    TOrderAndGroupingSettings(TGConfigurationContainer *container, TDataSet *dataSet);

    TGConfigurationContainer *container() const { return m_container; }
    TDataSet *dataSet() const { return m_dataSet; }

    QString getCurrentSettingName() const;
    // A non-empty name must name a setting; an empty name leaves none current
    // and answers none.
    TGConfigurationContainer *setCurrentSetting(const QString &name);
    // Clears the list, adds the setting names in stored order and answers the
    // index of the current one (-1 when none).
    int fillSettingNames(QStringList &names) const;
    bool settingExists(const QString &name) const;
    // Creates an empty setting under exactly the name and makes it current.
    TGConfigurationContainer *addSetting(const QString &name);
    // Makes the name unique ("_1", "_2" ... appended), then addSetting.
    TGConfigurationContainer *createSetting(QString &name);
    TGConfigurationContainer *renameCurrentSetting(const QString &newName);
    void deleteSetting(const QString &name);
    TGConfigurationContainer *storeOrder(const QString &name, const QString &orderList);
    TGConfigurationContainer *getOrder(const QString &name, QString &orderList) const;
    QString findSettingByFirstField(const QString &fieldName) const;
    QString findSettingByOrder(const QString &orderList) const;
    static QString reverseOrder(const QString &orderList);
    // The setting with the named setting's list reversed: an existing one, or
    // one created under the name made unique (and made current).
    QString getReversedOrderSetting(const QString &name);
    // Runs the installed editor; nothing without one.
    void showEditor(bool grouping);

    static QString OrderItemFieldName(const QString &item);
    static bool OrderItemIsDescending(const QString &item);
    static QString OrderListFieldNames(const QString &orderList);

private:
    TGConfigurationContainer *setting(const QString &name) const;
    QStringList settingNames() const;

    TGConfigurationContainer *m_container;
    TDataSet *m_dataSet;
};
