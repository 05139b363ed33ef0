// One application object for the window tests (offscreen).
#include <gtest/gtest.h>
#include <QApplication>

namespace {
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and uses argv for its whole life, so both are
        // static and outlive SetUp.
        static int argc = 1;
        static char name[] = "foundation_windows_tests";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication *m_app = nullptr;
};

// Registered during static initialisation; googletest owns the environment and deletes it.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace
