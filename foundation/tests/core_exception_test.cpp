/*
 * Checks that what() returns the message as UTF-8 and follows a later setMessage(), and pins the
 * wording of methodErrorPrefix().
 */
#include "TGException.h"
#include <gtest/gtest.h>

TEST(TGException, CarriesTheMessageAsUtf8ForWhat)
{
    TGException e(QStringLiteral("Chyba čtení"));
    EXPECT_EQ(e.message(), QStringLiteral("Chyba čtení"));
    EXPECT_STREQ(e.what(), "Chyba čtení");
    e.setMessage(methodErrorPrefix(QStringLiteral("setContext")));
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Chyba v metodě setContext !"));
}
