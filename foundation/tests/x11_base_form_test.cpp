// The base form's keys on a real X server (run under Xvfb with the xcb
// platform): Enter typed by the user moves from field to field and presses the
// button that has the focus, so a form can be filled and confirmed from the
// keyboard alone.
#include "TAbstractForm.h"
#include "X11Keys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEST(BaseFormKeys, EnterMovesThroughTheFieldsAndPressesTheFocusedButton)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    TAbstractForm form;
    form.setWindowTitle(QStringLiteral("Přihlášení"));
    auto *layout = new QVBoxLayout(&form);
    auto *name = new QLineEdit;
    auto *password = new QLineEdit;
    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *storno = new QPushButton(QStringLiteral("Storno"));
    for (QWidget *w : std::initializer_list<QWidget *>{name, password, ok, storno})
        layout->addWidget(w);
    int okClicks = 0, stornoClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    QObject::connect(storno, &QPushButton::clicked, [&] { ++stornoClicks; });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &form; }));
    name->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == name; }));

    typeKeys(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == password; }));
    typeKeys(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == ok; }));
    typeKeys(QStringLiteral("Return"));
    EXPECT_TRUE(waitFor([&] { return okClicks == 1; })) << "Enter did not press the focused OK";
    EXPECT_EQ(stornoClicks, 0);
}
