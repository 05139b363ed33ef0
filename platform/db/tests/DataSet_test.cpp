/*
 * Drives data sets and a command through browsing, editing, filtering, lookups and parameters
 * against a live database, and checks the outcome from two sides. The parameterized tests take
 * their connection from the fixture and open a statement through query(). They change rows through
 * the data set's fields, then ask the database itself with scalar() or a second data set, because
 * the first one would just show its own buffer. The expected keys, names and counts rest on the
 * rows the fixture puts into the tables, so a change to those rows shifts many numbers here. The
 * closing test makes its own in-memory connections and looks at how connections and data sets let
 * go of each other.
 */
#include "DbFixture.h"
#include "TCommand.h"
#include "TDataSet.h"

#include <QSqlQuery>

// Adds nothing to the fixture; a class of its own gives the suite a name, so that it can be
// instantiated for both backends while the Firebird suite further down uses the same base for one.
class DataSetTest : public DbSchemaTest {};

TEST_P(DataSetTest, BrowsesRowsWithFieldMetadata)
{
    // The left join keeps people without a card in the result, and the order by fixes both the
    // first row and the list of names compared below; SQL promises no order without it.
    auto ds = query(QStringLiteral("select o.Kod, o.Jmeno, o.Narozen, o.Plat, k.Cislo as CisloKarty, o.Poznamka, o.Foto "
                                   "from Osoba o left join Karta k on k.Kod = o.KartaKod order by o.Kod"));
    ds->open();
    EXPECT_EQ(ds->state(), TDataSetState::Browse);
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_TRUE(ds->bof());
    // The column is selected as Jmeno but asked for as jmeno: field names are found whatever their
    // case, which matters because Firebird folds unquoted names to upper case.
    EXPECT_EQ(ds->fieldByName("jmeno").asString(), QStringLiteral("Novák"));

    TField &kod = ds->fieldByName("Kod");
    EXPECT_TRUE(kod.isKeyField());
    EXPECT_TRUE(isIntegerType(kod.dataType()));
    // Firebird reports unquoted names in upper case and SQLite as they were written, so origins
    // are compared in upper case to hold on both.
    EXPECT_EQ(kod.baseTableName().toUpper(), QStringLiteral("OSOBA"));
    EXPECT_TRUE(ds->fieldByName("Jmeno").required());
    EXPECT_FALSE(ds->fieldByName("Narozen").required());
    EXPECT_EQ(ds->fieldByName("Jmeno").size(), 40);
    EXPECT_TRUE(isDateTimeType(ds->fieldByName("Narozen").dataType()));
    EXPECT_EQ(ds->fieldByName("Plat").dataType(), TFieldType::Float);
    EXPECT_EQ(ds->fieldByName("Poznamka").dataType(), TFieldType::WideMemo);
    EXPECT_EQ(ds->fieldByName("Foto").dataType(), TFieldType::Blob);
    // The column of a joined table under an alias keeps its real origin.
    TField &cislo = ds->fieldByName("CisloKarty");
    EXPECT_EQ(cislo.baseTableName().toUpper(), QStringLiteral("KARTA"));
    EXPECT_EQ(cislo.baseColumnName().toUpper(), QStringLiteral("CISLO"));
    // No update table was set: the data set works it out from the statement, and the joined Karta
    // column must not mislead it.
    EXPECT_EQ(ds->updateTableName().toUpper(), QStringLiteral("OSOBA"));

    QStringList names;
    for (ds->first(); !ds->eof(); ds->next())
        names << ds->fieldByName("Jmeno").asString();
    EXPECT_EQ(names, (QStringList{"Novák", "Svoboda", "Dvořák"}));
    // The loop ends when next() finds no further row, yet the record stays on the last one: recNo
    // is 3, not 4, and prior() therefore leads to 2.
    EXPECT_EQ(ds->recNo(), 3);
    ds->prior();
    EXPECT_EQ(ds->recNo(), 2);
    // An unknown name throws instead of giving back something empty, which is why the tests use
    // the returned reference without checking it.
    EXPECT_THROW(ds->fieldByName("Nic"), EDatabaseError);
    ds->close();
    EXPECT_FALSE(ds->active());
}

TEST_P(DataSetTest, EditPostCancelAndOldValues)
{
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    ds->edit();
    ds->fieldByName("Jmeno").setValue(QStringLiteral("Nováková"));
    // The value as read stays available beside the changed one while the record is being edited.
    EXPECT_EQ(ds->fieldByName("Jmeno").oldValue().toString(), QStringLiteral("Novák"));
    EXPECT_TRUE(ds->modified());
    ds->post();
    EXPECT_EQ(ds->state(), TDataSetState::Browse);
    EXPECT_EQ(scalar("select Jmeno from Osoba where Kod = 1").toString(), QStringLiteral("Nováková"));

    ds->next();
    ds->edit();
    ds->fieldByName("Jmeno").setValue(QStringLiteral("X"));
    ds->cancel();
    // Checked twice after the cancel: the buffer is back to the old name, and the database did not
    // see the X.
    EXPECT_EQ(ds->fieldByName("Jmeno").asString(), QStringLiteral("Svoboda"));
    EXPECT_EQ(scalar("select Jmeno from Osoba where Kod = 2").toString(), QStringLiteral("Svoboda"));

    // Moving away from a changed record posts it.
    ds->edit();
    ds->fieldByName("Plat").setAsFloat(250.25);
    // No post() here: the move itself has to write the 250.25, which the next line reads from the
    // database.
    ds->next();
    EXPECT_DOUBLE_EQ(scalar("select Plat from Osoba where Kod = 2").toDouble(), 250.25);

    // Booleans go in and come back as booleans.
    ds->edit();
    ds->fieldByName("Aktivni").setAsBoolean(true);
    ds->post();
    EXPECT_EQ(ds->fieldByName("Aktivni").dataType(), TFieldType::Boolean);
    auto again = query(QStringLiteral("select Aktivni from Osoba where Kod = 3"));
    again->open();
    EXPECT_TRUE(again->fieldByName("Aktivni").asBoolean());
    // The literal true in SQL has to match what the data set stored, so a boolean written in some
    // other form would give a count of 0 here.
    EXPECT_EQ(scalar("select count(*) from Osoba where Aktivni = true").toInt(), 1);

    // A null goes to the database as null.
    ds->edit();
    ds->fieldByName("KartaKod").clear();
    ds->post();
    EXPECT_TRUE(scalar("select KartaKod from Osoba where Kod = 3").isNull());
}

TEST_P(DataSetTest, InsertAppendDeleteAndGeneratedKeys)
{
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    ds->append();
    EXPECT_EQ(ds->state(), TDataSetState::Insert);
    // The new row counts as soon as it is appended, before it is posted: 3 rows and the pending
    // one make 4.
    EXPECT_EQ(ds->recordCount(), 4);
    ds->fieldByName("Kod").setAsInteger(10);
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("Černý"));
    ds->post();
    EXPECT_EQ(scalar("select count(*) from Osoba").toInt(), 4);
    EXPECT_EQ(ds->fieldByName("Kod").asInteger(), 10);

    // Without the required name the post fails and the record stays in insert state.
    ds->insert();
    ds->fieldByName("Kod").setAsInteger(11);
    EXPECT_THROW(ds->post(), EDatabaseError);
    EXPECT_EQ(ds->state(), TDataSetState::Insert);
    ds->cancel();
    // The cancel drops the pending row, so the count falls back from 5 to the 4 that were there
    // before the insert.
    EXPECT_EQ(ds->recordCount(), 4);

    ASSERT_TRUE(ds->locate("Kod", 2));
    ds->deleteRecord();
    EXPECT_EQ(ds->recordCount(), 3);
    // With 2 gone from 1, 2, 3, 10, the record that followed it becomes the current one, so the
    // data set stands on 3.
    EXPECT_EQ(ds->fieldByName("Kod").asInteger(), 3);
    EXPECT_EQ(scalar("select count(*) from Osoba where Kod = 2").toInt(), 0);

    // The database numbers the key and fills defaults; the record shows both.
    auto ev = query(QStringLiteral("select * from Udalost"));
    ev->open();
    ev->append();
    // Id and Popis are left unset on purpose: the insert must leave them to the database, and the
    // post must then bring the values it chose back into the record.
    ev->fieldByName("Kdy").setValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    ev->post();
    EXPECT_GT(ev->fieldByName("Id").asInteger(), 0);
    EXPECT_EQ(ev->fieldByName("Popis").asString(), QStringLiteral("nic"));
    ev->append();
    // Posted with no field set at all: a new record still makes a row, even though nothing in it
    // was modified.
    ev->post();
    // The highest Id belongs to the row inserted last, so equality shows that the record got its
    // own key and not that of the row before it.
    EXPECT_EQ(ev->fieldByName("Id").asInteger(), scalar("select max(Id) from Udalost").toInt());
    EXPECT_EQ(scalar("select count(*) from Udalost").toInt(), 2);
}

TEST_P(DataSetTest, HooksRunInOrderAndAbortStops)
{
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    QStringList log;
    // Makes a hook that writes its own name to the log, so that the log afterwards holds the order
    // of the calls. The log is captured by reference and shared by the hooks; the name is copied
    // as a pointer to a string literal.
    auto hook = [&log](const char *name) { return [&log, name](TDataSet &) { log << QLatin1String(name); }; };
    ds->beforeOpen = hook("beforeOpen");
    ds->afterOpen = hook("afterOpen");
    ds->beforeInsert = hook("beforeInsert");
    // Runs when the new record can already be written, so it is the place for default values; the
    // name set here is what lets the later post satisfy the required column.
    ds->onNewRecord = [&log](TDataSet &d) {
        log << "onNewRecord";
        d.fieldByName("Jmeno").setAsString(QStringLiteral("Nový"));
    };
    ds->afterInsert = hook("afterInsert");
    ds->beforeEdit = hook("beforeEdit");
    ds->afterEdit = hook("afterEdit");
    ds->beforePost = hook("beforePost");
    ds->afterPost = hook("afterPost");
    ds->beforeCancel = hook("beforeCancel");
    ds->afterCancel = hook("afterCancel");
    ds->beforeDelete = hook("beforeDelete");
    ds->afterDelete = hook("afterDelete");
    ds->beforeScroll = hook("beforeScroll");
    ds->afterScroll = hook("afterScroll");
    ds->beforeClose = hook("beforeClose");
    ds->afterClose = hook("afterClose");

    ds->open();
    // Opening arrives at a record without leaving one, so there is an afterScroll but no
    // beforeScroll.
    EXPECT_EQ(log, (QStringList{"beforeOpen", "afterOpen", "afterScroll"}));
    log.clear();
    ds->append();
    EXPECT_EQ(ds->fieldByName("Jmeno").asString(), QStringLiteral("Nový"));
    ds->fieldByName("Kod").setAsInteger(20);
    ds->post();
    // The insert hooks enclose the move to the new record: beforeInsert and beforeScroll come
    // while the old record is current, onNewRecord fills the new one, and afterInsert and
    // afterScroll follow. The post adds just its own pair, with no scroll.
    EXPECT_EQ(log, (QStringList{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll",
                                "beforePost", "afterPost"}));
    log.clear();
    ds->first();
    ds->edit();
    ds->cancel();
    ds->deleteRecord();
    ds->close();
    // The first pair comes from first(), then edit and cancel each add theirs. A delete also moves
    // to another record, so its hooks and the scroll hooks interleave: beforeDelete, beforeScroll,
    // afterDelete, afterScroll. Closing causes no scroll.
    EXPECT_EQ(log, (QStringList{"beforeScroll", "afterScroll", "beforeEdit", "afterEdit", "beforeCancel",
                                "afterCancel", "beforeDelete", "beforeScroll", "afterDelete", "afterScroll",
                                "beforeClose", "afterClose"}));

    // A hook that aborts leaves the record in edit state and the database untouched.
    ds->beforePost = [](TDataSet &) { throw EAbort(QString()); };
    ds->open();
    ds->edit();
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("Z"));
    // The abort travels through post() to the caller as EAbort, so code that calls post() must
    // expect it beside EDatabaseError.
    EXPECT_THROW(ds->post(), EAbort);
    EXPECT_EQ(ds->state(), TDataSetState::Edit);
    EXPECT_EQ(scalar("select count(*) from Osoba where Jmeno = 'Z'").toInt(), 0);
}

TEST_P(DataSetTest, PostErrorHookDecides)
{
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    int calls = 0;
    // The action is passed by reference and tells post() what to do once the hook returns. The
    // hook may change the record first, and a retry then sends the changed values.
    ds->onPostError = [&](TDataSet &d, const TGException &, TDataAction &action) {
        ++calls;
        // First attempt: repair the key and retry; then give up silently.
        if (calls == 1) {
            d.fieldByName("Kod").setAsInteger(40);
            action = TDataAction::Retry;
        }
    };
    ds->append();
    ds->fieldByName("Kod").setAsInteger(1); // duplicate key
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("Dup"));
    ds->post();
    // The first attempt fails on key 1 and the hook changes it to 40; the retry succeeds, so the
    // hook is not called a second time and post() returns normally.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scalar("select Jmeno from Osoba where Kod = 40").toString(), QStringLiteral("Dup"));

    // An abort decided in the hook reaches the caller as EAbort instead of the database's own
    // error, and the record stays pending.
    ds->onPostError = [](TDataSet &, const TGException &, TDataAction &action) { action = TDataAction::Abort; };
    ds->append();
    ds->fieldByName("Kod").setAsInteger(1);
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("Dup"));
    EXPECT_THROW(ds->post(), EAbort);
    EXPECT_EQ(ds->state(), TDataSetState::Insert);
    // The refused record has to be dropped before moving on: leaving a changed record posts it, so
    // the locate below would send the duplicate key again.
    ds->cancel();

    // A row changed behind the data set's back cannot be located.
    ds->onPostError = nullptr;
    // Located before the row is deleted by the statement below: the data set still holds row 3, so
    // edit() goes through and the failure comes at the post, when the update finds no row to
    // change.
    ASSERT_TRUE(ds->locate("Kod", 3));
    exec(QStringLiteral("delete from Osoba where Kod = 3"));
    ds->edit();
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("Q"));
    EXPECT_THROW(ds->post(), EDatabaseError);
}

TEST_P(DataSetTest, BookmarksSurviveRefreshByKey)
{
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    ds->next();
    const TBookmark mark = ds->getBookmark();
    ds->last();
    ds->gotoBookmark(mark);
    EXPECT_EQ(ds->fieldByName("Kod").asInteger(), 2);

    // Key 0 sorts before the others, so the rows become 0, 1, 2, 3 and the marked one moves from
    // position 2 to 3. A bookmark that remembered the position would now lead to key 1.
    exec(QStringLiteral("insert into Osoba (Kod, Jmeno) values (0, 'Prvni')"));
    ds->refresh();
    EXPECT_EQ(ds->recordCount(), 4);
    // The refresh finds the current record again by its key, although its position has changed.
    EXPECT_EQ(ds->fieldByName("Kod").asInteger(), 2);
    EXPECT_TRUE(ds->bookmarkValid(mark));
    ds->gotoBookmark(mark);
    EXPECT_EQ(ds->recNo(), 3);

    ds->deleteRecord();
    EXPECT_FALSE(ds->bookmarkValid(mark));
    // Going to the mark of a deleted row throws instead of moving somewhere near it; where the row
    // may be gone, ask bookmarkValid() first.
    EXPECT_THROW(ds->gotoBookmark(mark), EDatabaseError);
}

TEST_P(DataSetTest, LocateLookupAndComputedFields)
{
    // Declared before ds, which is given a bare pointer to it for the lookup: locals are destroyed
    // in reverse order, so karty outlives the data set that searches it.
    auto karty = query(QStringLiteral("select * from Karta"));
    karty->open();
    auto ds = query(QStringLiteral("select Kod, Jmeno, KartaKod, Plat from Osoba order by Kod"));
    // For each row the value of KartaKod is sought in the Kod column of karty, and the Cislo found
    // there becomes the field's value. In the first row KartaKod 1 gives A-100.
    ds->addLookupField(QStringLiteral("Karta"), TFieldType::WideString, QStringLiteral("KartaKod"), karty.get(),
                       QStringLiteral("Kod"), QStringLiteral("Cislo"));
    ds->addCalculatedField(QStringLiteral("DvojPlat"), TFieldType::Float);
    // Called to fill the computed field from the record's other fields: a Plat of 100.5 in the
    // first row gives 201.
    ds->onCalcFields = [](TDataSet &d) {
        d.fieldByName("DvojPlat").setAsFloat(d.fieldByName("Plat").asFloat() * 2);
    };
    ds->open();
    EXPECT_EQ(ds->fieldByName("Karta").fieldKind(), TFieldKind::Lookup);
    EXPECT_EQ(ds->fieldByName("Karta").asString(), QStringLiteral("A-100"));
    EXPECT_DOUBLE_EQ(ds->fieldByName("DvojPlat").asFloat(), 201);

    // Both options are needed for this text: dvoř differs from Dvořák in case and is just its
    // beginning. The same search without options fails three lines below.
    EXPECT_TRUE(ds->locate("Jmeno", QStringLiteral("dvoř"), int(TLocateOption::CaseInsensitive) | int(TLocateOption::PartialKey)));
    EXPECT_EQ(ds->fieldByName("Kod").asInteger(), 3);
    // This person has no card, so there is no key to seek and the lookup gives null rather than an
    // error.
    EXPECT_TRUE(ds->fieldByName("Karta").isNull());
    EXPECT_FALSE(ds->locate("Jmeno", QStringLiteral("dvoř")));
    EXPECT_EQ(ds->recNo(), 3); // a failed locate does not move
    // Several fields are named with semicolons between them, and their values come as a list in
    // the same order; a row has to match in both.
    EXPECT_TRUE(ds->locate("Jmeno;KartaKod", QVariantList{QStringLiteral("Svoboda"), 2}));
    EXPECT_EQ(ds->lookup("Kod", 1, "Jmeno").toString(), QStringLiteral("Novák"));
    // With more than one result field lookup() returns a list in the order of the names, so index
    // 1 is Plat. Unlike locate() it leaves the current record alone, as the recNo of 2 below
    // confirms.
    EXPECT_EQ(ds->lookup("Kod", 1, "Jmeno;Plat").toList().value(1).toDouble(), 100.5);
    EXPECT_EQ(ds->recNo(), 2);

    // Changing the key in the edit buffer changes the looked-up and computed values at once.
    ds->edit();
    ds->fieldByName("KartaKod").setAsInteger(1);
    ds->fieldByName("Plat").setAsFloat(5);
    EXPECT_EQ(ds->fieldByName("Karta").asString(), QStringLiteral("A-100"));
    EXPECT_DOUBLE_EQ(ds->fieldByName("DvojPlat").asFloat(), 10);
    // Setting the lookup field sets its key.
    ds->fieldByName("Karta").setAsString(QStringLiteral("B-200"));
    EXPECT_EQ(ds->fieldByName("KartaKod").asInteger(), 2);
    ds->post();
    EXPECT_EQ(scalar("select KartaKod from Osoba where Kod = 2").toInt(), 2);
    // The call that onCalcFields makes is refused here, outside the hook and with the record back
    // in browse state.
    EXPECT_THROW(ds->fieldByName("DvojPlat").setAsFloat(1), EDatabaseError);
}

TEST_P(DataSetTest, BlobAndMemoThroughStreams)
{
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    QByteArray bytes;
    // The bytes run through the 256 possible values, zero included, so a blob handled as text
    // would come back changed. 70000 is also more than a 16-bit length can express (65535), so a
    // cut at that limit would show.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i % 256));
    ds->edit();
    {
        // A stream for writing needs a record in edit state: the same call on the second data set,
        // which is just browsing, throws at the end of the test. The stream is closed, and out
        // goes out of scope, before the post.
        auto out = ds->fieldByName("Foto").createBlobStream(true);
        out->write(bytes);
        out->close();
    }
    // Czech letters and the two-character line end must both come back exactly as they went in,
    // with no change of encoding or of line ends.
    ds->fieldByName("Poznamka").setAsString(QStringLiteral("Žluťoučký kůň\r\npřes dva řádky"));
    ds->post();

    auto again = query(QStringLiteral("select Foto, Poznamka from Osoba where Kod = 1"));
    again->open();
    auto in = again->fieldByName("Foto").createBlobStream(false);
    EXPECT_EQ(in->readAll(), bytes);
    EXPECT_EQ(again->fieldByName("Poznamka").asString(), QStringLiteral("Žluťoučký kůň\r\npřes dva řádky"));
    EXPECT_THROW(again->fieldByName("Foto").createBlobStream(true), EDatabaseError);
}

TEST_P(DataSetTest, DatesRoundTripToTheMillisecond)
{
    // A leap day with odd milliseconds: a value rounded to seconds would neither be found by the
    // equality below nor compare equal afterwards.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 56, 789));
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    ds->edit();
    ds->fieldByName("Narozen").setValue(when);
    ds->post();
    ds->next();
    ds->edit();
    // The second row gets its date in the form that fromQDateTime() makes instead of as a
    // QDateTime; both ways have to store values that the queries below can find.
    ds->fieldByName("Narozen").setAsDateTime(TField::fromQDateTime(QDateTime(QDate(1999, 12, 31), QTime(0, 0))));
    ds->post();

    auto q = query(QStringLiteral("select Kod, Narozen from Osoba where Narozen = :d"));
    // The search is by equality, so the parameter must be passed on in the same form and precision
    // as the stored value, or no row comes back.
    q->parameters().paramByName("d").setValue(when);
    q->open();
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName("Narozen").asQDateTime(), toWallClock(when));
    EXPECT_EQ(q->fieldByName("Narozen").asDateTime(), TField::fromQDateTime(when));

    // A date without a time has to match a column value at midnight, which is what the second row
    // holds. The query is closed and opened again so that it runs with the new value.
    q->parameters().paramByName("d").setValue(QDate(1999, 12, 31));
    q->close();
    q->open();
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName("Kod").asInteger(), 2);

    // SQLite has no date type of its own, so the exact text matters there: written from the year
    // down to three digits of milliseconds, values sort and compare as text in the order of time.
    if (!firebird()) {
        EXPECT_EQ(scalar("select Narozen from Osoba where Kod = 1").toString(), QStringLiteral("2024-02-29 13:45:56.789"));
        EXPECT_EQ(scalar("select Narozen from Osoba where Kod = 2").toString(), QStringLiteral("1999-12-31 00:00:00.000"));
    }
}

TEST_P(DataSetTest, PreparedCommandWithParameters)
{
    TCommand cmd(conn.get());
    cmd.setCommandText(QStringLiteral("insert into Udalost (Popis, Kdy) values (:popis, :kdy)"));
    // The parameters are found in the text as soon as it is set, before anything is run.
    ASSERT_EQ(cmd.parameters().count(), 2);
    for (int i = 0; i < 5; ++i) {
        // The apostrophe goes in as part of a value and needs no doubling; in the query below,
        // where it stands in the SQL text itself, it has to be doubled.
        cmd.parameters().paramByName("popis").setValue(QStringLiteral("it's %1").arg(i));
        cmd.parameters().paramByName("kdy").setValue(QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0, i)));
        // One command runs five times with just its values changed, and execute() returns the
        // number of rows affected.
        EXPECT_EQ(cmd.execute(), 1);
    }
    EXPECT_EQ(scalar("select count(*) from Udalost where Popis like 'it''s%'").toInt(), 5);

    // The same name twice is one parameter; text in quotes is not a parameter.
    auto ds = query(QStringLiteral("select count(*) as N from Udalost where Popis <> ':x' and (Kdy >= :od and Kdy >= :od)"));
    ASSERT_EQ(ds->parameters().count(), 1);
    // The times stored above end in 0 to 4 milliseconds, so from 3 onwards there are two rows. The
    // one value has to reach both places where :od stands: a comparison with null is not true, and
    // N would be 0.
    ds->parameters()[0].setValue(QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0, 3)));
    ds->open();
    EXPECT_EQ(ds->fieldByName("N").asInteger(), 2);
    EXPECT_THROW(cmd.parameters().paramByName("nic"), EDatabaseError);
}

TEST_P(DataSetTest, TableModeAndReadOnly)
{
    TDataSet t(conn.get());
    // Given a table's name instead of a statement, the data set reads that table and can be edited
    // like a query.
    t.setTableName(QStringLiteral("Karta"));
    t.open();
    EXPECT_EQ(t.recordCount(), 2);
    t.edit();
    t.fieldByName("Cislo").setAsString(QStringLiteral("C-1"));
    t.post();
    EXPECT_EQ(scalar("select Cislo from Karta where Kod = 1").toString(), QStringLiteral("C-1"));

    auto agg = query(QStringLiteral("select count(*) as N from Osoba"));
    agg->open();
    // A count belongs to no column of a table, so there is nothing to write a change back to;
    // edit() already refuses, before a value could be typed in and lost at the post.
    EXPECT_FALSE(agg->canModify());
    EXPECT_THROW(agg->edit(), EDatabaseError);
}

TEST_P(DataSetTest, FilterHidesRowsUntilSwitchedOff)
{
    auto ds = query(QStringLiteral("select * from Osoba order by Kod"));
    ds->open();
    // The first row fails on its Plat of 100.5. Svoboda passes through KartaKod = 2 and Dvořák
    // through the pattern, in which the star stands for any ending and case does not count. That
    // leaves two rows, with key 2 first.
    ds->setFilter(QStringLiteral("Plat >= 200 and (Jmeno like 'dvo*' or KartaKod = 2)"));
    ds->setFiltered(true);
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->fieldByName("Kod").asInteger(), 2);
    // Locate searches the visible rows, so a row hidden by the filter is not found although the
    // data set holds it.
    EXPECT_FALSE(ds->locate("Kod", 1));
    // With the filter switched on, a new expression takes effect at once, without another
    // setFiltered().
    ds->setFilter(QStringLiteral("KartaKod is null"));
    EXPECT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->fieldByName("Jmeno").asString(), QStringLiteral("Dvořák"));

    // A row appended under a filter stays visible; all rows come back in their order.
    ds->append();
    ds->fieldByName("Kod").setAsInteger(9);
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("Nový"));
    // This value fails the filter in force, KartaKod is null, yet the count after the post is 2:
    // Dvořák and the new row.
    ds->fieldByName("KartaKod").setAsInteger(1);
    ds->post();
    EXPECT_EQ(ds->recordCount(), 2);
    ds->setFiltered(false);
    QList<int> keys;
    for (ds->first(); !ds->eof(); ds->next())
        keys << ds->fieldByName("Kod").asInteger();
    EXPECT_EQ(keys, (QList<int>{1, 2, 3, 9}));

    // The hook decides when the filter text is empty: of the keys 1, 2, 3 and 9 the odd ones stay,
    // which makes three.
    ds->onFilterRecord = [](TDataSet &d) { return d.fieldByName("Kod").asInteger() % 2 == 1; };
    ds->setFilter(QString());
    ds->setFiltered(true);
    EXPECT_EQ(ds->recordCount(), 3);
    // A malformed expression is refused when it is set, not later when rows are tested against it.
    EXPECT_THROW(ds->setFilter(QStringLiteral("Plat >")), EDatabaseError);
}

TEST_P(DataSetTest, DetailQueryFollowsItsMaster)
{
    auto master = query(QStringLiteral("select Kod, Cislo from Karta order by Kod"));
    // The parameter is named after a field of the master and takes its value from there; the
    // detail's own Kod, a person's key, plays no part in it.
    auto detail = query(QStringLiteral("select Kod, Jmeno from Osoba where KartaKod = :Kod"));
    detail->setMasterDataSet(master.get());
    master->open();
    detail->open();
    ASSERT_EQ(detail->recordCount(), 1);
    EXPECT_EQ(detail->fieldByName("Jmeno").asString(), QStringLiteral("Novák"));
    // Moving the master is enough: the detail reads its rows again for card 2 without being
    // touched.
    master->next();
    ASSERT_EQ(detail->recordCount(), 1);
    EXPECT_EQ(detail->fieldByName("Jmeno").asString(), QStringLiteral("Svoboda"));
    master->append();
    // The master's new record has no key yet. A comparison with null is not true in SQL, so the
    // detail is empty; not even people without a card are listed.
    EXPECT_EQ(detail->recordCount(), 0);
    master->cancel();
    EXPECT_EQ(detail->recordCount(), 1);
}

TEST_P(DataSetTest, JoinedRowsEditTheirTableAndAreReadAgain)
{
    // The joined column named in Czech, as a list's title may be.
    auto ds = query(QStringLiteral("select o.*, k.Cislo as \"Číslo karty\" from Osoba o left join Karta k on k.Kod = o.KartaKod "
                                   "order by o.Kod"));
    // States which of the two joined tables the posts write to.
    ds->setUpdateTableName(QStringLiteral("Osoba"));
    // The question mark stands for the key of the current record: the command reads that one row
    // again, join included.
    ds->setResyncCommand(QStringLiteral("select o.*, k.Cislo as \"Číslo karty\" from Osoba o left join Karta k "
                                        "on k.Kod = o.KartaKod where o.Kod = ?"));
    ds->open();
    ds->edit();
    ds->fieldByName("KartaKod").setAsInteger(2);
    ds->post();
    EXPECT_EQ(ds->fieldByName("Číslo karty").asString(), QStringLiteral("A-100")); // the join is not re-read by a post
    // Reads the row with the resync command: KartaKod is now 2 in the database, so the join gives
    // the number of the other card.
    ds->refreshRecord();
    EXPECT_EQ(ds->fieldByName("Číslo karty").asString(), QStringLiteral("B-200"));

    exec(QStringLiteral("update Osoba set Jmeno = 'Jiný' where Kod = 1"));
    ds->setResyncCommand(QString());
    // With the resync command taken away, refreshRecord() still has to find the current row and
    // pick up the name changed by the statement above.
    ds->refreshRecord();
    EXPECT_EQ(ds->fieldByName("Jmeno").asString(), QStringLiteral("Jiný"));
}

// A closed query's fields come from its statement prepared, not run: opening
// it keeps the same field objects (a label given meanwhile stays), with the
// names, types, sizes, origins and keys the described ones had.
TEST_P(DataSetTest, FieldsDescribedBeforeOpeningAreTheOnesOpeningMakes)
{
    // Chosen to differ in what must be described: a join with an alias, a star over a table with a
    // generated key, a statement whose parameter has no value yet, and a quoted name that is not
    // plain ASCII.
    const QString statements[] = {
        QStringLiteral("select o.Kod, o.Jmeno, o.Narozen, o.Plat, k.Cislo as CisloKarty, o.Poznamka, o.Foto, o.Aktivni "
                       "from Osoba o left join Karta k on k.Kod = o.KartaKod order by o.Kod"),
        QStringLiteral("select * from Udalost"),
        QStringLiteral("select Kod, Jmeno from Osoba where KartaKod = :Kod"),
        // A name given in Czech, as a list's column title may be.
        QStringLiteral("select o.Kod, o.Jmeno as \"Celé jméno\" from Osoba o order by 2"),
    };
    // A copy of what a field said before opening. The values must be copied because opening keeps
    // the same field objects: read through the pointer afterwards, they would be compared with
    // themselves.
    struct Described {
        TField *field;
        QString name, table, column;
        TFieldType type;
        int size, scale;
        bool required, key, generated;
    };
    for (const QString &sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        auto ds = query(sql);
        ASSERT_TRUE(ds->describeFields());
        EXPECT_FALSE(ds->active());
        std::vector<Described> described;
        for (int i = 0; i < ds->fieldCount(); ++i) {
            TField *f = ds->field(i);
            described.push_back({f, f->fieldName(), f->baseTableName(), f->baseColumnName(), f->dataType(), f->size(),
                                 f->scale(), f->required(), f->isKeyField(), f->autoGenerated()});
            // A label that differs from the field's name marks the object; a field made anew by
            // open() would not carry it.
            f->setDisplayLabel(QStringLiteral("Popis ") + f->fieldName());
        }
        ds->open();
        ASSERT_EQ(size_t(ds->fieldCount()), described.size());
        for (size_t i = 0; i < described.size(); ++i) {
            const Described &d = described[i];
            TField *f = ds->field(int(i));
            SCOPED_TRACE(d.name.toStdString());
            // Compares addresses, so code that holds a TField pointer from before the opening can
            // go on using it.
            EXPECT_EQ(f, d.field);
            EXPECT_EQ(f->displayLabel(), QStringLiteral("Popis ") + d.name);
            EXPECT_EQ(f->fieldName(), d.name);
            EXPECT_EQ(f->baseTableName(), d.table);
            EXPECT_EQ(f->baseColumnName(), d.column);
            EXPECT_EQ(int(f->dataType()), int(d.type));
            EXPECT_EQ(f->size(), d.size);
            EXPECT_EQ(f->scale(), d.scale);
            EXPECT_EQ(f->required(), d.required);
            EXPECT_EQ(f->isKeyField(), d.key);
            EXPECT_EQ(f->autoGenerated(), d.generated);
        }
    }
    // A statement the database refuses says so, as opening it would.
    auto wrong = query(QStringLiteral("select Nic from Osoba"));
    EXPECT_THROW(wrong->describeFields(), EDatabaseError);
}

// Runs the tests of the suite once on each of the two backends, with backendName telling the runs
// apart in their names.
INSTANTIATE_TEST_SUITE_P(Backends, DataSetTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);

// A suite of its own because its test needs a sequence and a stored procedure, which SQLite does
// not have.
class DataSetOnFirebirdTest : public DbSchemaTest {};

// Describing the fields runs nothing: a selectable procedure that counts its
// runs has not run, until the data set opens.
TEST_P(DataSetOnFirebirdTest, DescribingFieldsRunsNothing)
{
    exec(QStringLiteral("create sequence Behy"));
    // Each run moves the sequence on by one. Sequences in Firebird stand outside transactions, so
    // a run would leave its trace even if its transaction were rolled back.
    exec(QStringLiteral("create procedure Pocitane returns (N integer, Text varchar(10)) as "
                        "begin N = gen_id(Behy, 1); Text = 'a'; suspend; end"));
    auto ds = query(QStringLiteral("select p.N, p.Text as Popis from Pocitane p"));
    ASSERT_TRUE(ds->describeFields());
    ASSERT_EQ(ds->fieldCount(), 2);
    EXPECT_EQ(ds->field(0)->fieldName(), QStringLiteral("N"));
    EXPECT_EQ(ds->field(0)->dataType(), TFieldType::Integer);
    // An alias without quotes is folded to upper case by Firebird, so the exact name is POPIS
    // here.
    EXPECT_EQ(ds->field(1)->fieldName(), QStringLiteral("POPIS"));
    EXPECT_EQ(ds->field(1)->size(), 10);
    // A step of 0 reads the sequence without moving it, so the check itself does not count as a
    // run.
    EXPECT_EQ(scalar(QStringLiteral("select gen_id(Behy, 0) from rdb$database")).toInt(), 0);
    ds->open();
    // The first value handed out is 1, so the procedure ran once, for this opening.
    EXPECT_EQ(ds->fieldByName(QStringLiteral("N")).asInteger(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DataSetOnFirebirdTest, testing::Values(Backend::Firebird), backendName);

// The connection knows the data sets that use it (to close and reopen them all
// around work on the database file); one that outlives it is left without one.
TEST(ConnectionDataSets, AreListedWhileTheyUseTheConnection)
{
    // Held by pointer so that the test can destroy it while data sets still refer to it.
    auto connection = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
    TConnection other(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
    auto a = std::make_unique<TDataSet>(connection.get());
    TDataSet b(connection.get());
    TDataSet none;
    // The data sets are listed in the order they were made; the one created without a connection
    // is not among them.
    EXPECT_EQ(connection->dataSets(), (QList<TDataSet *>{a.get(), &b}));
    a.reset();
    EXPECT_EQ(connection->dataSets(), (QList<TDataSet *>{&b}));
    none.setConnection(connection.get());
    b.setConnection(&other);
    // Setting a connection moves a data set from one list to the other: none has joined this one,
    // and b has left it for the other.
    EXPECT_EQ(connection->dataSets(), (QList<TDataSet *>{&none}));
    EXPECT_EQ(other.dataSetCount(), 1);
    // A statement without a table, because the in-memory database is empty.
    none.setSQL(QStringLiteral("select 1 as x"));
    none.open();
    // The connection goes while none is open on it. It has to close that data set and clear its
    // pointer, so that a later open() throws instead of reaching for a destroyed object.
    connection.reset();
    EXPECT_EQ(none.connection(), nullptr);
    EXPECT_FALSE(none.active());
    EXPECT_THROW(none.open(), EDatabaseError);
}
