#include "DefinitionSources.h"
#include "ShippedDefinition.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ShippedDefinition, HeaderAndSections)
{
    const TGConfigurationContainer &sdf = shippedSdf();
    EXPECT_EQ(sdf.currentGetString(QStringLiteral("ApplicationID")), QStringLiteral("KVORIX"));
    const TDateTime stamp = sdf.currentGetDateTime(QStringLiteral("VersionTimeStamp"));
    EXPECT_GT(stamp, 46000.0);
    EXPECT_EQ(TDBStructure::getVersionTimeStampOfFile(programDir() + QStringLiteral("/kvorix.sdf")), stamp);
    for (const char *key : {"DatabaseStructure", "DBObjectList", "DefaultRecords", "DBObjectsDescriptions"})
        EXPECT_TRUE(sdf.currentFindElement(QString::fromLatin1(key)) != nullptr) << key;
    // The shipped file holds the application's own tables only.
    EXPECT_EQ(sdf.currentFindElement(QStringLiteral("DatabaseStructure"))->currentFindElement(QStringLiteral("SYS_LOG")),
              nullptr);

    TGConfigurationContainer rdf;
    rdf.loadFromFile(programDir() + QStringLiteral("/kvorix.rdf"));
    EXPECT_EQ(rdf.currentGetString(QStringLiteral("ApplicationID")), QStringLiteral("KVORIX"));
    for (const char *key : {"ReportManagerStructure", "FormReports", "Scripts"}) {
        const TGConfigurationContainer *set = rdf.currentFindElement(QString::fromLatin1(key));
        ASSERT_TRUE(set && set->isContainer()) << key;
        EXPECT_EQ(set->currentGetCountOfElements(), 0) << key;
    }
}

TEST(ShippedDefinition, EveryTableAnswersTheStructureQueries)
{
    const TDBStructure &s = shippedStructure();
    ASSERT_GT(s.getCountOfTables(), 21);
    int applicationTables = 0;
    for (int t = 0; t < s.getCountOfTables(); ++t) {
        QString name, title;
        int number = 0;
        bool system = false;
        s.getTableByIndex(t, name, title, number, system);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(system, s.isSystemTable(name));
        EXPECT_EQ(system, number >= 1000 && number <= 1020);
        applicationTables += system ? 0 : 1;
        EXPECT_FALSE(title.isEmpty());
        QStringList key;
        s.getPrimaryKeyFields(key, name);
        EXPECT_FALSE(key.isEmpty());
        for (int f = 0; f < s.getCountOfFields(name); ++f) {
            QString field, fieldTitle;
            TDBFieldKind kind;
            int size = 0;
            bool required = false, primary = false;
            s.getFieldByIndex(name, f, field, fieldTitle, kind, size, required, primary);
            EXPECT_EQ(kind, s.getFieldType(name, field));
            EXPECT_EQ(required, s.isFieldRequired(name, field));
        }
    }
    EXPECT_EQ(applicationTables, 32);
}

TEST(ShippedDefinition, ColumnsTheTerminalsAndPersonsRelyOn)
{
    const TDBStructure &s = shippedStructure();
    QStringList key;
    s.getPrimaryKeyFields(key, QStringLiteral("PracovniPomer"));
    EXPECT_EQ(key, (QStringList{"RC", "OsobniCislo", "DatumNastupu"}));
    s.getPrimaryKeyFields(key, QStringLiteral("StavTerminalu"));
    EXPECT_EQ(key, QStringList{"KodTerminalu"});
    EXPECT_EQ(s.getFieldType(QStringLiteral("Karta"), QStringLiteral("ID")), TDBFieldKind::Integer);
    EXPECT_EQ(s.getFieldType(QStringLiteral("Karta"), QStringLiteral("Sablona")), TDBFieldKind::Blob);
    EXPECT_EQ(s.getFieldType(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace")), TDBFieldKind::DateTime);
    EXPECT_EQ(s.getFieldType(QStringLiteral("CasNastaveniOperace"), QStringLiteral("CasNastaveniOperace")),
              TDBFieldKind::DateTime);
    EXPECT_EQ(s.getFieldType(QStringLiteral("Terminal"), QStringLiteral("Parametry")), TDBFieldKind::Memo);
    EXPECT_EQ(s.getFieldDefaultValue(QStringLiteral("PracovniPomer"), QStringLiteral("TypPracovnihoPomeru")),
              QStringLiteral("HPP"));
    EXPECT_EQ(s.getFieldDefaultValue(QStringLiteral("Terminal"), QStringLiteral("remoteBrokerPort")),
              QStringLiteral("15500"));
    EXPECT_EQ(s.getFieldTitle(QStringLiteral("Osoba"), QStringLiteral("RC")), QStringLiteral("Rodné číslo / ID"));

    const TGConfigurationContainer *records = shippedSdf().currentFindElement(QStringLiteral("DefaultRecords"));
    const TGConfigurationContainer *commTypes = records->currentFindElement(QStringLiteral("S_CommType"));
    ASSERT_TRUE(commTypes);
    EXPECT_EQ(commTypes->currentGetCountOfElements(), 4);
    EXPECT_EQ(commTypes->currentFindElement(QStringLiteral("000001"))->currentGetString(QStringLiteral("Popis")),
              QStringLiteral("TCP/IP"));
}

class DefinitionSourcesFaults : public ::testing::Test {
protected:
    void write(const QString &name, const QByteArray &json)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    QString build()
    {
        write(QStringLiteral("app.json"),
              R"J({"ApplicationID":"KVORIX","VersionTimeStamp":"2026-12-13 08:00:00"})J");
        try {
            TGConfigurationContainer sdf;
            DefinitionSources::buildStructureFile(dir.filePath(QStringLiteral("app.json")), dir.filePath(QStringLiteral("t")),
                                                  sdf);
        } catch (const TGException &e) {
            return e.message();
        }
        return QString();
    }
    void SetUp() override { QDir(dir.path()).mkdir(QStringLiteral("t")); }
    QTemporaryDir dir;
};

TEST_F(DefinitionSourcesFaults, TablesThatWouldBreakTheDatabaseAreRefused)
{
    const QByteArray good = R"J({"Name":"A","Number":1,"Title":"A","Fields":[
        {"Name":"K","Title":"K","Type":"CHAR(5)","Required":true,"Primary":true}]})J";
    write(QStringLiteral("t/A.json"), good);
    EXPECT_EQ(build(), QString());

    struct Case {
        const char *json;
        const char *fault;
    } cases[] = {
        {R"J({"Name":"B","Number":1005,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}]})J",
         "1000 to 1020"},
        {R"J({"Name":"B","Number":1,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}]})J",
         "used twice"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"CHAR","Required":true,"Primary":true}]})J",
         "velikost"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Primary":true}]})J",
         "must be required"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT"}]})J", "no primary key"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}],
            "ForeignKeys":{"X":{"MasterTableName":"Nic","MasterTableFields":"K","DetailTableFields":"K","UpdateRule":0,"DeleteRule":0}}})J",
         "unknown table Nic"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}],
            "ForeignKeys":{"X":{"MasterTableName":"A","MasterTableFields":"K","DetailTableFields":"Q","UpdateRule":0,"DeleteRule":0}}})J",
         "unknown column Q"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}],
            "Indexes":{"I":{"indexFields":"K, Z"}}})J",
         "unknown column Z"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}],
            "DefaultRecords":[{"K":"1","Z":"2"}]})J",
         "unknown column Z"},
        {R"J({"Name":"SYS_LOG","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}]})J",
         "system table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        write(QStringLiteral("t/B.json"), c.json);
        EXPECT_TRUE(build().contains(QString::fromUtf8(c.fault))) << build().toStdString();
    }
}

} // namespace
