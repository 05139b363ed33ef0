#pragma once
// A picture of a window or a page that a test made, kept to be looked at only
// where KVORIX_SCREENSHOT_DIR names a folder: otherwise a run leaves nothing
// behind. Either way the picture must have been made.

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

inline void keepPicture(const QImage &picture, const QString &name)
{
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    const QString folder = qEnvironmentVariable("KVORIX_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        EXPECT_TRUE(picture.save(folder + u'/' + name)) << name.toStdString();
}
