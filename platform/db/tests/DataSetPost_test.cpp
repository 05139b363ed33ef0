// What a post writes: NULLs as NULLs and defaults only for fields never
// assigned; updates that never overwrite another program's change; details
// posted before their master moves.
#include "DbFixture.h"
#include "RowAsRead.h"
#include "TDataSet.h"
#include "UpdateConflicts.h"

#include <optional>

class DataSetPostTest : public DbSchemaTest {
protected:
    void SetUp() override
    {
        DbSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        other = std::make_unique<TConnection>(conn->connectionString());
        other->open();
    }
    void TearDown() override
    {
        other.reset();
        DbTest::TearDown();
    }
    // Another program on the same database.
    std::unique_ptr<TConnection> other;
};

TEST_P(DataSetPostTest, NullIsWrittenAndOnlyFieldsNeverAssignedTakeTheDefault)
{
    exec(QStringLiteral("create table Vychozi (Id integer not null primary key, P varchar(10) default 'nic', "
                        "N integer default 7)"));
    struct Case {
        const char *name;
        bool inNewRecordHook;
        std::function<void(TDataSet &)> fill;
        QVariant p, n;
    };
    const Case cases[] = {
        {"never assigned", false, [](TDataSet &) {}, QStringLiteral("nic"), 7},
        {"assigned NULL", false, [](TDataSet &d) { d.fieldByName("P").clear(); d.fieldByName("N").clear(); }, {}, {}},
        {"assigned values", false,
         [](TDataSet &d) { d.fieldByName("P").setAsString("x"); d.fieldByName("N").setAsInteger(0); },
         QStringLiteral("x"), 0},
        {"typed and cleared in a form", false,
         [](TDataSet &d) { d.fieldByName("N").setText("5"); d.fieldByName("N").setText(""); }, QStringLiteral("nic"), {}},
        {"assigned NULL by the new-record hook", true, [](TDataSet &d) { d.fieldByName("N").clear(); },
         QStringLiteral("nic"), {}},
    };
    auto ds = query(QStringLiteral("select * from Vychozi"));
    ds->open();
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ds->onNewRecord = c.inNewRecordHook ? c.fill : nullptr;
        ds->append();
        ds->fieldByName("Id").setAsInteger(++id);
        if (!c.inNewRecordHook)
            c.fill(*ds);
        ds->post();
        // The record shows what the database stored.
        EXPECT_EQ(ds->fieldByName("P").value(), c.p);
        EXPECT_EQ(ds->fieldByName("N").value().isNull(), c.n.isNull());
        EXPECT_EQ(scalar(QStringLiteral("select P from Vychozi where Id = %1").arg(id)).toString(), c.p.toString());
        const QVariant n = scalar(QStringLiteral("select N from Vychozi where Id = %1").arg(id));
        EXPECT_EQ(n.isNull(), c.n.isNull());
        EXPECT_EQ(n.toInt(), c.n.toInt());
    }
}

// What the database sets in a new row appears in the record: the defaults of
// fields never assigned and what a trigger writes, for each set of assigned
// fields.
TEST_P(DataSetPostTest, WhatTheDatabaseSetsInANewRowIsReadBack)
{
    exec(QStringLiteral("create table Znacka (Id integer not null primary key, Nazev varchar(20), Velky varchar(20), "
                        "Pocet integer default 3)"));
    conn->executeDirect(firebird() ? QStringLiteral("create trigger Znacka_Velky for Znacka before insert as begin "
                                                    "new.Velky = upper(new.Nazev); end")
                                   : QStringLiteral("create trigger Znacka_Velky after insert on Znacka begin "
                                                    "update Znacka set Velky = upper(new.Nazev) where Id = new.Id; end"));
    auto ds = query(QStringLiteral("select * from Znacka"));
    ds->open();
    for (int id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        ds->append();
        ds->fieldByName("Id").setAsInteger(id);
        ds->fieldByName("Nazev").setAsString(QStringLiteral("n%1").arg(id));
        if (id % 2 == 0)
            ds->fieldByName("Pocet").setAsInteger(id);
        ds->post();
        EXPECT_EQ(ds->fieldByName("Velky").asString(), QStringLiteral("N%1").arg(id));
        EXPECT_EQ(ds->fieldByName("Pocet").asInteger(), id % 2 == 0 ? id : 3);
    }
}

// Posts inside transactions, one after another, and outside any: each new
// row gets its number, the defaults of fields never assigned, the computed
// column and the values as the database stores them (a fixed-length text
// padded and a number rounded to its scale on Firebird); what a transaction
// rolls back is gone, and a row posted outside one is stored at once.
// (Firebird ties a prepared statement to its transaction.)
TEST_P(DataSetPostTest, PostsInTransactionsAndOutsideThemStoreEachRow)
{
    exec(QStringLiteral("create table Radek (Id %1, Txt varchar(10), Kod char(4), Pocet integer default 5, "
                        "Castka numeric(9,2), Dvakrat %2)")
             .arg(type("autokey"), firebird() ? QStringLiteral("computed by (Pocet * 2)")
                                              : QStringLiteral("integer generated always as (Pocet * 2)")));
    auto ds = query(QStringLiteral("select * from Radek"));
    ds->open();
    const auto post = [&](const QString &txt, std::optional<int> count) {
        ds->append();
        ds->fieldByName("Txt").setAsString(txt);
        ds->fieldByName("Kod").setAsString(QStringLiteral("ab"));
        ds->fieldByName("Castka").setAsFloat(1.234);
        if (count)
            ds->fieldByName("Pocet").setAsInteger(*count);
        ds->post();
        SCOPED_TRACE(txt.toStdString());
        EXPECT_FALSE(ds->fieldByName("Id").isNull());
        EXPECT_EQ(ds->fieldByName("Pocet").asInteger(), count.value_or(5));
        EXPECT_EQ(ds->fieldByName("Dvakrat").asInteger(), 2 * count.value_or(5));
        // As a new reading of the row shows it (Firebird pads a fixed-length
        // text and rounds a scaled number).
        const QString row = QStringLiteral(" from Radek where Id = %1").arg(ds->fieldByName("Id").asInteger());
        EXPECT_EQ(ds->fieldByName("Kod").asString(), scalar(QStringLiteral("select Kod") + row).toString());
        EXPECT_EQ(ds->fieldByName("Castka").asFloat(), scalar(QStringLiteral("select Castka") + row).toDouble());
        EXPECT_EQ(ds->fieldByName("Id").asInteger(), scalar(QStringLiteral("select max(Id) from Radek")).toInt());
    };
    const auto storedByOther = [&](const QString &txt) {
        TDataSet q(other.get());
        q.setSQL(QStringLiteral("select count(*) from Radek where Txt = :t"));
        q.parameters().paramByName("t").setValue(txt);
        q.open();
        return q.field(0)->asInteger();
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString kept = QStringLiteral("t%1").arg(round);
        conn->beginTransaction();
        for (int i = 0; i < 3; ++i)
            post(kept, i == 1 ? std::optional<int>(i) : std::nullopt);
        if (round == 1)
            conn->rollback();
        else
            conn->commit();
        EXPECT_EQ(storedByOther(kept), round == 1 ? 0 : 3);
        const QString alone = QStringLiteral("a%1").arg(round);
        post(alone, std::nullopt);
        EXPECT_EQ(storedByOther(alone), 1) << "stored at once";
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Radek")).toInt(), 9);
}

// A value read and written back matches itself whatever form it is stored in,
// and a change another program made meanwhile stops the post.
TEST_P(DataSetPostTest, UpdatesNeverOverwriteAnotherProgramsChange)
{
    exec(QStringLiteral("create table Hodnoty (Id integer not null primary key, Txt varchar(20), Cislo integer, "
                        "Realne %1, Castka numeric(15,2), Kdy %2, Den date, Cas time, Ano boolean)")
             .arg(type("float"), type("datetime")));
    exec(QStringLiteral("insert into Hodnoty (Id) values (1)"));
    struct Case {
        const char *column;
        QString stored; // as another program wrote it
        QString theirs; // what it changes it to meanwhile
        QVariant ours;
    };
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6, 7));
    std::vector<Case> cases = {
        {"Txt", "'it''s'", "'jiny'", QStringLiteral("nase")},
        {"Txt", "NULL", "'jiny'", QStringLiteral("nase")},
        {"Cislo", "42", "43", 44},
        {"Cislo", "NULL", "0", 44},
        {"Realne", "0.1", "0.2", 0.3},
        {"Realne", "0.3333333333333333", "0.3333333333333", 2.0},
        {"Realne", "1e300", "1.0000000001e300", 2.0},
        {"Castka", "12345.67", "12345.68", 1.5},
        {"Kdy", "'2024-03-31 02:30:00.123'", "'2024-03-31 02:30:00.124'", when},
        {"Den", "'2024-01-02'", "'2024-01-03'", QDate(2000, 1, 1)},
    };
    if (firebird()) {
        cases.push_back({"Kdy", "'2024-03-31 02:30:00.1234'", "'2024-03-31 02:30:00.1244'", when});
        cases.push_back({"Cas", "'08:00:00.5004'", "'08:00:00.501'", QTime(10, 0)});
        cases.push_back({"Cas", "'23:59:59.9995'", "'23:59:59.998'", QTime(10, 0)});
        cases.push_back({"Ano", "true", "false", false});
    } else {
        // Dates written with fewer digits or without the time; flags as -1.
        cases.push_back({"Kdy", "'2024-03-31 02:30:00'", "'2024-03-31 02:30:01'", when});
        cases.push_back({"Kdy", "'2024-03-31'", "'2024-03-31 00:00:00.001'", when});
        cases.push_back({"Cas", "'1899-12-30 08:00:00.500'", "'1899-12-30 08:00:00.501'", QTime(10, 0)});
        cases.push_back({"Ano", "-1", "0", false});
        cases.push_back({"Ano", "1", "0", false});
    }
    auto ds = query(QStringLiteral("select * from Hodnoty"));
    ds->open();
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(QLatin1String(c.column), c.stored).toStdString());
        TField &field = ds->fieldByName(QLatin1String(c.column));
        const QString set = QStringLiteral("update Hodnoty set %1 = %2 where Id = 1").arg(QLatin1String(c.column));
        exec(set.arg(c.stored));
        ds->refresh();
        ds->edit();
        field.setValue(c.ours);
        EXPECT_EQ(messageOf([&] { ds->post(); }), QStringLiteral("<no error>"));
        if (ds->isEditing())
            ds->cancel();
        auto check = query(QStringLiteral("select %1 from Hodnoty").arg(QLatin1String(c.column)));
        check->open();
        EXPECT_EQ(check->field(0)->value(), field.value());

        exec(set.arg(c.stored));
        ds->refresh();
        ds->edit();
        field.setValue(c.ours);
        other->execute(set.arg(c.theirs));
        EXPECT_EQ(messageOf([&] { ds->post(); }), rowNotLocatedMessage());
        EXPECT_EQ(ds->state(), TDataSetState::Edit);
        ds->cancel();
        check->refresh();
        EXPECT_NE(check->field(0)->value(), field.value()) << "their change was overwritten";
    }
}

// A change another program made meanwhile to any column the record read,
// long texts and blobs included, stops the post whichever column this one
// changes, and that change stands; read again, the record posts.
TEST_P(DataSetPostTest, AChangeOfAnyColumnReadStopsThePost)
{
    const QString longNote = QString(20000, u'ř');
    const QString otherLongNote = QString(19999, u'ř') + u'x';
    const QByteArray photo(70000, '\xff');
    struct Case {
        const char *name;
        const char *theirColumn;
        QVariant theirs;
        const char *ourColumn;
        QVariant ours;
    };
    const Case cases[] = {
        {"salary there, name here", "Plat", 999.0, "Jmeno", QStringLiteral("Nováková")},
        {"note there, note here", "Poznamka", QStringLiteral("jejich"), "Poznamka", QStringLiteral("naše")},
        {"note there, name here", "Poznamka", QStringLiteral("jejich"), "Jmeno", QStringLiteral("Nováková")},
        {"last letter of a long note there", "Poznamka", otherLongNote, "Plat", 1.0},
        {"note emptied there", "Poznamka", QVariant(), "Jmeno", QStringLiteral("Nováková")},
        {"photo there, photo here", "Foto", QByteArray("jejich"), "Foto", QByteArray("nase")},
        {"last byte of a photo there", "Foto", QByteArray(69999, '\xff') + '\xfe', "Jmeno", QStringLiteral("Nováková")},
        {"flag there, salary here", "Aktivni", true, "Plat", 1.0},
    };
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conn->execute(QStringLiteral("update Osoba set Jmeno = 'Novák', Plat = 100.5, Aktivni = null, Poznamka = :p, "
                                     "Foto = :f where Kod = 1"),
                      {longNote, photo});
        ds->refresh();
        ASSERT_TRUE(ds->locate("Kod", 1));
        ds->edit();
        ds->fieldByName(QLatin1String(c.ourColumn)).setValue(c.ours);
        const QString theirs = QStringLiteral("update Osoba set %1 = :v where Kod = 1").arg(QLatin1String(c.theirColumn));
        other->execute(theirs, {c.theirs});
        EXPECT_EQ(messageOf([&] { ds->post(); }), rowNotLocatedMessage());
        EXPECT_EQ(ds->state(), TDataSetState::Edit);
        ds->cancel();
        auto stored = query(QStringLiteral("select * from Osoba where Kod = 1"));
        stored->open();
        EXPECT_EQ(stored->fieldByName(QLatin1String(c.theirColumn)).value(), c.theirs) << "their change was overwritten";
        EXPECT_EQ(stored->fieldByName("Jmeno").asString(), QStringLiteral("Novák"));

        // Read again, the same change is saved.
        ds->refresh();
        ASSERT_TRUE(ds->locate("Kod", 1));
        ds->edit();
        ds->fieldByName(QLatin1String(c.ourColumn)).setValue(c.ours);
        EXPECT_EQ(messageOf([&] { ds->post(); }), QStringLiteral("<no error>"));
    }

    // A row deleted meanwhile can be neither updated nor deleted.
    ds->refresh();
    ASSERT_TRUE(ds->locate("Kod", 2));
    other->execute(QStringLiteral("delete from Osoba where Kod = 2"));
    ds->edit();
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("X"));
    EXPECT_EQ(messageOf([&] { ds->post(); }), rowNotLocatedMessage());
    ds->cancel();
    EXPECT_EQ(messageOf([&] { ds->deleteRecord(); }), rowNotLocatedMessage());
    EXPECT_EQ(scalar("select count(*) from Osoba where Kod = 2").toInt(), 0) << "not written again";
}

// A row another program wrote with a time in another form than this program
// writes (without milliseconds, a date alone; on Firebird with ten-thousandths
// of a second) is found by that time in its key: it is saved, read back and
// deleted.
TEST_P(DataSetPostTest, ARowWithATimeWrittenInAnotherFormIsSavedAndDeleted)
{
    exec(QStringLiteral("create table Smena (Kdy %1 not null primary key, Txt varchar(10), Konec %1)")
             .arg(type("datetime")));
    const QStringList written = firebird()
        ? QStringList{QStringLiteral("'2024-03-01 08:00:00'"), QStringLiteral("'2024-03-02 08:00:00.0004'"),
                      QStringLiteral("'2024-03-03'")}
        : QStringList{QStringLiteral("'2024-03-01 08:00:00'"), QStringLiteral("'2024-03-02 08:00'"),
                      QStringLiteral("'2024-03-03'"), QStringLiteral("'2024-03-04T08:00:00.5'")};
    for (const QString &at : written)
        other->execute(QStringLiteral("insert into Smena (Kdy, Txt, Konec) values (%1, 'cizi', %1)").arg(at));
    auto ds = query(QStringLiteral("select * from Smena order by Kdy"));
    ds->open();
    for (ds->first(); !ds->eof(); ds->next()) {
        SCOPED_TRACE(ds->fieldByName("Kdy").asString().toStdString());
        ds->edit();
        ds->fieldByName("Txt").setAsString(QStringLiteral("nase"));
        EXPECT_EQ(messageOf([&] { ds->post(); }), QStringLiteral("<no error>"));
    }
    EXPECT_EQ(scalar("select count(*) from Smena where Txt = 'nase'").toInt(), written.size());
    ds->first();
    while (!ds->isEmpty())
        EXPECT_EQ(messageOf([&] { ds->deleteRecord(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(scalar("select count(*) from Smena").toInt(), 0);
}

// On Firebird a transaction reads the rows as they were when it began: a
// change another program committed later is an update conflict, not
// overwritten, and the unit of work run again then sees it and is refused.
TEST_P(DataSetPostTest, AChangeCommittedAfterTheTransactionBeganIsNeverOverwritten)
{
    if (!firebird())
        GTEST_SKIP() << "a SQLite transaction keeps every other writer out";
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    int attempts = 0;
    const QString message = messageOf([&] {
        inTransaction(*conn, [&] {
            // The transaction reads (its snapshot begins), then the other program commits.
            scalar("select count(*) from Osoba");
            if (++attempts == 1)
                other->execute(QStringLiteral("update Osoba set Poznamka = 'jejich' where Kod = 1"));
            ds->edit();
            ds->fieldByName("Jmeno").setAsString(QStringLiteral("Nováková"));
            try {
                ds->post();
            } catch (...) {
                ds->cancel();
                throw;
            }
        });
    });
    EXPECT_EQ(message, rowNotLocatedMessage());
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(scalar("select Poznamka from Osoba where Kod = 1").toString(), QStringLiteral("jejich"));
    EXPECT_EQ(scalar("select Jmeno from Osoba where Kod = 1").toString(), QStringLiteral("Novák"));
}

// A row a form read and stores later, through a data set opened anew, is
// stored while it still is as read; afterwards the row as read is the row as
// stored. A change of any column of it or its deletion meanwhile refuses the
// store, and the row is not made again.
TEST_P(DataSetPostTest, ARowReadEarlierIsStoredOnlyWhileItIsStillAsRead)
{
    const auto read = [&](int kod) {
        auto ds = query(QStringLiteral("select * from Osoba where Kod = :k"));
        ds->parameters()[0].setValue(kod);
        ds->open();
        return TRowAsRead(*ds);
    };
    TRowAsRead novak = read(1);
    novak.update(*conn, {{QStringLiteral("Poznamka"), QStringLiteral("první")}});
    novak.update(*conn, {{QStringLiteral("Poznamka"), QStringLiteral("druhá")}});
    EXPECT_EQ(scalar("select Poznamka from Osoba where Kod = 1").toString(), QStringLiteral("druhá"));
    other->execute(QStringLiteral("update Osoba set Foto = ? where Kod = 1"), {QByteArray("jejich")});
    EXPECT_EQ(messageOf([&] { novak.update(*conn, {{QStringLiteral("Poznamka"), QStringLiteral("třetí")}}); }),
              rowNotLocatedMessage());
    EXPECT_EQ(scalar("select Poznamka from Osoba where Kod = 1").toString(), QStringLiteral("druhá"));

    TRowAsRead svoboda = read(2);
    other->execute(QStringLiteral("delete from Osoba where Kod = 2"));
    EXPECT_EQ(messageOf([&] { svoboda.update(*conn, {{QStringLiteral("Jmeno"), QStringLiteral("Svobodová")}}); }),
              rowNotLocatedMessage());
    EXPECT_EQ(scalar("select count(*) from Osoba where Kod = 2").toInt(), 0) << "not made again";
}

TEST_P(DataSetPostTest, ADetailEditIsPostedBeforeItsMasterMoves)
{
    auto master = query(QStringLiteral("select Kod, Cislo from Karta order by Kod"));
    auto detail = query(QStringLiteral("select Kod, Jmeno from Osoba where KartaKod = :Kod"));
    detail->setMasterDataSet(master.get());
    struct Move {
        const char *name;
        std::function<void(TDataSet &)> run;
    };
    const Move moves[] = {
        {"next", [](TDataSet &m) { m.next(); }},
        {"locate", [](TDataSet &m) { m.locate("Kod", 2); }},
        {"record number", [](TDataSet &m) { m.setRecNo(2); }},
        {"append", [](TDataSet &m) { m.append(); }},
        {"refresh", [](TDataSet &m) { m.refresh(); }},
        {"filter", [](TDataSet &m) { m.setFilter("Kod = 2"); m.setFiltered(true); }},
        {"close", [](TDataSet &m) { m.close(); }},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(move.name);
        master->setFiltered(false);
        master->close();
        master->open();
        detail->close();
        detail->open();
        ASSERT_EQ(detail->fieldByName("Kod").asInteger(), 1);
        detail->edit();
        detail->fieldByName("Jmeno").setAsString(QLatin1String(move.name));
        move.run(*master);
        EXPECT_FALSE(detail->isEditing());
        EXPECT_EQ(scalar("select Jmeno from Osoba where Kod = 1").toString(), QLatin1String(move.name));
        if (master->isEditing())
            master->cancel();
    }

    // A detail that cannot be posted keeps the master where it is, with the detail's error.
    master->setFiltered(false);
    master->close();
    master->open();
    detail->close();
    detail->open();
    detail->beforePost = [](TDataSet &) { throw EDatabaseError(QStringLiteral("odmítnuto")); };
    detail->edit();
    detail->fieldByName("Jmeno").setAsString(QStringLiteral("neuloženo"));
    EXPECT_EQ(messageOf([&] { master->next(); }), QStringLiteral("odmítnuto"));
    EXPECT_EQ(messageOf([&] { master->append(); }), QStringLiteral("odmítnuto"));
    EXPECT_EQ(master->state(), TDataSetState::Browse);
    EXPECT_EQ(master->fieldByName("Kod").asInteger(), 1);
    EXPECT_EQ(detail->state(), TDataSetState::Edit);
    EXPECT_EQ(detail->fieldByName("Jmeno").asString(), QStringLiteral("neuloženo"));
    // Cancelled, it no longer holds the master.
    detail->cancel();
    master->next();
    EXPECT_EQ(detail->fieldByName("Jmeno").asString(), QStringLiteral("Svoboda"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DataSetPostTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);
