// Named orderings in a container: unique names, the reversed twin, order
// items, and the errors of missing settings.

#include "TOrderAndGroupingSettings.h"

#include "TGConfigurationContainer.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Checks named orderings by creating settings, storing comma-separated field lists under them and
// reading back names, lists and errors. Each test gets its own container, and the settings object
// works on the context "OrderSettings" inside it, so nothing carries over between tests. The
// container must stay declared before the settings, because members are initialised in that order
// and the constructor takes the context from the container.
class OrderSettings : public testing::Test {
protected:
    OrderSettings() : settings(container.setUnSortedContext(QStringLiteral("OrderSettings"), true), nullptr) {}
    QString orderOf(const QString &name)
    {
        // The list comes back through the second argument; an exception for an unknown name passes
        // through to the caller.
        QString list;
        settings.getOrder(name, list);
        return list;
    }
    TGConfigurationContainer container;
    TOrderAndGroupingSettings settings;
};

TEST_F(OrderSettings, CreateMakesNamesUniqueAndCurrent)
{
    QString name = QStringLiteral("Jmeno");
    settings.createSetting(name);
    name = QStringLiteral("Jmeno_1");
    settings.addSetting(name);
    name = QStringLiteral("Jmeno");
    // Both "Jmeno" and "Jmeno_1" are taken, so the first free suffix is 2. The argument is
    // rewritten with the name really used, hence a variable and not a literal.
    settings.createSetting(name);
    EXPECT_EQ(name, QStringLiteral("Jmeno_2"));
    EXPECT_EQ(settings.getCurrentSettingName(), QStringLiteral("Jmeno_2"));
    QStringList names;
    // The result is the zero-based position of the current setting in the list, not the number of
    // names.
    EXPECT_EQ(settings.fillSettingNames(names), 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Jmeno"), QStringLiteral("Jmeno_1"), QStringLiteral("Jmeno_2")}));
    // Names that differ only in letter case count as duplicates here.
    EXPECT_THROW(settings.addSetting(QStringLiteral("JMENO")), TGException);
    // Another letter case names no setting in the menu's check.
    settings.setCurrentSetting(QStringLiteral("jmeno"));
    EXPECT_EQ(settings.fillSettingNames(names), -1);
}

TEST_F(OrderSettings, ReversedTwinIsFoundOrCreated)
{
    QString name = QStringLiteral("Prijmeni");
    settings.createSetting(name);
    settings.storeOrder(name, QStringLiteral("Prijmeni,Jmeno desc"));
    EXPECT_EQ(settings.findSettingByFirstField(QStringLiteral("PRIJMENI")), QStringLiteral("Prijmeni"));
    // No setting holds the reversed list yet, so one is created under the next free name and made
    // current.
    const QString twin = settings.getReversedOrderSetting(QStringLiteral("Prijmeni"));
    EXPECT_EQ(twin, QStringLiteral("Prijmeni_1"));
    EXPECT_EQ(orderOf(twin), QStringLiteral("Prijmeni desc,Jmeno"));
    EXPECT_EQ(settings.getCurrentSettingName(), twin);
    // Back again: the first setting holds the reversed list of the twin.
    EXPECT_EQ(settings.getReversedOrderSetting(twin), QStringLiteral("Prijmeni"));
    QStringList names;
    settings.fillSettingNames(names);
    // Still two, as the way back reused the first setting and created no third.
    EXPECT_EQ(names.size(), 2);
}

TEST_F(OrderSettings, ItemsAndLists)
{
    EXPECT_EQ(TOrderAndGroupingSettings::reverseOrder(QStringLiteral("A,B desc")), QStringLiteral("A desc,B"));
    EXPECT_EQ(TOrderAndGroupingSettings::reverseOrder(QStringLiteral("A DESC")), QStringLiteral("A"));
    // The empty item between the commas is dropped, not reversed.
    EXPECT_EQ(TOrderAndGroupingSettings::reverseOrder(QStringLiteral("A,,B")), QStringLiteral("A desc,B desc"));
    EXPECT_EQ(TOrderAndGroupingSettings::OrderItemFieldName(QStringLiteral("Datum desc")), QStringLiteral("Datum"));
    // With nothing before it, "desc" is the field name itself and not a direction.
    EXPECT_EQ(TOrderAndGroupingSettings::OrderItemFieldName(QStringLiteral("desc")), QStringLiteral("desc"));
    EXPECT_EQ(TOrderAndGroupingSettings::OrderItemFieldName(QStringLiteral("Datum  DESC")), QStringLiteral("Datum"));
    EXPECT_EQ(TOrderAndGroupingSettings::OrderListFieldNames(QStringLiteral("a.X desc,Y")), QStringLiteral("a.X,Y"));
}

TEST_F(OrderSettings, StoreDeleteRenameAndTheirErrors)
{
    QString name = QStringLiteral("A");
    settings.createSetting(name);
    settings.storeOrder(name, QStringLiteral("X"));
    // An empty list removes the stored field list, but the setting and its saving time remain.
    settings.storeOrder(name, QString());
    TGConfigurationContainer *a = container.setContext(QStringLiteral("OrderSettings/A"), false);
    container.setContext(QString(), false);
    EXPECT_EQ(a->currentIndexOf(QStringLiteral("orderFieldsList")), -1);
    EXPECT_GE(a->currentIndexOf(QStringLiteral("LastSavingDateTime")), 0);
    EXPECT_EQ(settings.storeOrder(QString(), QStringLiteral("X")), nullptr);
    try {
        settings.setCurrentSetting(QStringLiteral("Neni"));
        // Ends the test if no exception came; otherwise the message check would be skipped
        // unnoticed.
        FAIL();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nastavení řazení/skupinování s názvem: \"Neni\" nelze nastavit jako "
                                              "aktuální!\rNastavení s takovým názvem neexistuje!"));
    }
    EXPECT_THROW(orderOf(QStringLiteral("Neni")), TGException);
    // The failed switch above left "A" current, so that is the setting renamed.
    settings.renameCurrentSetting(QStringLiteral("B"));
    EXPECT_EQ(settings.getCurrentSettingName(), QStringLiteral("B"));
    // Deleting the current setting leaves no current name, so the rename that follows has nothing
    // to work on and throws.
    settings.deleteSetting(QStringLiteral("B"));
    EXPECT_EQ(settings.getCurrentSettingName(), QString());
    EXPECT_THROW(settings.renameCurrentSetting(QStringLiteral("C")), TGException);
    EXPECT_THROW(settings.deleteSetting(QStringLiteral("B")), TGException);
}

} // namespace
