// Numbers as the data set reads and shows them: computed columns keep the
// type of what they compute, decimals are read exactly, and a number's text
// is the locale's with the column's decimal places.
#include "DbFixture.h"
#include "StoredNumber.h"
#include "ContainerValueText.h"
#include "TCommand.h"
#include "TDataSet.h"

#include <cmath>
#include <limits>

#include <QLocale>

namespace {

// The texts of a number in the locale of the program ("656,00" in Czech).
QString local(const char *text)
{
    return QString::fromLatin1(text).replace(u'.', QLocale().decimalPoint());
}

// Under the Czech locale for the test's length.
struct CzechLocale {
    CzechLocale() { QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic)); }
    ~CzechLocale() { QLocale::setDefault(QLocale::system()); }
};

class DataSetNumbers : public DbTest {
protected:
    // Three groups of payments: the first sums to a whole number, which on
    // SQLite is an integer, the others to reals.
    void createPayments()
    {
        exec(QStringLiteral("create table Platba (Kod integer not null primary key, Skupina integer, "
                            "Castka numeric(12,2), Kusy integer)"));
        const char *rows[] = {"1, 1, 300.50, 2", "2, 1, 355.50, 3", "3, 2, 18.25, 1", "4, 3, 16.75, 4", "5, 3, NULL, 5"};
        for (const char *r : rows)
            exec(QStringLiteral("insert into Platba values (%1)").arg(QLatin1String(r)));
    }
};

// SUM, COALESCE and + 0 over an exact number: every group's value exact and
// shown with the column's places, the first group's whole sum included.
TEST_P(DataSetNumbers, ComputedColumnsKeepTheTypeOfWhatTheyCompute)
{
    createPayments();
    auto ds = query(QStringLiteral("select Skupina, sum(Castka) as Soucet, coalesce(max(Castka), 0) as Nejvic, "
                                   "min(Castka) + 0 as Nejmin, count(*) as Pocet, sum(Kusy) as Kusu "
                                   "from Platba group by Skupina order by Skupina"));
    ds->open();
    const struct {
        const char *field;
        bool exact;
        QStringList texts;
    } columns[] = {
        {"Soucet", true, {local("656.00"), local("18.25"), local("16.75")}},
        {"Nejvic", true, {local("355.50"), local("18.25"), local("16.75")}},
        {"Nejmin", true, {local("300.50"), local("18.25"), local("16.75")}},
        {"Pocet", false, {"2", "1", "2"}},
        {"Kusu", false, {"5", "1", "9"}},
    };
    for (const auto &c : columns) {
        TField &f = ds->fieldByName(QLatin1String(c.field));
        QStringList texts;
        for (ds->first(); !ds->eof(); ds->next())
            texts << f.asString();
        EXPECT_EQ(texts, c.texts) << c.field;
        EXPECT_EQ(f.scale(), c.exact ? 2 : 0) << c.field;
        EXPECT_EQ(isIntegerType(f.dataType()), !c.exact) << c.field;
    }
    ds->first();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Soucet")).asFloat(), 656.0);
    ds->next();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Soucet")).asFloat(), 18.25);
}

// The exact value of a large NUMERIC(18,4), not the driver's product of the
// stored integer and an inexact power of ten: exact while the stored integer
// stays below 2^53, the nearest double beyond.
TEST_P(DataSetNumbers, LargeDecimalsAreReadExactly)
{
    exec(QStringLiteral("create table Zustatek (Kod integer not null primary key, Castka numeric(18,4))"));
    const QStringList amounts{"899999999999.9999", "-899999999999.9999", "900719925474.0991", "0.0001",
                              "123456789012345.6789"};
    for (int i = 0; i < amounts.size(); ++i)
        exec(QStringLiteral("insert into Zustatek values (%1, %2)").arg(i).arg(amounts[i]));
    auto ds = query(QStringLiteral("select Kod, Castka, Castka * 1 as Krat from Zustatek order by Kod"));
    ds->open();
    QStringList texts;
    for (ds->first(); !ds->eof(); ds->next()) {
        const int i = ds->fieldByName(QStringLiteral("Kod")).asInteger();
        EXPECT_EQ(ds->fieldByName(QStringLiteral("Castka")).asFloat(), amounts[i].toDouble()) << amounts[i].toStdString();
        EXPECT_EQ(ds->fieldByName(QStringLiteral("Krat")).asFloat(), amounts[i].toDouble()) << amounts[i].toStdString();
        texts << ds->fieldByName(QStringLiteral("Castka")).asString();
    }
    EXPECT_EQ(texts.mid(0, 4), (QStringList{local("899999999999.9999"), local("-899999999999.9999"),
                                            local("900719925474.0991"), local("0.0001")}));
    // A row read again is read the same way.
    ds->first();
    ds->refreshRecord();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Castka")).asString(), local("899999999999.9999"));
}

// A union's column holds what every select gives, whichever select comes
// first: no decimal cut to a whole number, no real cut to a column's places.
TEST_P(DataSetNumbers, UnionColumnsHoldTheValuesOfEverySelect)
{
    exec(QStringLiteral("create table Hodnota (Kod integer not null primary key, Kusy integer, Castka numeric(9,2), "
                        "Podil double precision, Nazev varchar(20))"));
    exec(QStringLiteral("insert into Hodnota values (1, 3, 18.25, 7.941688, 'tři')"));
    exec(QStringLiteral("insert into Hodnota values (2, 4, 16.75, 0.5, '4,5 kusu')"));
    const struct {
        const char *statement;
        QStringList values;
        bool sqliteOnly = false; // VALUES as a select of its own
    } cases[] = {
        {"select Kusy as X from Hodnota where Kod = 1 union all select Castka from Hodnota", {"3", "18.25", "16.75"}},
        {"select Kusy as X from Hodnota where Kod = 1 union all select 2.5 from Hodnota where Kod = 1", {"3", "2.5"}},
        {"select Kusy as X from Hodnota where Kod = 1 union all values (2.5)", {"3", "2.5"}, true},
        {"select Kusy as X from Hodnota where Kod = 1 union all values (4), (null), (-0.125)",
         {"3", "4", "NULL", "-0.125"}, true},
        {"select Castka as X from Hodnota where Kod = 1 union all values (7.941688)", {"18.25", "7.941688"}, true},
        {"select Kusy as X from Hodnota where Kod = 1 union all select avg(Castka) from Hodnota", {"3", "17.5"}},
        {"select Castka as X from Hodnota where Kod = 1 union all select Podil from Hodnota",
         {"18.25", "7.941688", "0.5"}},
        {"select Kusy as X from Hodnota where Kod = 1 union all select Castka from Hodnota where Kod = 1 "
         "union all select Podil from Hodnota where Kod = 1",
         {"3", "18.25", "7.941688"}},
        {"select null as X from Hodnota where Kod = 1 union all select Castka from Hodnota", {"NULL", "18.25", "16.75"}},
        {"select Kusy as X from Hodnota union select Kusy + 1 from Hodnota", {"3", "4", "5"}},
        // Texts beside whole numbers: each shown as it is.
        {"select Kusy as X from Hodnota where Kod = 1 union all select Nazev from Hodnota", {"3", "tři", "4,5 kusu"}},
    };
    for (const auto &c : cases) {
        if (c.sqliteOnly && firebird())
            continue;
        auto ds = query(QString::fromLatin1(c.statement));
        ds->open();
        const TField &x = ds->fieldByName(QStringLiteral("X"));
        // The value, and the text that shows it (grid, exports, reports).
        QStringList values, texts;
        if (isTextType(x.dataType())) {
            for (ds->first(); !ds->eof(); ds->next())
                values << x.asString().trimmed();
            EXPECT_EQ(values, c.values) << c.statement;
            continue;
        }
        for (ds->first(); !ds->eof(); ds->next()) {
            values << (x.isNull() ? QStringLiteral("NULL") : QString::number(x.asFloat(), 'g', 15));
            texts << (x.isNull() ? QStringLiteral("NULL")
                                 : QString::number(x.asString().replace(u',', u'.').toDouble(), 'g', 15));
        }
        EXPECT_EQ(values, c.values) << c.statement;
        EXPECT_EQ(texts, c.values) << c.statement;
    }
}

// A value is stored to the column's places, rounded half away from zero from
// the decimal it was written as, the same on both databases; a value the
// column cannot hold is refused with its name and nothing is stored. On
// Firebird the same holds for a statement's parameters, numbers or texts,
// whose driver would hand the server a wrapped integer (or 0 for a text it
// does not read); SQLite stores a parameter as it is given.
TEST_P(DataSetNumbers, ValuesAreStoredToTheColumnsPlacesOrRefused)
{
    exec(QStringLiteral("create table Castky (Kod integer not null primary key, Castka numeric(9,2), "
                        "Pocet smallint, Kusy integer, Velky bigint, Podil double precision)"));
    const char *refused = "refused";
    const char *wide = "wide"; // past Firebird's 16 or 32 bits: kept by SQLite, refused by Firebird
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *column;
        QVariant value;
        const char *stored; // in hundredths for Castka
    } cases[] = {
        {"Castka", QStringLiteral("0.005"), "1"},
        {"Castka", -0.005, "-1"},
        {"Castka", 1.005, "101"},
        {"Castka", 2.675, "268"},
        {"Castka", 0.004999, "0"},
        {"Castka", 12.5, "1250"},
        {"Castka", QVariant(), "NULL"},
        {"Castka", 9999999.99, "999999999"},
        {"Castka", -9999999.99, "-999999999"},
        {"Castka", QStringLiteral("9999999.994"), "999999999"},
        {"Castka", 10000000.0, refused},
        {"Castka", -10000000.0, refused},
        {"Castka", QStringLiteral("9999999.995"), refused}, // rounds to 10 000 000,00
        {"Castka", QStringLiteral("-9999999.995"), refused},
        {"Castka", 99999999999.0, refused}, // past the server's INTEGER too
        {"Castka", QStringLiteral("99999999999"), refused},
        {"Castka", QStringLiteral("1e300"), refused},
        {"Castka", inf, refused},
        {"Pocet", 32767, "32767"},
        {"Pocet", -32768, "-32768"},
        {"Pocet", 32768, wide},
        {"Pocet", QStringLiteral("-32769"), wide},
        {"Pocet", std::nan(""), refused},
        {"Kusy", qint64(2147483647), "2147483647"},
        {"Kusy", qint64(-2147483648LL), "-2147483648"},
        {"Kusy", QStringLiteral("1e3"), "1000"},
        {"Kusy", qint64(2147483648LL), wide},
        {"Kusy", QStringLiteral("-2147483649"), wide},
        {"Kusy", QStringLiteral("99999999999"), wide},
        {"Kusy", QStringLiteral("1e30"), refused},
        {"Kusy", 1e30, refused}, // no 64-bit integer holds it
        {"Kusy", -inf, refused},
        {"Velky", QStringLiteral("99999999999"), "99999999999"},
        {"Velky", 1e19, refused},
        {"Velky", QStringLiteral("9223372036854775808"), refused}, // one past the greatest
        {"Velky", QStringLiteral("99999999999999999999"), refused},
        {"Velky", QStringLiteral("-9223372036854775808"), "-9223372036854775808"},
        {"Velky", QStringLiteral("-9223372036854775809"), refused}, // its nearest real is the least integer
        {"Podil", QStringLiteral("0.5"), "0.5"},
        {"Podil", std::nan(""), refused}, // SQLite would store NULL
        {"Podil", -inf, refused},
    };
    // Every way a value reaches a column; on SQLite only the field's.
    enum Way { Field, Execute, Command, DataSetStatement, Ways };
    const int ways = firebird() ? Ways : 1;
    auto insert = [](const char *column) {
        return QStringLiteral("insert into Castky (Kod, %1) values (:k, :v)").arg(QLatin1String(column));
    };
    auto refusedHere = [&](const char *stored) { return stored == refused || (stored == wide && firebird()); };
    auto ds = query(QStringLiteral("select Kod, Castka, Pocet, Kusy, Velky, Podil from Castky"));
    ds->open();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        for (int way = 0; way < ways; ++way) {
            const int kod = i * Ways + way;
            const std::string what = QStringLiteral("%1 %2 way %3").arg(QLatin1String(c.column), c.value.toString()).arg(way).toStdString();
            QString message;
            switch (Way(way)) {
            case Field: {
                ds->append();
                ds->fieldByName(QStringLiteral("Kod")).setValue(kod);
                TField &field = ds->fieldByName(QLatin1String(c.column));
                message = messageOf([&] { field.setValue(c.value); });
                if (message != QLatin1String("<no error>")) {
                    EXPECT_TRUE(field.isNull()) << what;
                }
                ds->post();
                break;
            }
            case Execute:
                message = messageOf([&] {
                    conn->execute(QStringLiteral("insert into Castky (Kod, %1) values (?, ?)").arg(QLatin1String(c.column)),
                                  {kod, c.value});
                });
                break;
            case Command:
                message = messageOf([&] {
                    TCommand command(conn.get());
                    command.setCommandText(insert(c.column));
                    command.parameters().paramByName("k").setValue(kod);
                    command.parameters().paramByName("v").setValue(c.value);
                    command.execute();
                });
                break;
            case DataSetStatement:
                message = messageOf([&] {
                    auto statement = query(insert(c.column));
                    statement->parameters().paramByName("k").setValue(kod);
                    statement->parameters().paramByName("v").setValue(c.value);
                    statement->execSQL();
                });
                break;
            case Ways:
                break;
            }
            if (refusedHere(c.stored)) {
                EXPECT_TRUE(message.contains(QStringLiteral("„%1“").arg(QLatin1String(c.column)), Qt::CaseInsensitive)
                            && message.contains(QStringLiteral("nevejde")))
                    << what << ' ' << message.toStdString();
                // A text typed or imported is shown as it was written, not rounded.
                if (c.value.typeId() == QMetaType::QString)
                    EXPECT_TRUE(message.startsWith(QStringLiteral("Hodnota %1 se").arg(c.value.toString())))
                        << what << ' ' << message.toStdString();
            } else {
                EXPECT_EQ(message, QStringLiteral("<no error>")) << what;
            }
        }
    }
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        const QString column = QLatin1String(c.column) == QLatin1String("Castka") ? QStringLiteral("cast(Castka * 100 as bigint)")
                                                                                  : QLatin1String(c.column);
        const QString expected = refusedHere(c.stored) ? QStringLiteral("NULL")
                                 : c.stored == wide    ? c.value.toString()
                                                       : QLatin1String(c.stored);
        for (int way = 0; way < ways; ++way) {
            const QVariant stored = scalar(QStringLiteral("select %1 from Castky where Kod = %2").arg(column).arg(i * Ways + way));
            EXPECT_EQ(stored.isNull() ? QStringLiteral("NULL") : stored.toString(), expected)
                << c.column << ' ' << c.value.toString().toStdString() << " way " << way;
        }
    }
}

// The message names the column and the numbers it holds, in the locale's form.
TEST(StoredNumber, TheRefusalSaysWhatTheColumnHolds)
{
    const CzechLocale czech;
    EXPECT_EQ(numberDoesNotFitMessage(QStringLiteral("Castka"), {TFieldType::BCD, 9, 2}, 99999999999.0),
              QStringLiteral("Hodnota 99999999999 se do pole „Castka“ nevejde: pole pojme čísla od -9999999,99 do 9999999,99."));
    EXPECT_EQ(numberDoesNotFitMessage(QStringLiteral("Pocet"), {TFieldType::SmallInt, 4, 0}, qint64(40000)),
              QStringLiteral("Hodnota 40000 se do pole „Pocet“ nevejde: pole pojme čísla od -32768 do 32767."));
}

INSTANTIATE_TEST_SUITE_P(Backends, DataSetNumbers, testing::Values(Backend::SQLite, Backend::Firebird), backendName);

// A real SQLite keeps in a whole-number column beyond what 64 bits hold is
// read and shown as it is, with the rest of its rows.
class SQLiteWholeNumbers : public DbTest {};

TEST_P(SQLiteWholeNumbers, ARealBeyondSixtyFourBitsIsShownAsItIs)
{
    exec(QStringLiteral("create table Kusy (Kod integer not null primary key, Pocet integer)"));
    exec(QStringLiteral("insert into Kusy values (1, 1e30)"));
    exec(QStringLiteral("insert into Kusy values (2, 7)"));
    auto ds = query(QStringLiteral("select Kod, Pocet from Kusy order by Kod"));
    ds->open();
    QStringList texts;
    for (ds->first(); !ds->eof(); ds->next())
        texts << ds->fieldByName(QStringLiteral("Pocet")).asString();
    EXPECT_EQ(texts, (QStringList{formatFloatGeneral(1e30), QStringLiteral("7")}));
}

INSTANTIATE_TEST_SUITE_P(Backends, SQLiteWholeNumbers, testing::Values(Backend::SQLite), backendName);

// What SQLite computes, typed from its text: the columns it names resolved by
// SQLite, the functions and operators by what they give.
class SQLiteComputedTypes : public DbTest {};

TEST_P(SQLiteComputedTypes, FollowTheExpression)
{
    exec(QStringLiteral("create table Platba (Kod integer not null primary key, Castka numeric(12,2), "
                        "Sazba numeric(9,4), Kusy integer, Podil double, Popis varchar(20))"));
    exec(QStringLiteral("insert into Platba values (1, 100, 1, 2, 0.5, 'a')"));
    const struct {
        const char *expression;
        TFieldType type;
        int scale;
    } cases[] = {
        {"sum(Castka)", TFieldType::BCD, 2},
        {"total(Castka)", TFieldType::Float, 0},
        {"avg(Kusy)", TFieldType::Float, 0},
        {"sum(Kusy)", TFieldType::LargeInt, 0},
        {"count(distinct Popis)", TFieldType::LargeInt, 0},
        {"Castka + Sazba", TFieldType::BCD, 4},
        {"Castka * Sazba", TFieldType::BCD, 6},
        {"Castka * Podil", TFieldType::Float, 0},
        {"Kusy / 2", TFieldType::LargeInt, 0},
        {"Castka / 2", TFieldType::Float, 0},
        {"-p.\"Castka\"", TFieldType::BCD, 2},
        {"coalesce([Castka], Kusy, 0)", TFieldType::BCD, 2},
        {"ifnull(Podil, 0)", TFieldType::Float, 0},
        {"case when Kusy > 1 then Castka else 0 end", TFieldType::BCD, 2},
        {"iif(Kusy > 1, Kusy, null)", TFieldType::LargeInt, 0},
        {"round(Podil * Kusy, 2)", TFieldType::BCD, 2},
        {"cast(Kusy as numeric(10,3))", TFieldType::BCD, 3},
        {"cast(Castka as integer)", TFieldType::LargeInt, 0},
        {"Kusy > 1 and Popis like 'a%'", TFieldType::LargeInt, 0},
        {"(select max(Castka) from Platba)", TFieldType::BCD, 2},
        {"max(Castka) /* the largest */ over ()", TFieldType::BCD, 2},
        {"length(Popis)", TFieldType::LargeInt, 0},
        // Nothing known: a real, never a whole number.
        {"coalesce(:nic, Kusy)", TFieldType::Float, 0},
    };
    for (const auto &c : cases) {
        auto ds = query(QStringLiteral("select %1 as Vysledek, Popis Nazev from Platba p").arg(QLatin1String(c.expression)));
        ds->open();
        const TField &f = ds->fieldByName(QStringLiteral("Vysledek"));
        // Whole numbers in the integer type the driver chose for the value.
        if (c.type == TFieldType::LargeInt)
            EXPECT_TRUE(isIntegerType(f.dataType())) << c.expression;
        else
            EXPECT_EQ(int(f.dataType()), int(c.type)) << c.expression;
        EXPECT_EQ(f.scale(), c.scale) << c.expression;
        EXPECT_TRUE(isTextType(ds->fieldByName(QStringLiteral("Nazev")).dataType())) << c.expression;
    }
    // A compound's columns hold what every select gives; the columns "*" gives stay as declared.
    auto ds = query(QStringLiteral("select *, Kusy + 0 as Navic from Platba union all "
                                   "select Kod, Castka, Sazba, Kusy, Podil, Popis, Podil from Platba"));
    ds->open();
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Navic")).dataType(), TFieldType::Float);
    EXPECT_EQ(ds->fieldByName(QStringLiteral("Castka")).scale(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, SQLiteComputedTypes, testing::Values(Backend::SQLite), backendName);

// A number's text is the locale's, with an exact number's decimal places, as
// reports and exports print it; a display format groups digits only when it asks.
TEST(FieldText, IsTheLocalesWithTheColumnsPlaces)
{
    const CzechLocale czech;
    TField exact(nullptr, QStringLiteral("Castka"), TFieldType::BCD, TFieldKind::Data);
    exact.setScale(2);
    TField rate(nullptr, QStringLiteral("Sazba"), TFieldType::BCD, TFieldKind::Data);
    rate.setScale(4);
    TField real(nullptr, QStringLiteral("Podil"), TFieldType::Float, TFieldKind::Data);
    const struct {
        const TField *field;
        double value;
        const char *text;
    } cases[] = {
        {&exact, 0, "0,00"},       {&exact, -0.0, "0,00"},         {&exact, 1234567.891, "1234567,89"},
        {&rate, 1.005, "1,0050"},  {&real, 18.25, "18,25"},        {&real, 656, "656"},
        {&real, -0.0, "0"},        {&real, 0.1 + 0.2, "0,3"},      {&exact, -48.5, "-48,50"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.field->textOf(c.value), QString::fromUtf8(c.text)) << c.text;
    real.setDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(real.displayTextOf(1234.5), QStringLiteral("1234,50"));
    real.setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(real.displayTextOf(1234.5), QStringLiteral("1\u00a0234,50"));
}

} // namespace
