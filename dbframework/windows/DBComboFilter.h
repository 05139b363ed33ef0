#pragma once
// Narrows the choices of lookup combo boxes while their list is dropped down,
// and gives the full list back when it closes, so that a record whose value
// lies outside the narrowed choices still shows it. The narrowing is a filter
// expression on the list data set, or a condition added to the WHERE clause of
// the list query (a filter expression wins when both are given). Every
// database form owns one manager; registrations live until RemoveCombo or the
// manager's end, which give the combo boxes their own handlers back.

#include "TDBLookupComboBox.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

struct TDBComboFilterInfo {
    QPointer<TDBLookupComboBox> combo;
    QString filterText;
    QString sqlCondition;
    // The list data set before the drop-down: its filter, or its SQL text.
    bool savedFiltered = false;
    QString savedText;
    TDBLookupComboBox::THandler savedDropDown;
    TDBLookupComboBox::THandler savedCloseUp;
};

class TDBComboFilterManager {
public:
    TDBComboFilterManager() = default;
    // Every combo box still registered gets its own handlers back.
    ~TDBComboFilterManager();
    TDBComboFilterManager(const TDBComboFilterManager &) = delete;
    TDBComboFilterManager &operator=(const TDBComboFilterManager &) = delete;

    // Registers the combo box; a combo box registered before is registered
    // anew (its own handlers kept, the old narrowing replaced).
    void AddCombo(TDBLookupComboBox *combo, const QString &filterText, const QString &sqlCondition);
    void AddComboFilter(TDBLookupComboBox *combo, const QString &filterText);
    void RemoveCombo(TDBLookupComboBox *combo);
    // Narrows the list query by the SQL condition; raises when the list data
    // set is not a query.
    void ActivateSQLFilter(TDBComboFilterInfo &info);
    // The handlers put into the combo boxes; they raise the errors of a list
    // that cannot be narrowed (the combo box shows them).
    void OnComboDropDown(QObject *sender);
    void OnComboCloseUp(QObject *sender);

    TDBComboFilterInfo *findInfo(const QObject *combo) const;
    int count() const { return int(m_infos.size()); }

private:
    std::vector<std::unique_ptr<TDBComboFilterInfo>> m_infos;
};
