// A settings upload whose every person the terminal cannot hold, with the
// real Orvel driver against the simulator: the terminal keeps the cards it
// had (among them the cards given back and of persons whose access ended),
// the user at the screen is asked whether to empty them and they are emptied
// only when told; a task nobody watches keeps them. The result says which.

#include "TerminalDbTest.h"

#include "GMessags.h"
#include "OrvelSimulator.h"
#include "THeadlessProgress.h"
#include "TTerminalTaskRunner.h"

#include <gtest/gtest.h>

namespace {

using kvorix::testkit::OrvelSimulator;

class KeptPersonList : public TerminalDbTest {
protected:
    void permit(const QString &rc, const QString &personalNumber)
    {
        exec(QStringLiteral("insert into PovoleniPristupuOsoby (Terminal, RC, OsobniCislo, DatumNastupu, PlatnostOd, "
                            "Pristup, DobaPristupuPredSmenou, DobaPristupuPoSmene, PovoleniSpinaniRele) "
                            "values ('T1', :rc, :oc, :dn, :od, 0, :b, :a, 0)"),
             {rc, personalNumber, wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1)), wall(0), wall(0)});
    }
};

TEST_P(KeptPersonList, AnUploadOfOnlyPersonsTheTerminalCannotHoldAsksBeforeEmptyingItsList)
{
    const struct {
        const char *what;
        bool watched;
        TMsgButton answer;
        int cardsAfter;
        const char *fate;
    } cases[] = {
        {"the user empties the list", true, TMsgButton::Yes, 0, "Seznam karet v terminálu byl vyprázdněn."},
        {"the user keeps the list", true, TMsgButton::No, 2,
         "Terminál si ponechal svůj dosavadní seznam karet (počet karet: 2)."},
        {"nobody watches the task", false, TMsgButton::Yes, 2,
         "Terminál si ponechal svůj dosavadní seznam karet (počet karet: 2)."},
    };
    OrvelSimulator terminal(30, 1);
    addOrvel(QStringLiteral("T1"), QStringLiteral("Vrátnice"), terminal.port());
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("000000C001"));
    addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("000000C002"));
    addPerson(QStringLiteral("RC3"), QStringLiteral("3"), QStringLiteral("12AB"), QStringLiteral("Krátký"));
    auto task = runner();
    TAgentStatusNotificator::TWindows windows;
    windows.progress = [](const QString &caption, bool) -> std::unique_ptr<TAbstractProgress> {
        return std::make_unique<THeadlessProgress>(caption);
    };
    task->setWindows(windows);

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The two persons the terminal holds.
        exec(QStringLiteral("delete from PovoleniPristupuOsoby"));
        permit(QStringLiteral("RC1"), QStringLiteral("1"));
        permit(QStringLiteral("RC2"), QStringLiteral("2"));
        task->setShowUI(false);
        ASSERT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmSettings, QStringLiteral("T1")), 0)
            << task->lastReporter()->GetLogText().toStdString();
        ASSERT_EQ(terminal.cardsInUse(), 2);

        // Their access ends; the one person who has it has a code the terminal cannot hold.
        exec(QStringLiteral("delete from PovoleniPristupuOsoby"));
        permit(QStringLiteral("RC3"), QStringLiteral("3"));
        task->setShowUI(c.watched);
        QStringList asked;
        const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
            if (request.text.contains(QStringLiteral("vyprázdnit"))) {
                asked << request.text;
                return std::optional<TMsgButton>(c.answer);
            }
            // The result's offer of its error list is declined.
            return std::optional<TMsgButton>(request.defaultButton);
        });
        EXPECT_EQ(task->RunTerminalTask(TTerminalTaskRunner::tmSettings, QStringLiteral("T1")),
                  TAgentStatusNotificator::arError);
        setMessageHandler(previous);

        if (c.watched) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0], QStringLiteral(
                                    "Do terminálu \"T1\" nelze přenést žádnou z osob seznamu (počet osob: 1); důvody "
                                    "uvede výsledek úlohy.\nTerminál si proto ponechal svůj dosavadní seznam karet "
                                    "(počet karet: 2) a karty z něj dál otevírají dveře, i karty již vrácené a karty "
                                    "osob, které přístup ztratily.\n\nPřejete si seznam karet v terminálu vyprázdnit?"));
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
        EXPECT_EQ(terminal.cardsInUse(), c.cardsAfter);
        const QString result = task->lastReporter()->GetLogText();
        EXPECT_TRUE(result.contains(QStringLiteral("Uživatel: Jan Krátký (12AB) má příliš krátký kód identifikačního "
                                                   "média.")))
            << result.toStdString();
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.fate))) << result.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, KeptPersonList, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
