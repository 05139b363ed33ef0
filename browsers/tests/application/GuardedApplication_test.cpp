// The program's application object: an exception that leaves a handler of the
// event loop (here a timer's) is shown as an error and the loop goes on with
// the next event; a silent abort shows nothing. This program makes the
// application itself, as the program does.

#include "TGuardedApplication.h"

#include "CapturedMessages.h"
#include "TGException.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace {

class GuardedApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char *argv[] = {program_invocation_short_name, nullptr};
        m_app = new TGuardedApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    TGuardedApplication *m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new GuardedApplicationEnvironment);

TEST(GuardedApplication, AnExceptionMissedByAHandlerIsShownAndTheLoopGoesOn)
{
    kvorix::testkit::CapturedMessages captured;
    QObject context;
    int after = 0;
    QTimer::singleShot(0, &context, [] { throw TGException(QStringLiteral("Počet záznamů nelze zjistit.")); });
    QTimer::singleShot(0, &context, [] { throw EAbort(QString()); });
    QTimer::singleShot(0, &context, [] { throw std::runtime_error("standard failure"); });
    QTimer::singleShot(0, &context, [] { throw 42; });
    QTimer::singleShot(20, &context, [&] {
        ++after;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(captured.texts, (QStringList{QStringLiteral("Počet záznamů nelze zjistit."),
                                           QStringLiteral("standard failure"),
                                           QStringLiteral("Neočekávaná chyba programu.")}));
}

} // namespace
