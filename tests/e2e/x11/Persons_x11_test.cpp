// A clerk keeps the persons by keys and the mouse: the persons list opened
// from the main window's menu, three persons with their cards typed into the
// person form, one renamed, one card given back and a new one given, one
// person deleted; then the employee lists printed from the report manager to
// PDF. The database, the list and the printed pages agree: each person once,
// with the card held now.

#include "ClerkAtTheKeyboard.h"

#include "DataAwareControls.h"
#include "TBRF_Osoba.h"
#include "TCSB_Osoba.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TField.h"
#include "TMainWindow_SK.h"

#include <QLineEdit>
#include <QMessageBox>

namespace {

using namespace kvorix::testkit;

class PersonsJourney : public ClerkJourney {
protected:
    TCSB_Osoba *openPersonsList()
    {
        m_list = ClerkJourney::openPersonsList();
        return m_list;
    }

    static QString currentRC(TCSB_Osoba *list)
    {
        TDataSet *ds = list->GetDataSet();
        return ds->isEmpty() ? QString() : ds->fieldByName(QStringLiteral("RC")).asString().trimmed();
    }

    // The list's grid takes the keyboard (a click on it), then its row of
    // the person is reached by Ctrl+Home and Down.
    static ::testing::AssertionResult goToPerson(TCSB_Osoba *list, const QString &rc)
    {
        TDBGrid *grid = list->grid();
        if (!hasKeyboard(grid)) {
            click(grid->viewport(), QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 5));
            if (!waitUntil([grid] { return hasKeyboard(grid); }))
                return ::testing::AssertionFailure() << "the grid never took the keyboard";
        }
        keys(QStringLiteral("ctrl+Home"));
        waitUntil([grid] { return grid->currentIndex().row() == 0; });
        for (int i = 0; i < 20 && currentRC(list) != rc; ++i) {
            const int row = grid->currentIndex().row();
            keys(QStringLiteral("Down"));
            if (!waitUntil([grid, row] { return grid->currentIndex().row() != row; }, 5000))
                break;
        }
        if (currentRC(list) != rc)
            return ::testing::AssertionFailure() << "no row of " << rc.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Replaces an edit's text by typing (the emptied edit when text is empty).
    static void retype(QLineEdit *edit, const QString &text)
    {
        ASSERT_TRUE(tabTo(edit)) << edit->objectName().toStdString();
        keys(QStringLiteral("ctrl+a"));
        keys(QStringLiteral("BackSpace"));
        ASSERT_TRUE(waitUntil([edit] { return edit->text().isEmpty(); }));
        if (!text.isEmpty())
            type(text);
        ASSERT_TRUE(waitUntil([edit, text] { return edit->text() == text; }))
            << edit->objectName().toStdString() << ": " << edit->text().toStdString();
    }

    // The person form opened by the key, edited, saved with F12.
    void inPersonForm(const QString &openKey, const std::function<void(TBRF_Osoba *)> &edit)
    {
        // The keyboard is back in the list after the form before.
        ASSERT_TRUE(waitUntil([this] { return hasKeyboard(m_list->grid()); })) << "the list lost the keyboard";
        ASSERT_TRUE(throughModal(QStringLiteral("TBRF_Osoba"), [&] { keys(openKey); }, [&](QWidget *w) {
            auto *form = qobject_cast<TBRF_Osoba *>(w);
            ASSERT_TRUE(form);
            ASSERT_TRUE(waitUntil([form] { return hasKeyboard(form->DBE_RC); })) << "the form's first edit";
            edit(form);
            if (::testing::Test::HasFatalFailure())
                return;
            keys(QStringLiteral("F12"));
            EXPECT_TRUE(waitUntil([form] { return !form->isVisible(); })) << "the form stayed open";
        }));
    }

    void addPerson(const QString &rc, const QString &jmeno, const QString &prijmeni, const QString &card)
    {
        inPersonForm(QStringLiteral("F4"), [&](TBRF_Osoba *form) {
            type(rc);
            ASSERT_TRUE(waitUntil([&] { return form->DBE_RC->text() == rc; }));
            retype(form->DBE_Jmeno, jmeno);
            retype(form->DBE_Prijmeni, prijmeni);
            retype(form->DBE_KodKarty, card);
        });
    }

    TCSB_Osoba *m_list = nullptr;
};

TEST_P(PersonsJourney, PersonsTypedEditedGivenANewCardAndDeletedAreListedAndPrintedOnceWithTheirCards)
{
    TCSB_Osoba *list = openPersonsList();
    ASSERT_TRUE(list);
    // The grid takes the keyboard; the list's keys reach it from there.
    click(list->grid()->viewport());
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));

    addPerson(QStringLiteral("7001"), QStringLiteral("Adam"), QStringLiteral("Novak"), QStringLiteral("K-1001"));
    addPerson(QStringLiteral("7002"), QStringLiteral("Bara"), QStringLiteral("Svobodova"), QStringLiteral("K-1002"));
    addPerson(QStringLiteral("7003"), QStringLiteral("Cyril"), QStringLiteral("Dvorak"), QStringLiteral("K-1003"));
    ASSERT_EQ(rows(QStringLiteral("select RC from Osoba order by RC")),
              (QStringList{"7001", "7002", "7003"}))
        << takeMessages().join(u'\n').toStdString();

    // Adam's surname corrected.
    ASSERT_TRUE(goToPerson(list, QStringLiteral("7001")));
    inPersonForm(QStringLiteral("F5"), [](TBRF_Osoba *form) { retype(form->DBE_Prijmeni, QStringLiteral("Novotny")); });
    // Bara gives her card back, then gets a new one.
    ASSERT_TRUE(goToPerson(list, QStringLiteral("7002")));
    inPersonForm(QStringLiteral("F5"), [](TBRF_Osoba *form) { retype(form->DBE_KodKarty, QString()); });
    ASSERT_TRUE(goToPerson(list, QStringLiteral("7002")));
    inPersonForm(QStringLiteral("F5"), [](TBRF_Osoba *form) { retype(form->DBE_KodKarty, QStringLiteral("K-2002")); });
    // Cyril leaves: deleted after the question, answered Yes by its button.
    ASSERT_TRUE(goToPerson(list, QStringLiteral("7003")));
    QString question;
    ASSERT_TRUE(throughModal(QStringLiteral("QMessageBox"), [] { keys(QStringLiteral("F8")); }, [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        question = box->text();
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        ASSERT_TRUE(yes);
        ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); }));
        ASSERT_TRUE(tabTo(yes));
        keys(QStringLiteral("Return"));
        waitUntil([box] { return !box->isVisible(); });
    }));
    EXPECT_TRUE(question.startsWith(QStringLiteral("Opravdu si přejete zrušit aktuální záznam tabulky"))) << question.toStdString();
    ASSERT_TRUE(waitUntil([list] { return list->GetDataSet()->active() && currentRC(list) != QStringLiteral("7003"); }));

    // The database: two persons, each with one open card; the given-back card
    // closed, the deleted person's rows gone.
    EXPECT_EQ(rows(QStringLiteral("select RC, Jmeno, Prijmeni from Osoba order by RC")),
              (QStringList{"7001|Adam|Novotny", "7002|Bara|Svobodova"}));
    EXPECT_EQ(rows(QStringLiteral("select RC, KodKarty from PrirazeniKarty where DatumVraceni is null order by RC")),
              (QStringList{"7001|K-1001", "7002|K-2002"}));
    EXPECT_EQ(rows(QStringLiteral("select KodKarty from PrirazeniKarty where DatumVraceni is not null")),
              QStringList{"K-1002"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PracovniPomer where RC = '7003'")), QStringList{"0"});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from Karta where Kod = 'K-1003'")), QStringList{"0"});

    // The list: each person once, with the card held now.
    QStringList listed;
    TDataSet *ds = list->GetDataSet();
    for (ds->first(); !ds->eof(); ds->next())
        listed << ds->fieldByName(QStringLiteral("RC")).asString().trimmed() + u'|'
                      + ds->fieldByName(QStringLiteral("KodKarty")).asString().trimmed();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"7001|K-1001", "7002|K-2002"}));

    // The printed employee list names each person once; the cards' list the cards held now.
    const QString employees = printFromReportManager(QStringLiteral("Seznam zaměstnanců"));
    EXPECT_EQ(employees.count(QStringLiteral("Novotny")), 1) << employees.toStdString();
    EXPECT_EQ(employees.count(QStringLiteral("Svobodova")), 1) << employees.toStdString();
    EXPECT_FALSE(employees.contains(QStringLiteral("Dvorak")));
    EXPECT_FALSE(employees.contains(QStringLiteral("Novak")));
    const QString cards = printFromReportManager(QStringLiteral("Karty zaměstnanců"));
    EXPECT_EQ(cards.count(QStringLiteral("K-1001")), 1) << cards.toStdString();
    EXPECT_EQ(cards.count(QStringLiteral("K-2002")), 1) << cards.toStdString();
    EXPECT_FALSE(cards.contains(QStringLiteral("K-1002")));
    EXPECT_FALSE(cards.contains(QStringLiteral("K-1003")));
    EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(Db, PersonsJourney, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
