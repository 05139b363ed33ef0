/*
 * Checks the shipped definition files and the generator that builds a definition from JSON. The
 * first three tests read the files in the program folder, as raw containers or through
 * shippedStructure(), and compare names, counts, keys and column types with fixed values. The
 * fixture tests write small tables into a temporary folder, run the generator over them and look
 * at the text of the exception it raises, an empty text meaning success. The container that build
 * fills outlives the call, so a fingerprint has to be taken after the build it belongs to and
 * before the next one.
 */
#include "DefinitionSources.h"
#include "ShippedDefinition.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ShippedDefinition, HeaderAndSections)
{
    // The definition comes as a raw container here, so sections are looked up by their literal
    // names and a renamed one fails at once.
    const TGConfigurationContainer &sdf = shippedSdf();
    EXPECT_EQ(sdf.currentGetString(QStringLiteral("ApplicationID")), QStringLiteral("KVORIX"));
    const TDateTime stamp = sdf.currentGetDateTime(QStringLiteral("VersionTimeStamp"));
    // A lower bound on the number behind the stamp: a stamp that came back as zero from both
    // readings would pass the equality below, but not this line.
    EXPECT_GT(stamp, 46000.0);
    // Reads the stamp a second way, straight from the file on disk. The two must be equal exactly,
    // with no tolerance for rounding.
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
        // Stops the test instead of going on, because the lines below dereference these three
        // sections without a check of their own.
        ASSERT_TRUE(set && set->isContainer()) << key;
    }
    // The section has to be there and be empty: the loop above already failed if it were missing.
    EXPECT_EQ(rdf.currentFindElement(QStringLiteral("Scripts"))->currentGetCountOfElements(), 0);
    // The shipped columnar reports of the lists: their columns in the order written.
    const TGConfigurationContainer *forms = rdf.currentFindElement(QStringLiteral("FormReports"));
    EXPECT_EQ(forms->currentGetCountOfElements(), 3);
    const TGConfigurationContainer *persons =
        forms->currentFindElement(QStringLiteral("TCSB_Osoba"))->currentFindElement(QStringLiteral("Seznam osob"));
    // The lines below read through this pointer, so a report that is not found must end the test
    // here.
    ASSERT_TRUE(persons);
    EXPECT_EQ(persons->currentGetString(QStringLiteral("ReportTypeCode")), QStringLiteral("COLUMNAL"));
    const TGConfigurationContainer *setting = persons->currentFindElement(QStringLiteral("ReportSetting"));
    // The columns are identified by position below, which means something only in a container that
    // keeps the order of insertion. In a sorted one, element 0 would be the first name by sorting
    // and not the first column.
    ASSERT_TRUE(setting && setting->IsUnSortedContainer());
    EXPECT_EQ(setting->currentGetNameOfElement(0), QStringLiteral("RC"));
    EXPECT_EQ(setting->currentGetNameOfElement(1), QStringLiteral("Prijmeni"));
    // The word "Dochazka" occurs at two levels of this path: first as an entry of the report
    // manager, then as one of the categories inside it.
    const TGConfigurationContainer *category = rdf.currentFindElement(QStringLiteral("ReportManagerStructure"))
                                                   ->currentFindElement(QStringLiteral("Dochazka"))
                                                   ->currentFindElement(QStringLiteral("Categories"))
                                                   ->currentFindElement(QStringLiteral("Dochazka"));
    ASSERT_TRUE(category);
    EXPECT_TRUE(category->currentGetBoolean(QStringLiteral("Fixed")));
    EXPECT_EQ(category->currentFindElement(QStringLiteral("Reports"))->currentGetCountOfElements(), 2);
}

// Asks for each table and column by index and then again by name, so the two ways into the
// structure must agree. The loops take their limits from the structure, and a new table is covered
// without a change here.
TEST(ShippedDefinition, EveryTableAnswersTheStructureQueries)
{
    const TDBStructure &s = shippedStructure();
    // Without this the loop could run zero times and pass. The system range 1000 to 1020 holds 21
    // numbers, so more than 21 tables, with no number repeated, means that at least one belongs to
    // the application.
    ASSERT_GT(s.getCountOfTables(), 21);
    int applicationTables = 0;
    for (int t = 0; t < s.getCountOfTables(); ++t) {
        QString name, title;
        int number = 0;
        bool system = false;
        s.getTableByIndex(t, name, title, number, system);
        // Adds the table name to the message of each failure in this turn of the loop, as the
        // expectations below do not print it.
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(system, s.isSystemTable(name));
        // Holds in both directions: a system table must have a number in the range, and a number
        // in the range must belong to a system table. Both ends count, so 1000 and 1020 are system
        // numbers while 999 and 1021 are not.
        EXPECT_EQ(system, number >= 1000 && number <= 1020);
        applicationTables += system ? 0 : 1;
        EXPECT_FALSE(title.isEmpty());
        QStringList key;
        // The list is the output and the table name the input; the same order of arguments is used
        // in the next test.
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
    // An exact count without the system tables. Adding or dropping an application table means
    // changing this number too.
    EXPECT_EQ(applicationTables, 39);
}

TEST(ShippedDefinition, ColumnsTheTerminalsAndPersonsRelyOn)
{
    const TDBStructure &s = shippedStructure();
    QStringList key;
    s.getPrimaryKeyFields(key, QStringLiteral("PracovniPomer"));
    // Lists compare element by element, so the order of the key columns is fixed here as well as
    // their names.
    EXPECT_EQ(key, (QStringList{"RC", "OsobniCislo", "DatumNastupu"}));
    s.getPrimaryKeyFields(key, QStringLiteral("StavTerminalu"));
    // The list still held three names from the call before. The comparison passes only if
    // getPrimaryKeyFields replaces the content and does not append to it.
    EXPECT_EQ(key, QStringList{"KodTerminalu"});
    EXPECT_EQ(s.getFieldType(QStringLiteral("Karta"), QStringLiteral("ID")), TDBFieldKind::Integer);
    EXPECT_EQ(s.getFieldType(QStringLiteral("Karta"), QStringLiteral("Sablona")), TDBFieldKind::Blob);
    EXPECT_EQ(s.getFieldType(QStringLiteral("PuvodniDochazka"), QStringLiteral("DatumCasOperace")), TDBFieldKind::DateTime);
    // Table and column share one name here; the first argument is the table.
    EXPECT_EQ(s.getFieldType(QStringLiteral("CasNastaveniOperace"), QStringLiteral("CasNastaveniOperace")),
              TDBFieldKind::DateTime);
    EXPECT_EQ(s.getFieldType(QStringLiteral("Terminal"), QStringLiteral("Parametry")), TDBFieldKind::Memo);
    EXPECT_EQ(s.getFieldDefaultValue(QStringLiteral("PracovniPomer"), QStringLiteral("TypPracovnihoPomeru")),
              QStringLiteral("HPP"));
    // Default values are texts whatever the column holds, so the port is compared as "15500" and
    // not as a number.
    EXPECT_EQ(s.getFieldDefaultValue(QStringLiteral("Terminal"), QStringLiteral("remoteBrokerPort")),
              QStringLiteral("15500"));
    EXPECT_EQ(s.getFieldTitle(QStringLiteral("Osoba"), QStringLiteral("RC")), QStringLiteral("Rodné číslo / ID"));

    const TGConfigurationContainer *records = shippedSdf().currentFindElement(QStringLiteral("DefaultRecords"));
    const TGConfigurationContainer *commTypes = records->currentFindElement(QStringLiteral("S_CommType"));
    // Ends the test before the two lines below read through a null pointer.
    ASSERT_TRUE(commTypes);
    EXPECT_EQ(commTypes->currentGetCountOfElements(), 4);
    // A default record is found under its key text, where the leading zeros count: "1" would be
    // another name.
    EXPECT_EQ(commTypes->currentFindElement(QStringLiteral("000001"))->currentGetString(QStringLiteral("Popis")),
              QStringLiteral("TCP/IP"));
}

// Each test gets its own fixture object, and with it an empty folder and an empty container. The
// folder holds app.json, and its subfolder "t" holds one file per table.
class DefinitionSourcesFaults : public ::testing::Test {
protected:
    // Replaces a file of the same name, since WriteOnly truncates it. The destructor of QFile
    // closes the file on return, so the content is on disk before a build reads it. A failed open
    // leaves only this function and the calling test goes on, with the failure recorded.
    void write(const QString &name, const QByteArray &json)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    // The fault the generator reports, or empty; with a fingerprint also its check.
    QString build(const QByteArray &application = R"J({"ApplicationID":"KVORIX","VersionTimeStamp":"2026-12-13 08:00:00"})J",
                  bool withFingerprint = false)
    {
        // Written anew by each call, so application data from an earlier build never carries over;
        // the table files in "t" do stay.
        write(QStringLiteral("app.json"), application);
        try {
            DefinitionSources::buildStructureFile(dir.filePath(QStringLiteral("app.json")), dir.filePath(QStringLiteral("t")),
                                                  sdf);
            // Runs after the build because it needs the container that the build has filled. Both
            // share one try block, so a fault from either comes back the same way.
            if (withFingerprint)
                DefinitionSources::checkFingerprint(dir.filePath(QStringLiteral("app.json")), sdf);
        } catch (const TGException &e) {
            // Only TGException is turned into a text. Another exception type leaves build and
            // fails the test.
            return e.message();
        }
        return QString();
    }
    // Keeps the result of the last build, also when the fingerprint check raised a fault after it.
    TGConfigurationContainer sdf;
    // QFile does not create folders, so "t" must exist before the first table is written.
    void SetUp() override { QDir(dir.path()).mkdir(QStringLiteral("t")); }
    QTemporaryDir dir;
};

TEST_F(DefinitionSourcesFaults, TablesThatWouldBreakTheDatabaseAreRefused)
{
    // This table stays in the folder for the whole test. It takes number 1, which the "used twice"
    // case collides with, and it is the master table in the "unknown column Q" case.
    const QByteArray good = R"J({"Name":"A","Number":1,"Title":"A","Fields":[
        {"Name":"K","Title":"K","Type":"CHAR(5)","Required":true,"Primary":true}]})J";
    write(QStringLiteral("t/A.json"), good);
    // Proves that A alone is accepted, so a fault reported later comes from adding B.
    EXPECT_EQ(build(), QString());

    // Each case pairs the text of B.json with a part of the expected message. The table departs
    // from a valid one in a single point: "CHAR" lacks the size that "CHAR(5)" has, and in the
    // index list "K, Z" the column K exists, so the fault has to name Z.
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
        // A value of another JSON type is refused, never taken as an empty text, false or 0.
        {R"J({"Name":"B","Number":2,"Title":7,"Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}]})J",
         "table B: Title must be a text"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":["INT"],"Required":true,"Primary":true}]})J",
         "table B, field K: Type must be a text"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":"yes","Primary":true}]})J",
         "table B, field K: Required must be true or false"},
        {R"J({"Name":"B","Number":"2","Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}]})J",
         "table B: Number must be a whole number"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true}],
            "DefaultRecords":[{"K":1}]})J",
         "table B: default record 0: K must be a text"},
        {R"J({"Name":"B","Number":2,"Title":"B","Fields":[{"Name":"K","Title":"K","Type":"INT","Required":true,"Primary":true,
            "DefaultValue":null}]})J",
         "table B, field K: DefaultValue must be a text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Overwrites the B.json of the previous case, so each build sees A and exactly one faulty
        // table.
        write(QStringLiteral("t/B.json"), c.json);
        // A table that is wrongly accepted gives an empty text, which contains no fault and fails
        // too. The second build runs only on a failure, to print the message; the files are
        // unchanged by then.
        EXPECT_TRUE(build().contains(QString::fromUtf8(c.fault))) << build().toStdString();
    }
}

// A definition that changes gets a newer time stamp, and the fingerprint
// recorded beside the stamp makes the build fail when one changes without the other.
TEST_F(DefinitionSourcesFaults, FingerprintTiesTheDefinitionToItsTimeStamp)
{
    // The later version of this table differs only in the size, CHAR(6) in place of CHAR(5), so a
    // changed fingerprint can come from nothing else.
    write(QStringLiteral("t/A.json"), R"J({"Name":"A","Number":1,"Title":"A","Fields":[
        {"Name":"K","Title":"K","Type":"CHAR(5)","Required":true,"Primary":true}]})J");
    ASSERT_EQ(build(), QString());
    // Kept as a copy, because the next build fills the same container again.
    const QByteArray first = DefinitionSources::definitionFingerprint(sdf).toLatin1();
    // Composes app.json with the current stamp and, separately, the recorded entry: stamp, one
    // space and fingerprint in a single text. Passing two different stamps imitates a definition
    // whose stamp was changed after the recording.
    auto application = [](const char *stamp, const char *recordedStamp, const QByteArray &hash) {
        return QByteArray(R"J({"ApplicationID":"KVORIX","VersionTimeStamp":")J") + stamp
               + R"J(","DefinitionFingerprint":")J" + recordedStamp + ' ' + hash + "\"}";
    };
    // The fingerprint was taken from a build without a recorded entry. That it still matches shows
    // that the entry itself does not enter the fingerprint.
    EXPECT_EQ(build(application("2026-12-13 08:00:00", "2026-12-13 08:00:00", first), true), QString());
    // A new stamp alone, with the content as it was.
    EXPECT_TRUE(build(application("2026-12-14 08:00:00", "2026-12-13 08:00:00", first), true).contains(
        QStringLiteral("the VersionTimeStamp changed from 2026-12-13 08:00:00 to 2026-12-14 08:00:00 but the structure "
                       "definition did not")));

    // A column type changes.
    write(QStringLiteral("t/A.json"), R"J({"Name":"A","Number":1,"Title":"A","Fields":[
        {"Name":"K","Title":"K","Type":"CHAR(6)","Required":true,"Primary":true}]})J");
    // Content changed, stamp equal to the recorded one.
    EXPECT_TRUE(build(application("2026-12-13 08:00:00", "2026-12-13 08:00:00", first), true)
                    .contains(QStringLiteral("the structure definition changed since its VersionTimeStamp 2026-12-13 "
                                             "08:00:00: give it a newer VersionTimeStamp")));
    // Content changed and the stamp moved, but backwards: the 12th is before the recorded 13th. A
    // different stamp is not enough, it must be later.
    EXPECT_TRUE(build(application("2026-12-12 08:00:00", "2026-12-13 08:00:00", first), true)
                    .contains(QStringLiteral("must be newer than the version 2026-12-13 08:00:00")));
    // With a newer stamp the generator names the fingerprint to record.
    const QString asked = build(application("2026-12-14 08:00:00", "2026-12-13 08:00:00", first), true);
    // The check raised its fault after the container was filled, so this is the fingerprint of the
    // CHAR(6) table.
    const QByteArray second = DefinitionSources::definitionFingerprint(sdf).toLatin1();
    EXPECT_NE(second, first);
    // The message ends with the complete entry, stamp and fingerprint, ready to be copied into the
    // application file.
    EXPECT_TRUE(asked.endsWith(QStringLiteral("record its fingerprint as \"DefinitionFingerprint\": \"2026-12-14 "
                                              "08:00:00 %1\"")
                                   .arg(QString::fromLatin1(second))))
        << asked.toStdString();
    // Recording exactly what the message asked for makes the same definition pass.
    EXPECT_EQ(build(application("2026-12-14 08:00:00", "2026-12-14 08:00:00", second), true), QString());
}

} // namespace
