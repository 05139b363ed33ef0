/*
 * Checks which command line arguments count as a language switch: the first valid one wins, its
 * code is lowercased, and anything malformed gives an empty code.
 */
#include "GTranslate.h"
#include <gtest/gtest.h>

TEST(LanguageSwitch, ReadsSlashOrDashLangWithATwoLetterCode)
{
    const std::pair<QStringList, const char *> cases[] = {
        {{"kvorix", "/LANG:EN"}, "en"},
        {{"kvorix", "-lang:sk", "/U:novak"}, "sk"},
        {{"kvorix", "/LANG:"}, ""},
        {{"kvorix", "/LANG:eng"}, ""},
        {{"kvorix", "/LANG:../x"}, ""},
        {{"kvorix", "LANG:en"}, ""},
        {{"kvorix", "/LANGUAGE:en"}, ""},
        {{"kvorix", "/LANG:de", "-LANG:en"}, "de"},
        {{}, ""},
    };
    for (const auto &[arguments, code] : cases)
        EXPECT_EQ(languageSwitch(arguments), QString::fromLatin1(code)) << arguments.join(' ').toStdString();
    // Two characters, but one is a digit, so it is refused.
    EXPECT_FALSE(useLanguage(QStringLiteral("e1")));
}
