// One graphical application for the whole test program (offscreen unless the
// environment chooses another platform), made before the first test and ended
// after the last. It carries the program's own name, as a program started by
// hand would.

#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char *argv[] = {program_invocation_short_name, nullptr};
        if (!QCoreApplication::instance())
            m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
