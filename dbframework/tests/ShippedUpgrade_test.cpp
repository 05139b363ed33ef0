// The database of the shipped definition, made new and then upgraded by a
// second definition that adds a required column with a default, changes
// types, adds and drops an index and a foreign key: every row survives. A
// database made before persons kept the keys of their names gets them.

#include "CzechOrderKey.h"
#include "QtPrinters.h"
#include "RestructuringFixture.h"

#include <QDir>

namespace {

// Takes the program's own definition files through creation and upgrade and checks the resulting
// tables as lists of joined text rows. Both tests load the shipped definition, restructure an
// empty database to a first definition, insert rows with plain SQL, and restructure again to a
// definition with a higher stamp. What must survive is read after the last change to the rows and
// before the upgrade, or computed from the inserted values. programFile supplies the paths, from a
// build directory fixed at compile time.
QString programFile(const char *name)
{
    return QStringLiteral(KVORIX_BUILD_PROGRAM_DIR) + u'/' + QLatin1String(name);
}

// Adds nothing to the base fixture; the name of its own lets these tests be instantiated as a
// separate suite.
class ShippedUpgrade : public RestructuringTest {};

TEST_P(ShippedUpgrade, CreatedThenUpgradedKeepingEveryRow)
{
    TGConfigurationContainer shipped;
    shipped.loadFromFile(programFile("kvorix.sdf"));
    // The stamp is read once here because the later definition and the final check are both
    // expressed relative to it.
    const TDateTime stamp = shipped.currentGetDateTime(QStringLiteral("VersionTimeStamp"));

    // A new database from the shipped files.
    TestDefinition v1(shipped);
    auto s = structure(path(QStringLiteral("v1.sdf")), programFile("kvorix.rdf"));
    TRestructuringResult created = restructure(v1, QStringLiteral("v1.sdf"), 1, false, s.get());
    EXPECT_FALSE(created.hasErrors()) << created.refusedRecords.join(u'\n').toStdString();
    const TGConfigurationContainer *tables = shipped.currentFindElement(QStringLiteral("DatabaseStructure"));
    // The top level elements of DatabaseStructure are the tables, so the loop covers a table added
    // to the shipped file later without a change here.
    for (int i = 0; i < tables->currentGetCountOfElements(); ++i)
        EXPECT_TRUE(tableExists(tables->currentGetNameOfElement(i))) << tables->currentGetNameOfElement(i).toStdString();
    // The extra parentheses around the list are needed: the preprocessor would otherwise split the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(rows(QStringLiteral("S_AnoNe"), QStringLiteral("Kod")), (QStringList{"0|Ne", "1|Ano"}));
    s->setDefinitionFiles(path(QStringLiteral("v1.sdf")), programFile("kvorix.rdf"));
    s->restoreReportsAndScripts(conn.get(), QStringLiteral("TESTER"), true);
    // Taken after the first restore, so the second one must neither add a script or report again
    // nor lose one.
    const QStringList reports = rows(QStringLiteral("SYS_SCR"), QStringLiteral("ScriptName"))
                                + rows(QStringLiteral("SYS_RPT"), QStringLiteral("ReportName"));
    s->restoreReportsAndScripts(conn.get(), QStringLiteral("TESTER"), true);
    EXPECT_EQ(rows(QStringLiteral("SYS_SCR"), QStringLiteral("ScriptName"))
                  + rows(QStringLiteral("SYS_RPT"), QStringLiteral("ReportName")),
              reports);

    // Rows of persons and their employments, some columns left empty; a user
    // changed a default row.
    conn->beginTransaction();
    // The remainders mix filled and empty columns across the 50 rows. For i = 4 the title is NULL,
    // the employment starts on 1 May 2020 and ends on 31 December 2024, and PoradoveCisloPP is
    // NULL; for i = 3 the title is Ing., the end date is NULL and PoradoveCisloPP is 3.
    for (int i = 0; i < 50; ++i) {
        // The numbers all have nine digits, so ordering the rows by RC gives the same sequence
        // whether they compare as text or as numbers.
        const QString rc = QStringLiteral("%1").arg(700101000 + i);
        conn->execute(QStringLiteral("insert into Osoba (RC, Titul, Jmeno, Prijmeni) values (?, ?, ?, ?)"),
                      {rc, i % 3 ? QVariant() : QVariant(QStringLiteral("Ing.")), QStringLiteral("Jméno %1").arg(i),
                       QStringLiteral("Příjmení %1").arg(i % 7)});
        conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu, DatumUkonceni, "
                                     "TypPracovnihoPomeru, PoradoveCisloPP) values (?, ?, ?, ?, ?, ?)"),
                      {rc, QStringLiteral("OC%1").arg(i), QDateTime(QDate(2020, 1 + i % 12, 1), QTime(7, 30)),
                       i % 2 ? QVariant() : QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0))),
                       QStringLiteral("HPP"), i % 4 ? QVariant(i) : QVariant()});
    }
    conn->commit();
    conn->execute(QStringLiteral("update S_AnoNe set Popis = 'NE!' where Kod = 0"));
    // The columns are named so that the same query gives comparable text after the upgrade, when
    // Osoba also has Aktivni.
    const QStringList persons = rows(QStringLiteral("Osoba"), QStringLiteral("RC"), {"RC", "Titul", "Jmeno", "Prijmeni"});
    const QStringList employments = rows(QStringLiteral("PracovniPomer"), QStringLiteral("RC"));

    // The second definition.
    TestDefinition v2(shipped);
    v2.setStamp(stamp + 1);
    // The existing persons have no value for this required column, so the default 1 has to fill
    // it. It must also be a Kod present in S_AnoNe, because the foreign key added next refers to
    // it.
    v2.field(QStringLiteral("Osoba"), QStringLiteral("Aktivni"), QStringLiteral("SMALLINT"), QStringLiteral("R"),
             QStringLiteral("1"));
    v2.foreignKey(QStringLiteral("Osoba"), QStringLiteral("JeAktivni"), QStringLiteral("S_AnoNe"), QStringLiteral("Kod"),
                  QStringLiteral("Aktivni"), 1, 1);
    // Both retyped columns hold values as well as NULLs, so the conversion is checked for each: a
    // NULL must not turn into an empty text or a zero.
    v2.setFieldType(QStringLiteral("Osoba"), QStringLiteral("Titul"), QStringLiteral("CHAR(40)"));
    v2.setFieldType(QStringLiteral("PracovniPomer"), QStringLiteral("PoradoveCisloPP"), QStringLiteral("INTEGER"));
    v2.removeIndex(QStringLiteral("Osoba"), QStringLiteral("Prijmeni"));
    v2.index(QStringLiteral("Osoba"), QStringLiteral("Jmeno"), QStringLiteral("Jmeno, Prijmeni"), false, true);
    v2.removeForeignKey(QStringLiteral("PrirazeniKarty"), QStringLiteral("PatriKarte"));
    // Only row 2 is new. The definition still carries the shipped text for row 0, which the user
    // has changed in the meantime.
    v2.record(QStringLiteral("S_AnoNe"), {{"Kod", "2"}, {"Popis", "Možná"}});
    const TRestructuringResult upgraded = restructure(v2, QStringLiteral("v2.sdf"), 2, true);
    EXPECT_FALSE(upgraded.hasErrors()) << upgraded.refusedRecords.join(u'\n').toStdString();
    EXPECT_TRUE(upgraded.changedTables.contains(QStringLiteral("Osoba")));
    EXPECT_TRUE(upgraded.changedTables.contains(QStringLiteral("PracovniPomer")));

    EXPECT_EQ(rows(QStringLiteral("Osoba"), QStringLiteral("RC"), {"RC", "Titul", "Jmeno", "Prijmeni"}), persons);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba where Aktivni = 1")).toInt(), 50);
    EXPECT_EQ(rows(QStringLiteral("PracovniPomer"), QStringLiteral("RC")), employments);
    EXPECT_FALSE(indexExists(QStringLiteral("I200_Prijmeni")));
    EXPECT_TRUE(indexExists(QStringLiteral("I200_Jmeno")));
    EXPECT_TRUE(foreignKeyExists(QStringLiteral("Osoba"), QStringLiteral("S_AnoNe")));
    EXPECT_FALSE(foreignKeyExists(QStringLiteral("PrirazeniKarty"), QStringLiteral("Karta")));
    // PrirazeniKarty had two foreign keys and only one was removed from the definition, so this
    // one must outlast any rebuilding of the table.
    EXPECT_TRUE(foreignKeyExists(QStringLiteral("PrirazeniKarty"), QStringLiteral("PracovniPomer")));
    // The new default row arrived; the one the user changed stays his.
    EXPECT_EQ(rows(QStringLiteral("S_AnoNe"), QStringLiteral("Kod")), (QStringList{"0|NE!", "1|Ano", "2|Možná"}));
    EXPECT_TRUE(flag().isEmpty());
    // The object was set up for the first definition; loading again makes the stamp compared below
    // come from the upgraded database.
    s->loadFromDatabase();
    EXPECT_DOUBLE_EQ(s->databaseVersionTimeStamp(), stamp + 1);
}

// A firm's database made before persons kept the Czech keys of their names:
// the upgrade that brings the key columns fills them for every person on
// Firebird, where the lists order by them, and the database keeps them after.
TEST_P(ShippedUpgrade, PersonsGetTheKeysOfTheirNamesAtTheUpgradeThatBringsThem)
{
    TGConfigurationContainer shipped;
    shipped.loadFromFile(programFile("kvorix.sdf"));
    const TDateTime stamp = shipped.currentGetDateTime(QStringLiteral("VersionTimeStamp"));
    TestDefinition before(shipped);
    // A lower stamp makes this the older definition, so the unchanged shipped one counts as its
    // upgrade.
    before.setStamp(stamp - 1);
    // The index goes together with both key columns, so the older definition knows nothing of the
    // keys.
    before.removeIndex(QStringLiteral("Osoba"), QStringLiteral("KlicRazeni"));
    before.removeField(QStringLiteral("Osoba"), QStringLiteral("PrijmeniKlic"));
    before.removeField(QStringLiteral("Osoba"), QStringLiteral("JmenoKlic"));
    restructure(before, QStringLiteral("before.sdf"), 1, false);
    // Names whose Czech order differs from the order of character codes: letters with diacritics,
    // and Ch, which Czech sorts after H.
    const QStringList surnames{"Šťastný", "Chalupa", "Hájek", "Dvořáková", "Straße"};
    // The key columns do not exist yet, so any key found later was made by the upgrade. RC rises
    // with i, which keeps the rows in the order of surnames.
    for (int i = 0; i < surnames.size(); ++i)
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (?, ?, ?)"),
                      {QString::number(800101000 + i), QStringLiteral("Řehoř"), surnames[i]});

    TestDefinition now(shipped);
    const TRestructuringResult upgraded = restructure(now, QStringLiteral("now.sdf"), 2, true);
    EXPECT_FALSE(upgraded.hasErrors());
    EXPECT_TRUE(upgraded.changedTables.contains(QStringLiteral("Osoba")));
    const auto keys = [&] {
        return rows(QStringLiteral("Osoba"), QStringLiteral("RC"), {"Prijmeni", "PrijmeniKlic", "JmenoKlic"});
    };
    // Rebuilds the rows as the query joins them. On Firebird each name is followed by its computed
    // keys; on SQLite both keys stay empty, so the first row reads Šťastný|NULL|NULL.
    const auto expected = [&](const QString &firstName) {
        QStringList kept;
        for (const QString &surname : surnames)
            kept << (firebird() ? QStringList{surname, czechOrderKey(surname), czechOrderKey(firstName)}.join(u'|')
                                : surname + QStringLiteral("|NULL|NULL"));
        return kept;
    };
    EXPECT_EQ(keys(), expected(QStringLiteral("Řehoř")));
    // The statement names no key column, so on Firebird the database itself has to renew
    // JmenoKlic, while PrijmeniKlic must keep its value.
    conn->execute(QStringLiteral("update Osoba set Jmeno = 'Chrudoš'"));
    EXPECT_EQ(keys(), expected(QStringLiteral("Chrudoš")));
}

INSTANTIATE_TEST_SUITE_P(Db, ShippedUpgrade, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
