// Boxes opened from a form on a real X server with a window manager (run
// under Xvfb and openbox with the xcb platform): Enter and Esc typed by the
// user answer the message box, input box or file dialog in front, and never
// reach the form's button that opened it.
#include "GMessags.h"
#include "TAbstractForm.h"
#include "X11Keys.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// A window of its own in front of the form, active and taking the keys.
QWidget *boxInFront(const QWidget *form)
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != form && QApplication::activeWindow() == modal ? modal : nullptr;
}

// Keys typed from a timer, so that they go on while a box runs its own event
// loop: each step waits for its moment, then types. Past the deadline every
// box is closed, so that a box the keys did not answer cannot hang the test.
class KeyScript : public QObject {
public:
    struct Step {
        std::function<bool()> ready;
        QStringList xdotool;
    };
    explicit KeyScript(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.callOnTimeout(this, &KeyScript::tick);
        m_timer.start(20);
        m_clock.start();
    }
    bool finished() const { return m_steps.isEmpty(); }

private:
    void tick()
    {
        if (m_clock.elapsed() > 15000) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && !m_closed.contains(w)) {
                    m_closed << w;
                    dialog->reject();
                }
            return;
        }
        if (m_steps.isEmpty() || !m_steps.first().ready())
            return;
        const Step step = m_steps.takeFirst();
        QProcess::execute(QStringLiteral("xdotool"), step.xdotool);
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<QWidget *> m_closed;
};

struct BoxCase {
    const char *name;
    // Opens the box over the form and answers what it gave.
    std::function<QString(QWidget *form, const QString &folder)> open;
    // What the user types into the box, as xdotool commands.
    QList<QStringList> typed;
    QString expected; // "%1" stands for the folder
};

} // namespace

TEST(BoxesOverForms, EnterAndEscAnswerTheBoxAndNeverPressTheFormsButtonAgain)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    const auto key = [](const char *k) { return QStringList{QStringLiteral("key"), QLatin1String(k)}; };
    const auto type = [](const char *text) { return QStringList{QStringLiteral("type"), QString::fromUtf8(text)}; };
    const BoxCase cases[] = {
        {"warning, Enter",
         [](QWidget *, const QString &) {
             WarnInfoMsg(QStringLiteral("Není vyplněno jméno."));
             return QStringLiteral("ok");
         },
         {key("Return")},
         "ok"},
        {"question with Ano preselected, Enter",
         [](QWidget *, const QString &) { return QString::fromLatin1(QuestMsg(QStringLiteral("Smazat?"), true) ? "ano" : "ne"); },
         {key("Return")},
         "ano"},
        {"question with Ne preselected, Enter",
         [](QWidget *, const QString &) { return QString::fromLatin1(QuestMsg(QStringLiteral("Smazat?"), false) ? "ano" : "ne"); },
         {key("Return")},
         "ne"},
        {"question, Esc",
         [](QWidget *, const QString &) { return QString::fromLatin1(QuestMsg(QStringLiteral("Smazat?"), true) ? "ano" : "ne"); },
         {key("Escape")},
         "ne"},
        {"input box, text and Enter",
         [](QWidget *form, const QString &) {
             QString text;
             return Input(form, QStringLiteral("Nová sestava"), QStringLiteral("Název sestavy"), 40, text)
                 ? text
                 : QStringLiteral("storno");
         },
         {type("Mzdy"), key("Return")},
         "Mzdy"},
        {"file dialog, Enter",
         [](QWidget *form, const QString &dir) {
             return QFileDialog::getSaveFileName(form, QStringLiteral("Výběr exportního souboru"),
                                                 dir + QStringLiteral("/export.txt"), QString(), nullptr,
                                                 QFileDialog::DontUseNativeDialog);
         },
         {key("Return")},
         "%1/export.txt"},
        {"file dialog, Esc",
         [](QWidget *form, const QString &dir) {
             return QFileDialog::getSaveFileName(form, QStringLiteral("Výběr exportního souboru"),
                                                 dir + QStringLiteral("/export.txt"), QString(), nullptr,
                                                 QFileDialog::DontUseNativeDialog);
         },
         {key("Escape")},
         ""},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        TAbstractForm form;
        form.setWindowTitle(QStringLiteral("Export"));
        auto *layout = new QVBoxLayout(&form);
        auto *name = new QLineEdit;
        auto *run = new QPushButton(QStringLiteral("Export..."));
        layout->addWidget(name);
        layout->addWidget(run);
        int clicks = 0;
        std::optional<QString> answer;
        QObject::connect(run, &QPushButton::clicked, [&] {
            ++clicks;
            answer = c.open(&form, folder.path());
        });
        form.show();
        form.activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &form; }));
        run->setFocus();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == run; }));

        QList<KeyScript::Step> steps{{[&] { return true; }, key("Return")}};
        for (const QStringList &typed : c.typed)
            steps << KeyScript::Step{[&] { return boxInFront(&form) != nullptr; }, typed};
        KeyScript script(steps);
        EXPECT_TRUE(waitFor([&] { return answer.has_value() && script.finished(); }, 20000));
        // A key the form took from the box would have opened a second box by now.
        waitFor([&] { return clicks > 1; }, 300);
        EXPECT_EQ(clicks, 1) << "the form's button was pressed again";
        EXPECT_EQ(answer.value_or(QStringLiteral("(none)")).toStdString(),
                  QString(c.expected).replace(QStringLiteral("%1"), folder.path()).toStdString());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
