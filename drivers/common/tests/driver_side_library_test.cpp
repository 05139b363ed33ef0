// The one way a driver opens a library beside it (its editor, its windows
// plug-in, an outside reader's kit): a name cannot lead out of its folder,
// and a missing library or function is an answer with the loader's reason.

#include "DriverSideLibrary.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using kvorix::driver::DriverSideLibrary;
using kvorix::driver::sideLibraryPath;

namespace {

TEST(DriverSideLibrary, ANameIsAFileOfItsFolderOnly)
{
    const struct {
        const char *name;
        bool plain;
    } cases[] = {{"Orvel_PE.so", true}, {"", false}, {"..", false}, {".", false}, {"../Orvel.so", false},
                 {"sub/x.so", false}, {"/usr/lib/x.so", false}};
    for (const auto &c : cases) {
        const QString path = sideLibraryPath(QStringLiteral("ParamsEd"), QString::fromUtf8(c.name));
        if (c.plain)
            EXPECT_TRUE(path.endsWith(QStringLiteral("/ParamsEd/") + QString::fromUtf8(c.name))) << c.name;
        else
            EXPECT_EQ(path, QString()) << c.name;
        // Such a path opens nothing, and says so.
        if (!c.plain) {
            DriverSideLibrary library(path);
            EXPECT_FALSE(library.loaded()) << c.name;
            EXPECT_FALSE(library.failure().isEmpty()) << c.name;
        }
    }
}

TEST(DriverSideLibrary, AMissingLibraryOrFunctionIsAnAnswerWithTheLoadersReason)
{
    const QString nowhere = QStringLiteral("/nonexistent/kvorix-side-library.so");
    DriverSideLibrary missing(nowhere);
    EXPECT_FALSE(missing.loaded());
    EXPECT_EQ(missing.symbol("anything"), nullptr);
    EXPECT_EQ(missing.failure(), QStringLiteral("Knihovnu \"%1\" nelze načíst!\r").arg(nowhere) + missing.reason());
    EXPECT_TRUE(missing.reason().contains(nowhere)) << missing.reason().toStdString();
    EXPECT_TRUE(missing.unload());

    DriverSideLibrary math(QStringLiteral("libm.so.6"));
    ASSERT_TRUE(math.loaded()) << math.failure().toStdString();
    EXPECT_NE(math.function<double (*)(double)>("cos"), nullptr);
    EXPECT_EQ(math.failure(), QString());
    EXPECT_EQ(math.symbol("kvorix_no_such_function"), nullptr);
    EXPECT_TRUE(math.failure().startsWith(
        QStringLiteral("Funkci \"kvorix_no_such_function\" v knihovně \"libm.so.6\" nelze najít!\r")))
        << math.failure().toStdString();
    EXPECT_TRUE(math.unload());
    EXPECT_FALSE(math.loaded());
    EXPECT_EQ(math.symbol("cos"), nullptr);
}

} // namespace
