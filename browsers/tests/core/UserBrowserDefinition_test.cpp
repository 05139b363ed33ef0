// User-defined lists: parameters found in the statement, the list settings
// with their defaults, and the statement run with its parameters bound, so a
// value that looks like SQL stays a value.

#include "TUserBrowserDefinition.h"

#include "DbTestDatabase.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <gtest/gtest.h>

namespace {

using Def = TUserBrowserDefinition;

// Needs no database: the definition is kept in a configuration container, and the static methods
// read and change it there.
TEST(UserBrowserDefinition, ParametersOfTheStatement)
{
    auto list = TGConfigurationContainer::Create();
    // Names are matched without regard to case, so :od adds nothing to :Od, and :FIRMA is left out
    // because the last argument lists "firma". With the 30 from '12:30' this gives three
    // parameters in order of first appearance.
    Def::SetSQL(list.get(), QStringLiteral("select * from Osoba where Nastup >= :Od and Nastup < :Do and Kod = :od "
                                           "and Cas = '12:30' and Firma = :FIRMA"),
                {QStringLiteral("firma")});
    ASSERT_EQ(Def::GetParamCount(list.get()), 3);
    EXPECT_EQ(Def::GetParamName(list.get(), 0), QStringLiteral("Od"));
    EXPECT_EQ(Def::GetParamName(list.get(), 1), QStringLiteral("Do"));
    EXPECT_EQ(Def::GetParamName(list.get(), 2), QStringLiteral("30")) << "a literal's colon counts too";
    const auto od = Def::GetParam(list.get(), 0);
    // A newly found parameter starts as a date and takes its name as caption.
    EXPECT_EQ(od.Type, TUserBrowserParameterDefinition::pkDate);
    EXPECT_EQ(od.Caption, QStringLiteral("Od"));

    Def::SetSQL(list.get(), QStringLiteral("select * from Osoba where Nastup >= :Od"));
    EXPECT_EQ(Def::GetParamCount(list.get()), 3) << "parameters no longer used stay";
    // The valid positions are 0 to 2, so a move to 3 is refused by the return value and changes
    // nothing.
    EXPECT_FALSE(Def::MoveParam(list.get(), 0, 3));
    // Od and Do change places, which puts Od at index 1.
    EXPECT_TRUE(Def::ParamDown(list.get(), 0));
    EXPECT_EQ(Def::GetParamName(list.get(), 1), QStringLiteral("Od"));
    // Nothing has been stored yet, so this is the default. Setting the same value must add no
    // item, and a missing list gives the default as well.
    EXPECT_TRUE(Def::GetReadOnly(list.get()));
    Def::SetReadOnly(list.get(), true);
    EXPECT_LT(list->currentIndexOf(QStringLiteral("ReadOnly")), 0) << "the default is not stored";
    EXPECT_TRUE(Def::GetReadOnly(nullptr));
    // Reading from a null list is allowed, but writing has nowhere to go and throws.
    EXPECT_THROW(Def::AddParameter(nullptr, QStringLiteral("X")), TUserBrowserDefinitionException);
}

class UserListStatement : public DbFrameworkTest {};

// The result must depend on the value only as a text compared with Prijmeni, whatever characters
// it contains.
TEST_P(UserListStatement, ValuesAreBoundNotPasted)
{
    conn->execute(QStringLiteral("create table Osoba (Kod integer not null primary key, Prijmeni varchar(30), "
                                 "Nastup date)"));
    conn->execute(QStringLiteral("insert into Osoba values (1, 'O''Neil', :d)"), {QDate(2024, 1, 15)});
    conn->execute(QStringLiteral("insert into Osoba values (2, 'Novák', :d)"), {QDate(2024, 3, 1)});
    const QString sql = QStringLiteral("select Kod from Osoba where Prijmeni <> :Jmeno and Nastup >= :Od order by Kod");
    auto values = TGConfigurationContainer::Create();
    // Stored as "od" while the statement says :Od, so the lookup of values must ignore case too.
    values->currentSetDateTime(QStringLiteral("od"), EncodeDate(2024, 1, 1), true);
    struct Case {
        const char *name;
        QString value;
        QList<int> rows;
    } cases[] = {
        {"a quote in the value", QStringLiteral("O'Neil"), {2}},
        {"a value that tries to change the statement", QStringLiteral("x' or '1'='1"), {1, 2}},
        {"a value that tries to end the statement", QStringLiteral("x'; delete from Osoba; --"), {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        values->currentSetString(QStringLiteral("Jmeno"), c.value, true);
        // A new data set for each case, so no statement or value is carried over from the previous
        // one.
        TDataSet list(conn.get());
        bindUserListStatement(list, sql, *values);
        list.open();
        QList<int> rows;
        for (list.first(); !list.eof(); list.next())
            rows << list.fieldByName(QStringLiteral("Kod")).asInteger();
        EXPECT_EQ(rows, c.rows);
    }
    // Jmeno is still set, so Od alone is missing. The binding itself must throw, before anything
    // is opened, and name the parameter as the statement spells it.
    values->currentDeleteItem(QStringLiteral("od"));
    TDataSet list(conn.get());
    try {
        bindUserListStatement(list, sql, *values);
        ADD_FAILURE() << "bound without a value";
    } catch (const TUserBrowserDefinitionException &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Od\""))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, UserListStatement, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
