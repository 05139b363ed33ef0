// The terminal operations list, opened by its registered name, and its form.
#include "TCSB_OperaceTerminalu.h"

#include "DataAwareControls.h"
#include "DbTestDatabase.h"
#include "ShippedDefinition.h"
#include "SystemTableNames.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TFieldBinder.h"
#include "TGConfigurationContainer.h"
#include "WindowTestApplication.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives the windows under test the fixture's connection, which they ask for through
// TBrowserServices::instance(). The pointer is borrowed.
class Services : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    TConnection *connection() const override { return conn; }
};

class OperationsListTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it must
        // be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createTable(shippedStructure(), QStringLiteral("OperaceDochazky"));
        for (const QString &table : {SystemTableNames::SYS_DDEF, SystemTableNames::SYS_USR, SystemTableNames::SYS_FLT})
            createSystemTable(table);
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku, PopisTlacitkaTerminalu, "
                                     "PritomnostProMonitorovani) values ('01', 'Příchod', 'PRICHOD', 'F1', 1)"));
        services.conn = conn.get();
        TBrowserServices::install(&services);
    }
    void TearDown() override
    {
        // Uninstalled first, since the installed object is a member of this fixture and is
        // destroyed with it. This also runs when SetUp() returned early.
        TBrowserServices::install(nullptr);
        DbFrameworkTest::TearDown();
    }
    Services services;
    TGConfigurationContainer settings;
};

TEST_P(OperationsListTest, TheListOpensByItsNameWithItsColumnsAndItsForm)
{
    registerOperationWindows();
    // Created by name alone, as the main window does it; the cast below then proves that the
    // registry made the right class.
    std::unique_ptr<TAbstractStatusSavingForm> window(TFormClassRegistry::create(
        QStringLiteral("TCSB_OperaceTerminalu"), nullptr, &settings, QString(), {}));
    auto *list = qobject_cast<TCSB_OperaceTerminalu *>(window.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Seznam operací terminálu"));
    // The single row inserted in SetUp() shows that the list's query ran on the installed
    // connection.
    EXPECT_EQ(list->GetDataSet()->recordCount(), 1);
    QStringList columns;
    for (const auto &c : list->grid()->gridLayout().columns)
        columns << c->fieldName;
    // Only the first four are compared, because the table's other columns, such as
    // PritomnostProMonitorovani, come after them.
    EXPECT_EQ(columns.mid(0, 4), (QStringList{"Kod", "Popis", "PopisProDochazku", "PopisTlacitkaTerminalu"}));
    EXPECT_EQ(list->grid()->gridLayout().columns[0]->width, 68);

    // The record form edits the four texts of the list's row.
    const TRecordFormClass formClass = list->GetRecordFormClass();
    EXPECT_EQ(formClass.className, QStringLiteral("TBRF_OperaceTerminalu"));
    // Declared after the window, so it is destroyed before the list whose data set it works on.
    std::unique_ptr<TAbstractBrowserForm> form(
        formClass.create(list, &settings, TFormData{list->GetDataSet(), nullptr}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Operace terminálu"));
    auto *text = form->findChild<TDBEdit *>(QStringLiteral("DBE_PopisProDochazku"));
    ASSERT_NE(text, nullptr);
    // The edit's text is checked only after the binder has loaded the record; trimming keeps any
    // column padding out of the comparison.
    form->binder()->load();
    EXPECT_EQ(text->text().trimmed(), QStringLiteral("PRICHOD"));
}

INSTANTIATE_TEST_SUITE_P(Db, OperationsListTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
