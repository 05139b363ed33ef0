// One application object for the script tests (offscreen windows).
#include <QApplication>
#include <gtest/gtest.h>

namespace {
// Holds the QApplication that the widget tests need, created before the first test and deleted
// after the last.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps referring to argc and argv for its whole life, so they must outlive
        // SetUp.
        static int argc = 1;
        static char name[] = "scripts_tests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace
