/*
 * Checks that a shared library is opened at the first symbol lookup, that a failed lookup raises a
 * TGException with the name in its text, and that module paths follow the executable. The tests
 * open the C math library, either through a TLazyLibrary of their own or through the shared one
 * behind mathLibrary(), which lazymath::cos uses. failureOf turns the exception into text that can
 * be compared.
 */
#include "LazyLibrary.h"
#include "ProgramFolder.h"
#include "TGException.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// The C library's cos through a library opened by its soname.
TLazyLibrary &mathLibrary()
{
    // Kept for the whole process. The first test expects it still unopened, so nothing may call
    // lazymath::cos before that test.
    static TLazyLibrary library(QStringLiteral("libm.so.6"));
    return library;
}

namespace lazymath {
KVORIX_LAZY_FUNCTION(mathLibrary, cos)
}

// Empty when the lookup raised nothing, so an unexpected success fails the caller's comparison.
QString failureOf(TLazyLibrary &library, const char *name)
{
    try {
        library.symbol(name);
    } catch (const TGException &e) {
        return e.message();
    }
    return QString();
}

TEST(LazyLibrary, OpensAtTheFirstCallAndNotBefore)
{
    TLazyLibrary library(QStringLiteral("libm.so.6"));
    EXPECT_FALSE(library.isLoaded());
    EXPECT_NE(library.symbol("sin"), nullptr);
    EXPECT_TRUE(library.isLoaded());

    EXPECT_FALSE(mathLibrary().isLoaded());
    EXPECT_DOUBLE_EQ(lazymath::cos(0.0), 1.0);
    EXPECT_DOUBLE_EQ(lazymath::cos(M_PI), -1.0);
    EXPECT_TRUE(mathLibrary().isLoaded());
}

TEST(LazyLibrary, AMissingLibraryOrFunctionIsNamedInTheMessage)
{
    TLazyLibrary missing(QStringLiteral("libkvorix-no-such-library.so.7"));
    const QString library = failureOf(missing, "anything");
    EXPECT_TRUE(library.startsWith(QStringLiteral("Knihovnu \"libkvorix-no-such-library.so.7\" nelze načíst!\r")))
        << library.toStdString();
    EXPECT_FALSE(missing.isLoaded());
    // Asked again, it fails again rather than answering a null function.
    EXPECT_EQ(failureOf(missing, "anything"), library);

    TLazyLibrary math(QStringLiteral("libm.so.6"));
    const QString function = failureOf(math, "kvorix_no_such_function");
    EXPECT_TRUE(function.startsWith(
        QStringLiteral("Funkci \"kvorix_no_such_function\" v knihovně \"libm.so.6\" nelze najít!\r")))
        << function.toStdString();
}

TEST(LazyLibrary, ModulesLieBesideTheExecutableWhateverFolderTheProgramUses)
{
    const QString own = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    EXPECT_EQ(programModulePath(QStringLiteral("kvorix_mail")), own + QStringLiteral("/modules/libkvorix_mail.so"));
    setProgramFolder(QDir::tempPath());
    EXPECT_EQ(programModulePath(QStringLiteral("kvorix_mail")), own + QStringLiteral("/modules/libkvorix_mail.so"));
    // The choice is process-wide; an empty one restores the default for later tests.
    setProgramFolder(QString());
}

} // namespace
