/*
 * Hangs a narrowing of the list data set on a combo box's drop-down and undoes it on close-up.
 * AddCombo keeps the combo box's own handlers in a TDBComboFilterInfo and puts the manager's in
 * their place; those find the entry again by the sender. What the drop-down saves in the entry is
 * what the close-up puts back, so the two events must come in pairs. The combo box's own handlers
 * still run, each after the manager's work on the list.
 */
#include "DBComboFilter.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "TDataSet.h"

TDBComboFilterManager::~TDBComboFilterManager()
{
    // The handlers put in by AddCombo capture this manager, so none may outlive it. A combo box
    // deleted earlier has left a null QPointer and is skipped.
    for (const auto &info : m_infos)
        if (info->combo) {
            info->combo->onDropDown = info->savedDropDown;
            info->combo->onCloseUp = info->savedCloseUp;
        }
}

void TDBComboFilterManager::AddCombo(TDBLookupComboBox *combo, const QString &filterText, const QString &sqlCondition)
{
    // A second registration replaces the first, so that the handlers saved are
    // the combo box's own and not the manager's.
    RemoveCombo(combo);
    auto info = std::make_unique<TDBComboFilterInfo>();
    info->combo = combo;
    info->filterText = filterText;
    info->sqlCondition = sqlCondition;
    info->savedDropDown = combo->onDropDown;
    info->savedCloseUp = combo->onCloseUp;
    combo->onDropDown = [this](QObject *sender) { OnComboDropDown(sender); };
    combo->onCloseUp = [this](QObject *sender) { OnComboCloseUp(sender); };
    m_infos.push_back(std::move(info));
}

void TDBComboFilterManager::AddComboFilter(TDBLookupComboBox *combo, const QString &filterText)
{
    AddCombo(combo, filterText, QString());
}

void TDBComboFilterManager::RemoveCombo(TDBLookupComboBox *combo)
{
    // A combo box that is not registered is left as it is, which lets AddCombo call this without a
    // check.
    for (auto it = m_infos.begin(); it != m_infos.end(); ++it)
        if ((*it)->combo == combo) {
            combo->onDropDown = (*it)->savedDropDown;
            combo->onCloseUp = (*it)->savedCloseUp;
            m_infos.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
}

TDBComboFilterInfo *TDBComboFilterManager::findInfo(const QObject *combo) const
{
    for (const auto &info : m_infos)
        if (info->combo == combo)
            return info.get();
    return nullptr;
}

void TDBComboFilterManager::ActivateSQLFilter(TDBComboFilterInfo &info)
{
    TDataSet *list = info.combo->listDataSet();
    if (list->commandType() != TDataSet::TCommandType::Text)
        throw TGException(QStringLiteral("Chyba v metodě TDBComboFilterManager.ActivateSQLFilter. Přiřazený "
                                         "LookupDataSet není TADOQuery!"));
    list->close();
    // Here savedText holds the SQL text, in the filter branch of OnComboDropDown the old filter.
    // One field is enough because an entry uses only one of the two ways.
    info.savedText = list->sql();
    QStringList lines = list->sqlLines();
    addSQLWhereCondition(lines, info.sqlCondition, getDBPlatformOfDataSet(*list));
    list->setSQLLines(lines);
    list->open();
}

void TDBComboFilterManager::OnComboDropDown(QObject *sender)
{
    auto *combo = qobject_cast<TDBLookupComboBox *>(sender);
    TDBComboFilterInfo *info = combo ? findInfo(combo) : nullptr;
    if (!info)
        return;
    if (!combo->listDataSet())
        throw TGException(QStringLiteral("Chyba v metodě TDBComboFilterManager.OnComboDropDown - combobox nemá "
                                         "přiřazen ListSource!"));
    TDataSet *list = combo->listDataSet();
    if (!info->filterText.isEmpty()) {
        info->savedFiltered = list->filtered();
        info->savedText = list->filter();
        list->setFilter(info->filterText);
        list->setFiltered(true);
    } else if (!info->sqlCondition.isEmpty()) {
        ActivateSQLFilter(*info);
    }
    // Called after the narrowing, so the combo box's own handler already meets the narrowed list.
    if (info->savedDropDown)
        info->savedDropDown(sender);
}

void TDBComboFilterManager::OnComboCloseUp(QObject *sender)
{
    auto *combo = qobject_cast<TDBLookupComboBox *>(sender);
    TDBComboFilterInfo *info = combo ? findInfo(combo) : nullptr;
    if (!info)
        return;
    TDataSet *list = combo->listDataSet();
    // The same order of tests as in OnComboDropDown: with both texts given, savedText holds a
    // filter and must not be set as SQL.
    if (list && !info->filterText.isEmpty()) {
        list->setFilter(info->savedText);
        list->setFiltered(info->savedFiltered);
    } else if (list && !info->sqlCondition.isEmpty()) {
        list->close();
        list->setSQL(info->savedText);
        list->open();
    }
    if (info->savedCloseUp)
        info->savedCloseUp(sender);
}
