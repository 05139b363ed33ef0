/*
 * Checks how the terminal list gives out its handles and what it does before a terminal family is
 * set. Handles count up from 1 and go on counting after the list is cleared; a list without a
 * family refuses to register a terminal.
 */
#include "TGConfigurationContainer.h"
#include "TTerminalAPIList.h"

#include <gtest/gtest.h>

using namespace kvorix::driver;

namespace {

struct Plain : TAbstractTerminalAPI {
    using TAbstractTerminalAPI::TAbstractTerminalAPI;
    void loadParams(const QString &) override {}
    static QString getParamsEditorLibName() { return QStringLiteral("Plain_PE.so"); }
};

void fillSettings(TGConfigurationContainer &c)
{
    // ID and Name are the keys whose lack makes TTerminalSettings throw, so a terminal can't do
    // with less.
    c.setString(QStringLiteral("ID"), QStringLiteral("T"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("T"), true);
}

TEST(HandleTable, ClearFreesEverythingButKeepsTheCounter)
{
    TTerminalAPIList list;
    list.setTerminalClass(std::make_unique<TTerminalAPIClassOf<Plain>>());
    TGConfigurationContainer c;
    fillSettings(c);
    EXPECT_EQ(list.RegisterAPI(QStringLiteral("A"), c), 1);
    EXPECT_EQ(list.RegisterAPI(QStringLiteral("B"), c), 2);
    list.Clear();
    EXPECT_EQ(list.count(), 0);
    // The list is empty again, yet the next handle is 3 and not 1: a handle kept from before Clear
    // can't come to mean a terminal registered later.
    EXPECT_EQ(list.RegisterAPI(QStringLiteral("C"), c), 3);
}

TEST(HandleTable, WithoutAFamilyNothingCanBeRegistered)
{
    TTerminalAPIList list;
    TGConfigurationContainer c;
    fillSettings(c);
    EXPECT_THROW(list.RegisterAPI(QStringLiteral("A"), c), TAbstractTerminalAPIException);
    // Without a family terminalClass() can still be called and answers "0" for a type it doesn't
    // know.
    EXPECT_EQ(list.terminalClass().getSupportedCommTypes(QStringLiteral("X")), QStringLiteral("0"));
    try {
        list.FindAPI(0);
        FAIL();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("API k danému handle (0) neexistuje!"));
    }
}

} // namespace
