// What the terminal form lets a user reach: the persons of its two-list page
// only as far as the user's row restriction goes (names and birth numbers
// included), and no line code or driver name that could carry a request of
// its own to the broker.

#include "TerminalFormFixture.h"

#include "TDateTime.h"
#include "TField.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// A user without administration whose row restriction lets him see the
// persons 800101/0001 and 800101/0002 and the employments numbered below 10.
class RestrictedTerminalServices : public TerminalServices {
public:
    QString tableRestrictionCondition(const QString &table) const override
    {
        if (table == QLatin1String("Osoba"))
            return QStringLiteral("(Osoba.RC = '800101/0001' or Osoba.RC = '800101/0002')");
        if (table == QLatin1String("PracovniPomer"))
            return QStringLiteral("(PracovniPomer.OsobniCislo < '10')");
        return {};
    }
};

class TerminalFormRestrictions : public TerminalFormTest {
protected:
    void SetUp() override
    {
        TerminalFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        restricted.conn = conn.get();
        TBrowserServices::install(&restricted);
    }
    void addEmployment(const char *rc, const char *surname, const char *number)
    {
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, 'X', :p)"),
                      {QLatin1String(rc), QString::fromUtf8(surname)});
        conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :oc, :d)"),
                      {QLatin1String(rc), QLatin1String(number), wallClockDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    }
    static QStringList surnames(TDataSet *list)
    {
        QStringList out;
        list->refresh();
        for (list->first(); !list->eof(); list->next())
            out << list->fieldByName(QStringLiteral("Prijmeni")).asString().trimmed() + u'/'
                       + list->fieldByName(QStringLiteral("RC")).asString().trimmed();
        return out;
    }
    RestrictedTerminalServices restricted;
};

TEST_P(TerminalFormRestrictions, PersonsPagesListOnlyTheVisibleEmployments)
{
    addTerminal(QStringLiteral("T1"));
    addEmployment("800101/0001", "Novák", "07");
    addEmployment("800101/0002", "Svoboda", "12"); // employment outside the restriction
    addEmployment("800101/0003", "Dvořák", "08");  // person outside the restriction
    // Every one of them permitted already (by someone who may see them all).
    for (const char *rc : {"800101/0001", "800101/0002", "800101/0003"})
        conn->execute(QStringLiteral("insert into PovoleniPristupuOsoby (Terminal, RC, OsobniCislo, DatumNastupu, "
                                     "PlatnostOd, Pristup) select 'T1', RC, OsobniCislo, DatumNastupu, DatumNastupu, 0 "
                                     "from PracovniPomer where RC = :rc"),
                      {QLatin1String(rc)});
    TForm_Terminal *f = openForm();
    f->showPage(TForm_Terminal::pgOsoby);
    EXPECT_EQ(surnames(f->Q_PovoleneOsoby()), QStringList{QStringLiteral("Novák/800101/0001")});
    conn->execute(QStringLiteral("delete from PovoleniPristupuOsoby"));
    EXPECT_EQ(surnames(f->Q_DostupneOsoby()), QStringList{QStringLiteral("Novák/800101/0001")});
    // "Add all" adds what the user sees, nothing else.
    f->A_PridatVsechnyOsoby->trigger();
    EXPECT_EQ(column(QStringLiteral("select RC from PovoleniPristupuOsoby")), QStringList{QStringLiteral("800101/0001")});
}

// A line code or driver name with a line break in it is refused where it is
// entered: the terminal is not stored.
TEST_P(TerminalFormRestrictions, ALineCodeWithALineBreakIsNotStored)
{
    addTerminal(QStringLiteral("T1"));
    TForm_Terminal *f = openForm();
    for (const auto &[field, value] : {std::pair{"remoteBrokerLineCode", "L1\r\nUNLOAD"}, {"Driver", "TestDriver\nEXIT"}}) {
        SCOPED_TRACE(field);
        TDataSet *row = f->GetDataSet();
        row->edit();
        row->fieldByName(QLatin1String(field)).setAsString(QLatin1String(value));
        EXPECT_THROW(f->PostRecord(), TGException);
        row->cancel();
        EXPECT_EQ(count(QStringLiteral("Terminal"), QStringLiteral("Kod = 'T1' and (remoteBrokerLineCode is null)")), 1);
        EXPECT_EQ(column(QStringLiteral("select Driver from Terminal")), QStringList{QStringLiteral("TestDriver")});
    }
}

INSTANTIATE_TEST_SUITE_P(Db, TerminalFormRestrictions, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
