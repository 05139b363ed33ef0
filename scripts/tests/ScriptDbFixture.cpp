/*
 * Builds the system tables a script test works on and moves script rows in and out of SYS_SCR with
 * plain data sets. SetUp must have run first, since the helpers use its connection and tables.
 * Both putScript overloads insert one row, from a ready container or from source text;
 * storedScript and storedValues read the two blob columns back through one shared helper, so a
 * test can compare what the code left in the row.
 */
#include "ScriptDbFixture.h"

#include "ContainerBlob.h"
#include "PasswordHash.h"
#include "TDataSet.h"
#include "TScriptManager.h"

void ScriptDbTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // A skip or fatal failure in the base SetUp does not stop this function by itself, and the
    // connection may then be unusable.
    if (IsSkipped() || HasFatalFailure())
        return;
    PasswordHash::useMinimalCostForTests();
    for (const char *table : {"SYS_DDEF", "SYS_SCR", "SYS_LOG", "SYS_VAR", "SYS_BVAR"})
        createSystemTable(QString::fromLatin1(table));
    conn->execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES (:app)"), {kApp});
}

void ScriptDbTest::putScript(const QString &category, const QString &name, const TGConfigurationContainer &script,
                             const TGConfigurationContainer *values)
{
    TDataSet ds(conn.get());
    // The condition is never true: the query brings the columns without rows, and the data set
    // serves for the insert alone.
    ds.setSQL(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
    ds.open();
    ds.insert();
    ds.fieldByName(u"applicationID"_qs).setValue(kApp);
    ds.fieldByName(u"ScriptCategoryName"_qs).setValue(category);
    ds.fieldByName(u"ScriptName"_qs).setValue(name);
    ds.fieldByName(u"GSystem"_qs).setValue(0);
    ds.fieldByName(u"GModified"_qs).setValue(1);
    storeToBlobField(script, ds.fieldByName(u"ScriptCCF"_qs));
    if (values)
        storeToBlobField(*values, ds.fieldByName(u"UserVarValuesCCF"_qs));
    ds.post();
}

void ScriptDbTest::putScript(const QString &category, const QString &name, const std::optional<QString> &source,
                             const TGConfigurationContainer *values, const QString &comment, bool system)
{
    TDataSet ds(conn.get());
    ds.setSQL(QStringLiteral("SELECT * FROM SYS_SCR WHERE 1 = 0"));
    ds.open();
    ds.insert();
    ds.fieldByName(u"applicationID"_qs).setValue(kApp);
    ds.fieldByName(u"ScriptCategoryName"_qs).setValue(category);
    ds.fieldByName(u"ScriptName"_qs).setValue(name);
    // The two flags are opposites here: a system row gets GSystem 1 and GModified 0, a user row 0
    // and 1.
    ds.fieldByName(u"GSystem"_qs).setValue(system ? 1 : 0);
    ds.fieldByName(u"GModified"_qs).setValue(system ? 0 : 1);
    if (!comment.isEmpty())
        ds.fieldByName(u"GComment"_qs).setValue(comment);
    // No source leaves ScriptCCF unassigned, whereas an empty text still stores a container.
    if (source) {
        TGConfigurationContainer script;
        TScriptManager::StoreSourceCode(script, *source);
        storeToBlobField(script, ds.fieldByName(u"ScriptCCF"_qs));
    }
    if (values)
        storeToBlobField(*values, ds.fieldByName(u"UserVarValuesCCF"_qs));
    ds.post();
}

namespace {
std::unique_ptr<TGConfigurationContainer> blob(TConnection *c, const QString &column, const QString &category,
                                               const QString &name)
{
    TDataSet ds(c);
    // A column name cannot be a bound parameter, so it goes into the text; it comes from the two
    // callers below. Category and name are bound by position.
    ds.setSQL(QStringLiteral("SELECT %1 FROM SYS_SCR WHERE ScriptCategoryName = :c AND ScriptName = :n").arg(column));
    ds.parameters()[0].setValue(category);
    ds.parameters()[1].setValue(name);
    ds.open();
    // Null stands for a missing row, not for a row without a blob.
    if (ds.isEmpty())
        return nullptr;
    auto container = TGConfigurationContainer::Create();
    loadFromBlobField(*container, *ds.field(0));
    return container;
}
} // namespace

std::unique_ptr<TGConfigurationContainer> ScriptDbTest::storedScript(const QString &category, const QString &name)
{
    return blob(conn.get(), u"ScriptCCF"_qs, category, name);
}

std::unique_ptr<TGConfigurationContainer> ScriptDbTest::storedValues(const QString &category, const QString &name)
{
    return blob(conn.get(), u"UserVarValuesCCF"_qs, category, name);
}

int ScriptDbTest::rowCount()
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM SYS_SCR")).toInt();
}
