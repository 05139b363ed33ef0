// Editing an export definition: transfers between the lists, empty columns
// and their numbers, block moves, and a restricted user's edit that leaves the
// columns he may not read in the saved definition.

#include "TExportDefinitionEditing.h"

#include "DbTestDatabase.h"
#include "ExportDefinition.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"

#include <gtest/gtest.h>

using namespace ExportDefinition;

namespace {

// Denies the right to read column C, in either case of letters, for as long as the object lives.
// The constructor installs it as the program's services and the destructor leaves none installed.
// The tests below compare two views of one edit: labels shows the lists as the user sees them,
// columns reads the names from the definition itself.
class DefinitionReadDenied : public TBrowserServices {
public:
    DefinitionReadDenied() { install(this); }
    ~DefinitionReadDenied() override { install(nullptr); }
    bool fieldReadRight(const TField &field) const override
    {
        return field.fieldName().compare(QLatin1String("C"), Qt::CaseInsensitive) != 0;
    }
};

// An empty column has no field and is shown as "-", so its number is seen only through columns.
QStringList labels(const QList<TExportDefinitionEditing::Entry> &entries)
{
    QStringList l;
    for (const auto &e : entries)
        l << (e.field ? e.label : QStringLiteral("-"));
    return l;
}

QStringList columns(const TGConfigurationContainer &d)
{
    QStringList l;
    for (int i = 0; i < columnCount(d); ++i)
        l << columnName(d, i);
    return l;
}

class ExportDefinitionEditing : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // The base may have skipped or failed the test without throwing, so the table is made only
        // after a good start.
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table T (A integer, B varchar(5), C varchar(5), D varchar(5), M text)"));
        data = std::make_unique<TDataSet>(conn.get());
        data->setSQL(QStringLiteral("select A, B, C, D, M from T"));
        data->open();
    }
    std::unique_ptr<TDataSet> data;
};

TEST_P(ExportDefinitionEditing, TransfersEmptyColumnsAndMoves)
{
    auto given = TGConfigurationContainer::Create();
    // The order of the columns is part of the definition, so the container must keep them as they
    // are added.
    given->setIsUnSortedContainer(true);
    appendFieldColumn(*given, QStringLiteral("C"));
    appendFieldColumn(*given, QStringLiteral("Gone"));
    TExportDefinitionEditing e(*given, *data, true);
    EXPECT_EQ(labels(e.chosen()), QStringList{QStringLiteral("C")}) << "a field the list lacks is dropped";
    EXPECT_EQ(labels(e.available()), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}))
        << "memo fields are not offered";

    // Positions in the available list A, B, D. A and D are added in the list's order, not in the
    // order 2, 0 given here.
    e.addFields({2, 0});
    e.addEmptyColumn();
    e.addEmptyColumn();
    EXPECT_EQ(columns(e.definition()), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("D"),
                                                    kEmptyColumnText + u'1', kEmptyColumnText + u'2'}));
    // Of C, A, D and the two empty columns this removes the first empty one and A, leaving C, D
    // and empty column 2.
    e.removeColumns({3, 1});
    EXPECT_EQ(labels(e.available()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}))
        << "back at its place in the field order";
    // The new column takes the lowest free number, 1, though it stands after number 2.
    e.addEmptyColumn();
    EXPECT_EQ(columns(e.definition()),
              (QStringList{QStringLiteral("C"), QStringLiteral("D"), kEmptyColumnText + u'2', kEmptyColumnText + u'1'}));

    // C D -2 -1: move D and -1 to the start, keeping their order.
    EXPECT_EQ(e.moveColumns({1, 3}, TExportDefinitionEditing::mvToStart), (QList<int>{0, 2}));
    EXPECT_EQ(columns(e.definition()),
              (QStringList{QStringLiteral("D"), QStringLiteral("C"), kEmptyColumnText + u'1', kEmptyColumnText + u'2'}));
    // The first column cannot go further up; it stays and its position is answered unchanged.
    EXPECT_EQ(e.moveColumns({0}, TExportDefinitionEditing::mvUp), QList<int>{0});
    // D and C go behind both empty columns, and the answer gives their new positions, so a list
    // can keep them selected.
    EXPECT_EQ(e.moveColumns({0, 1}, TExportDefinitionEditing::mvToEnd), (QList<int>{2, 3}));
    EXPECT_EQ(labels(e.chosen()), (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("D"),
                                               QStringLiteral("C")}));
    EXPECT_EQ(columns(e.definition()),
              (QStringList{kEmptyColumnText + u'1', kEmptyColumnText + u'2', QStringLiteral("D"), QStringLiteral("C")}));
    EXPECT_EQ(columnCount(*given), 2) << "the definition given is not touched";
}

TEST_P(ExportDefinitionEditing, RestrictedUserKeepsUnreadableColumnsForOthers)
{
    DefinitionReadDenied rights;
    auto given = TGConfigurationContainer::Create();
    given->setIsUnSortedContainer(true);
    for (const char *c : {"A", "C", "D"})
        appendFieldColumn(*given, QString::fromLatin1(c));
    TExportDefinitionEditing e(*given, *data, true);
    EXPECT_EQ(labels(e.chosen()), (QStringList{QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_EQ(labels(e.available()), QStringList{QStringLiteral("B")});
    // Only B is on offer, so the user's list becomes A, D, B, and D, B after the removal below.
    e.addAllFields();
    e.removeColumns({0});
    // The result puts the unreadable C back at position 1, where the given definition had it,
    // between the two columns the user sees.
    EXPECT_EQ(columns(*e.result()), (QStringList{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B")}));
}

INSTANTIATE_TEST_SUITE_P(Db, ExportDefinitionEditing, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
