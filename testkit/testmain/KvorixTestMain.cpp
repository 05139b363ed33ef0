#include "MachineNumbers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    // Set before anything of Qt starts; an outer setting wins.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // As in the program, whatever application object a test makes.
    keepMachineNumbersInCForm();
    // The program takes its formats from the language it chooses, never from
    // the machine: tests name the formats they need, and run alike under any
    // locale of the machine (the C library's follows the environment still).
    QLocale::setDefault(QLocale::c());
    // What the program keeps in the user's state folder (the spools of
    // history reads, the drivers' import files) stays with this test program;
    // a test program that a test runs as its child (and may kill) shares it.
    std::string state = (std::filesystem::temp_directory_path() / "kvorix-test-state.XXXXXX").string();
    const bool ownState = !getenv("KVORIX_TEST_STATE_HOME") && mkdtemp(state.data()) != nullptr;
    if (ownState) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        setenv("KVORIX_TEST_STATE_HOME", state.c_str(), 1);
        // So do the program's data (the records of running restores): test
        // programs running at once, here or in another build, never share them.
        const std::string data = state + "/share";
        std::error_code ignored;
        if (std::filesystem::create_directory(data, ignored))
            setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (ownState) {
        std::error_code ignored;
        std::filesystem::remove_all(state, ignored);
    }
    return result;
}
