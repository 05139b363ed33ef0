#include "HelpPages.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// F1 reaches the widget with the focus first, as the window system delivers it.
void pressF1(QWidget *widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, modifiers);
    QCoreApplication::sendEvent(widget, &press);
}

TEST(HelpKey, F1OpensThePageOfTheNearestHelpContextAroundTheFocus)
{
    QTemporaryDir folder;
    setProgramFolder(folder.path());
    QDir(folder.path()).mkdir(QStringLiteral("help"));
    for (const int context : {2110, 1263}) {
        QFile page(helpPageFile(context));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }
    QList<QUrl> opened;
    setHelpPageOpener([&opened](const QUrl &page) {
        opened << page;
        return true;
    });
    static bool installed = false;
    if (!installed)
        installHelpKey(*qApp);
    installed = true;

    // A dialog with its context; an edit in a page that has its own; a dialog
    // it owns that has none; and a window of nobody's without any.
    QDialog filters;
    setHelpContext(&filters, 2110);
    auto *layout = new QVBoxLayout(&filters);
    auto *condition = new QLineEdit(&filters);
    auto *page = new QWidget(&filters);
    setHelpContext(page, 1263);
    auto *inPage = new QLineEdit(page);
    layout->addWidget(condition);
    layout->addWidget(page);
    QDialog owned(&filters);
    auto *ownedEdit = new QLineEdit(&owned);
    QDialog alone;
    auto *aloneEdit = new QLineEdit(&alone);

    struct Case {
        const char *what;
        QWidget *focus;
        int context; // 0: nothing opened
    } cases[] = {
        {"an edit of the dialog", condition, 2110},
        {"an edit in a page with its own context", inPage, 1263},
        {"a dialog without one, owned by the dialog", ownedEdit, 2110},
        {"a window without any", aloneEdit, 0},
    };
    for (const Case &c : cases) {
        opened.clear();
        pressF1(c.focus);
        if (c.context) {
            ASSERT_EQ(opened.size(), 1) << c.what;
            EXPECT_EQ(opened.first().toLocalFile(), QFileInfo(helpPageFile(c.context)).absoluteFilePath()) << c.what;
        } else {
            EXPECT_TRUE(opened.isEmpty()) << c.what;
        }
    }
    // Shift+F1 and other keys are the widget's own.
    opened.clear();
    pressF1(condition, Qt::ShiftModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(condition, &other);
    EXPECT_TRUE(opened.isEmpty());

    setHelpPageOpener({});
    setProgramFolder(QString());
}

} // namespace
