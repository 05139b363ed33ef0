#pragma once
// Definition files for the tests of the restructuring and the restore, built
// in code, and what the tests read back from a database.

#include "DbTestDatabase.h"
#include "TDBStructure.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// A structure definition file (.sdf) in the making.
class TestDefinition {
public:
    explicit TestDefinition(TDateTime versionTimeStamp, const QString &applicationID = QStringLiteral("KVORIX"));
    // A copy of a whole definition file.
    explicit TestDefinition(const TGConfigurationContainer &sdf);

    TGConfigurationContainer &sdf() { return *m_sdf; }
    void setStamp(TDateTime stamp);
    void table(const QString &name, int number);
    // flags: "R" required, "P" primary (and required).
    void field(const QString &table, const QString &name, const QString &type, const QString &flags = QString(),
               const QString &defaultValue = QString());
    void removeField(const QString &table, const QString &name);
    void setFieldType(const QString &table, const QString &name, const QString &type);
    // A column that keeps the Czech order key of another (a text of the length the key needs).
    void orderKeyField(const QString &table, const QString &name, const QString &ofField, int ofLength);
    void index(const QString &table, const QString &name, const QString &fields, bool unique = false,
               bool descending = false);
    void removeIndex(const QString &table, const QString &name);
    void foreignKey(const QString &table, const QString &name, const QString &master, const QString &masterFields,
                    const QString &detailFields, int updateRule, int deleteRule);
    void removeForeignKey(const QString &table, const QString &name);
    // Values as texts; markers as given (Boolean or DateTime elements).
    void record(const QString &table, const QMap<QString, QString> &values, bool updateExisting = false,
                bool notOnUpgrade = false, TDateTime insertSince = 0);
    void object(const QString &name, int order, const QString &create, const QString &destroy);
    void save(const QString &fileName) const { m_sdf->saveToFile(fileName); }

private:
    TGConfigurationContainer *tableOf(const QString &name);
    std::unique_ptr<TGConfigurationContainer> m_sdf = std::make_unique<TGConfigurationContainer>();
    int m_records = 0;
};

// A test of a restructuring on a fresh database of each backend.
class RestructuringTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    // The structure object of the application on the test's connection, reading
    // the given definition files.
    std::unique_ptr<TDBStructure> structure(const QString &sdf, const QString &rdf = QString());
    // A new database of the small definition (saved as v1.sdf) with rows in its tables.
    void createSmallDatabase(TDateTime stamp, int rows = 0);
    // Runs the restructuring with a definition (saved under the name).
    TRestructuringResult restructure(TestDefinition &definition, const QString &fileName, int addingType, bool quick,
                                     TDBStructure *with = nullptr);
    // Every row of a table, ordered by the given columns, as text ("NULL" for
    // none, blobs in hex, dates in ISO form): equal texts, equal rows.
    QStringList rows(const QString &table, const QString &orderBy, const QStringList &columns = {});
    int count(const QString &table);
    bool tableExists(const QString &table);
    bool indexExists(const QString &index);
    bool foreignKeyExists(const QString &table, const QString &master);
    QString flag();
    int logRows(const QString &description);
    QString path(const QString &fileName) const { return dir.filePath(fileName); }
};

// The definition of two tables with a view over them, and a second version
// of it: the master gains a required column with a default and a wider text,
// the detail loses an index and gains another.
TestDefinition smallDefinition(TDateTime stamp);
TestDefinition smallDefinitionV2(TDateTime stamp);
// Rows in the two tables: rows masters with two details each (NULLs, texts
// with diacritics, blobs, dates).
void fillSmallTables(TConnection &connection, int rows);

// Runs this test program again in a child process with the environment given
// (name=value pairs) and only the named test; its exit: the signal that ended
// it (negative), or its exit code. Waits at most the given seconds (then kills it).
int runChildTest(const QString &testName, const QStringList &environment, int seconds);
