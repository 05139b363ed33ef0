/*
 * Manages named order and grouping settings kept side by side in one configuration container. Each
 * setting is a nested container with its order list, and a plain text entry beside them names the
 * current one; being a container is what tells a setting from that entry. Methods look settings up
 * by name at each call and raise TGException when a required one is missing. Order lists are
 * comma-separated items, each a field name with an optional "desc", which the static helpers take
 * apart.
 */
#include "TOrderAndGroupingSettings.h"

#include "TGConfigurationContainer.h"

namespace {

const QString kCurrentOrder = QStringLiteral("CurrentOrderSetting");
const QString kList = QStringLiteral("orderFieldsList");
const QString kSaved = QStringLiteral("LastSavingDateTime");
const QString kNoSuchSetting = QStringLiteral("Nastavení s takovým názvem neexistuje!");
const QString kNameTaken = QStringLiteral("Nastavení řazení/skupinování s takovým názvem již existuje!");

TOrderAndGroupingSettings::TEditor &editorSlot()
{
    // One editor serves all instances; it stays empty until setEditor is called.
    static TOrderAndGroupingSettings::TEditor editor;
    return editor;
}

[[noreturn]] void fail(const QString &first, const QString &second)
{
    throw TGException(first + u'\r' + second);
}

QStringList words(const QString &item)
{
    return item.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

void TOrderAndGroupingSettings::setEditor(TEditor editor)
{
    editorSlot() = std::move(editor);
}

bool TOrderAndGroupingSettings::hasEditor()
{
    return bool(editorSlot());
}

// Both pointers are kept without ownership; the container is used unchecked, so it must exist and
// outlive this object.
TOrderAndGroupingSettings::TOrderAndGroupingSettings(TGConfigurationContainer *container, TDataSet *dataSet)
    : m_container(container), m_dataSet(dataSet)
{
}

TGConfigurationContainer *TOrderAndGroupingSettings::setting(const QString &name) const
{
    TGConfigurationContainer *e = m_container->currentFindElement(name);
    // A plain entry, such as the one naming the current setting, answers null like a missing name.
    return e && e->isContainer() ? e : nullptr;
}

QStringList TOrderAndGroupingSettings::settingNames() const
{
    QStringList names;
    for (int i = 0; i < m_container->currentGetCountOfElements(); ++i)
        if (m_container->currentGetElement(i)->isContainer())
            names.append(m_container->currentGetNameOfElement(i));
    return names;
}

QString TOrderAndGroupingSettings::getCurrentSettingName() const
{
    return m_container->currentGetStringDefault(kCurrentOrder, QString());
}

TGConfigurationContainer *TOrderAndGroupingSettings::setCurrentSetting(const QString &name)
{
    TGConfigurationContainer *s = nullptr;
    if (!name.isEmpty()) {
        // Checked before anything is stored, so a failure leaves the current setting as it was. An
        // empty name skips the check and leaves no setting current, and the answer is then null.
        s = setting(name);
        if (!s)
            fail(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze nastavit jako aktuální!").arg(name),
                 kNoSuchSetting);
    }
    m_container->currentSetStringDefault(kCurrentOrder, name, QString());
    return s;
}

int TOrderAndGroupingSettings::fillSettingNames(QStringList &names) const
{
    names = settingNames();
    // -1 when no setting is current or the stored name matches none of the settings; the
    // comparison respects letter case.
    return int(names.indexOf(getCurrentSettingName()));
}

bool TOrderAndGroupingSettings::settingExists(const QString &name) const
{
    return setting(name) != nullptr;
}

TGConfigurationContainer *TOrderAndGroupingSettings::addSetting(const QString &name)
{
    // Any entry of that name is refused here, not only a setting, so a new setting cannot take the
    // name of the current-order entry once that is stored.
    if (m_container->currentIndexOf(name) >= 0)
        fail(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze vytvořit!").arg(name), kNameTaken);
    m_container->currentAddItem(name, TGConfigurationContainer::Create());
    m_container->currentSetStringDefault(kCurrentOrder, name, QString());
    return setting(name);
}

TGConfigurationContainer *TOrderAndGroupingSettings::createSetting(QString &name)
{
    if (settingExists(name)) {
        const QString base = name;
        // If "A" and "A_1" exist, the name becomes "A_2". The caller's string is changed, which is
        // how it learns the name used.
        for (int n = 1;; ++n) {
            name = base + u'_' + QString::number(n);
            if (!settingExists(name))
                break;
        }
    }
    return addSetting(name);
}

TGConfigurationContainer *TOrderAndGroupingSettings::renameCurrentSetting(const QString &newName)
{
    const QString current = getCurrentSettingName();
    if (current.isEmpty() || !setting(current))
        fail(methodErrorPrefix(QStringLiteral("TOrderAndGroupingSettings.renameCurrentSetting")),
             QStringLiteral("Není nastaveno aktuální nastavení řazení/skupinování!"));
    try {
        // Renamed first, so that when the container refuses the new name, the current-order entry
        // still names the old one.
        m_container->currentRenameItem(current, newName);
    } catch (const TGContainerException &) {
        fail(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze přejmenovat na: \"%2\" !")
                 .arg(current, newName),
             kNameTaken);
    }
    m_container->currentSetStringDefault(kCurrentOrder, newName, QString());
    return setting(newName);
}

void TOrderAndGroupingSettings::deleteSetting(const QString &name)
{
    if (!setting(name))
        fail(QStringLiteral("Nastavení řazení/skupinování s názvem: \"%1\" nelze zrušit!").arg(name), kNoSuchSetting);
    m_container->currentDeleteItem(name);
    // Whichever setting was deleted, the first one left becomes current; with none left, the entry
    // stays removed.
    m_container->currentDeleteItem(kCurrentOrder);
    const QStringList names = settingNames();
    if (!names.isEmpty())
        m_container->currentSetStringDefault(kCurrentOrder, names.first(), QString());
}

TGConfigurationContainer *TOrderAndGroupingSettings::storeOrder(const QString &name, const QString &orderList)
{
    // With an empty name nothing is stored and null is returned, without an error.
    if (name.isEmpty())
        return nullptr;
    TGConfigurationContainer *s = setting(name);
    if (!s)
        fail(QStringLiteral("Aktuální řazení/skupinování nelze uložit do nastavení řazení/skupinování s názvem: "
                            "\"%1\"!").arg(name),
             kNoSuchSetting);
    s->currentSetDateTime(kSaved, Now(), true);
    s->currentSetStringDefault(kList, orderList, QString());
    return s;
}

TGConfigurationContainer *TOrderAndGroupingSettings::getOrder(const QString &name, QString &orderList) const
{
    // With an empty name orderList is left untouched, so the caller's earlier value remains.
    if (name.isEmpty())
        return nullptr;
    TGConfigurationContainer *s = setting(name);
    if (!s)
        fail(QStringLiteral("Řazení/skupinování nelze obnovit z nastavení s názvem: \"%1\" !").arg(name),
             kNoSuchSetting);
    orderList = s->currentGetStringDefault(kList, QString());
    return s;
}

QString TOrderAndGroupingSettings::findSettingByFirstField(const QString &fieldName) const
{
    for (const QString &name : settingNames()) {
        // Used without a null test, because settingNames lists only entries that are containers.
        const QString list = setting(name)->currentGetStringDefault(kList, QString());
        // From "NAME desc, CODE" this takes "NAME desc" and then "NAME".
        const QString first = list.section(u',', 0, 0).trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty);
        if (!first.isEmpty() && first.compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

QString TOrderAndGroupingSettings::findSettingByOrder(const QString &orderList) const
{
    // The whole text is compared, ignoring only letter case: "A,B" and "A, B" count as different
    // orders.
    for (const QString &name : settingNames())
        if (setting(name)->currentGetStringDefault(kList, QString()).compare(orderList, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

QString TOrderAndGroupingSettings::reverseOrder(const QString &orderList)
{
    QStringList items;
    for (const QString &item : orderList.split(u',', Qt::SkipEmptyParts)) {
        const QString field = OrderItemFieldName(item);
        // Each item's direction is turned separately: "NAME desc,CODE" becomes "NAME,CODE desc".
        items.append(OrderItemIsDescending(item) ? field : field + QStringLiteral(" desc"));
    }
    return items.join(u',');
}

QString TOrderAndGroupingSettings::getReversedOrderSetting(const QString &name)
{
    QString list;
    // Raises for an unknown name; an empty name leaves the list empty, and the answer is then
    // empty too.
    getOrder(name, list);
    if (list.isEmpty())
        return {};
    const QString reversed = reverseOrder(list);
    const QString existing = findSettingByOrder(reversed);
    if (!existing.isEmpty())
        return existing;
    // The name is taken at this point, so createSetting appends a number to it: "A" gives "A_1" or
    // the next free one. Creating also makes the new setting current, while an existing one found
    // above is returned without becoming current.
    QString newName = name;
    createSetting(newName);
    storeOrder(newName, reversed);
    return newName;
}

void TOrderAndGroupingSettings::showEditor(bool grouping)
{
    // Without an editor set the call does nothing.
    if (editorSlot())
        editorSlot()(*this, grouping);
}

QString TOrderAndGroupingSettings::OrderItemFieldName(const QString &item)
{
    // Returned as it stands, with any blanks around it.
    if (!OrderItemIsDescending(item))
        return item;
    const QString trimmed = item.trimmed();
    // Cuts at the last blank, before "desc"; the final trim removes further blanks between the
    // two, so "NAME  desc" gives "NAME".
    return trimmed.left(trimmed.lastIndexOf(u' ')).trimmed();
}

bool TOrderAndGroupingSettings::OrderItemIsDescending(const QString &item)
{
    const QStringList w = words(item);
    // Two words are required, so a field itself called "desc" is not taken for a direction.
    return w.size() >= 2 && w.last().trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
}

QString TOrderAndGroupingSettings::OrderListFieldNames(const QString &orderList)
{
    QStringList names;
    for (const QString &item : orderList.split(u',', Qt::SkipEmptyParts))
        names.append(OrderItemFieldName(item));
    return names.join(u',');
}
