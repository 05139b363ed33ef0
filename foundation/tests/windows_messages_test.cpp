/*
 * Checks the message boxes, the input dialogs and the record picker, from the text of a message to
 * the answer its caller gets. Most of these calls block until the user answers, so the tests
 * answer in two ways: a handler set with setMessageHandler replaces the box and receives the
 * request, or a function given to whenModal beforehand works on the window actually shown. A
 * handler refers to variables of its test, so the previous one is put back before the test ends.
 * SelectSQLRecordTest gives its tests a small database in memory.
 */
#include "GMessags.h"
#include "TGException.h"
#include "WindowTitle.h"
#include "windows_test_util.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <thread>

TEST(MessageText, BarsAndCarriageReturnsBecomeLineBreaks)
{
    // A carriage return followed by a line feed gives one break, not two, while each bar gives its
    // own: "||" becomes two. Text with none of these comes back as it was.
    const std::pair<const char *, const char *> cases[] = {
        {"Jedna|Dvě", "Jedna\nDvě"},
        {"||", "\n\n"},
        {"Chyba v metodě X !\rDůvod", "Chyba v metodě X !\nDůvod"},
        {"Soubor existuje.\r\nPřepsat?", "Soubor existuje.\nPřepsat?"},
        {"Bez zalomení", "Bez zalomení"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(PrepareMsgText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(MessageText, EachKindHasItsCaptionIconButtonsAndDefault)
{
    using B = TMsgButton;
    // first chooses the default button: true takes the first of the list, false the refusing one.
    // With three buttons that is No, the second, and not Cancel at the end. The kinds with a
    // single Ok appear only with true. The spaces around a caption belong to it.
    struct Case {
        TMsgKind kind;
        bool first;
        const char *caption;
        TMsgIcon icon;
        QList<B> buttons;
        B defaultButton;
    } cases[] = {
        {TMsgKind::Error, true, " Chyba ", TMsgIcon::Error, {B::Ok}, B::Ok},
        {TMsgKind::Info, true, " Informace ", TMsgIcon::Information, {B::Ok}, B::Ok},
        {TMsgKind::WarnInfo, true, " Varování ", TMsgIcon::Warning, {B::Ok}, B::Ok},
        {TMsgKind::WarnQuest, true, " Varování ", TMsgIcon::Warning, {B::Ok, B::Cancel}, B::Ok},
        {TMsgKind::WarnQuest, false, " Varování ", TMsgIcon::Warning, {B::Ok, B::Cancel}, B::Cancel},
        {TMsgKind::Quest, true, " Dotaz ", TMsgIcon::Question, {B::Yes, B::No}, B::Yes},
        {TMsgKind::Quest, false, " Dotaz ", TMsgIcon::Question, {B::Yes, B::No}, B::No},
        {TMsgKind::CancelQuest, true, " Dotaz ", TMsgIcon::Question, {B::Yes, B::No, B::Cancel}, B::Yes},
        {TMsgKind::CancelQuest, false, " Dotaz ", TMsgIcon::Question, {B::Yes, B::No, B::Cancel}, B::No},
    };
    for (const Case &c : cases) {
        const TMessageRequest r = messageRequest(c.kind, QStringLiteral("a|b"), c.first);
        EXPECT_EQ(r.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(r.icon, c.icon);
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.defaultButton, c.defaultButton) << c.caption << c.first;
        // The request already carries the converted text, so a handler or a box need not deal with
        // bars.
        EXPECT_EQ(r.text, QStringLiteral("a\nb"));
    }
}

TEST(MessageBoxes, AnswersMapToTheResultsOfEachKind)
{
    std::optional<TMsgButton> answer;
    QList<TMsgKind> asked;
    // The handler reads answer at the time of each call, so setting the variable decides how the
    // next box is answered.
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &r) {
        asked.append(r.kind);
        return answer;
    });
    answer = TMsgButton::Yes;
    EXPECT_TRUE(QuestMsg(QStringLiteral("?")));
    EXPECT_EQ(CancelQuestMsg(QStringLiteral("?")), mrYes);
    answer = TMsgButton::No;
    EXPECT_FALSE(QuestMsg(QStringLiteral("?")));
    EXPECT_EQ(CancelQuestMsg(QStringLiteral("?")), mrNo);
    // No button at all: a three-way question turns this into mrCancel, and a warning question into
    // false, the same as a refusal.
    answer = std::nullopt; // closed
    EXPECT_EQ(CancelQuestMsg(QStringLiteral("?")), mrCancel);
    EXPECT_FALSE(WarnQuestMsg(QStringLiteral("?")));
    answer = TMsgButton::Ok;
    EXPECT_TRUE(WarnQuestMsg(QStringLiteral("?")));
    ErrorMsg(QStringLiteral("!"));
    EXPECT_EQ(asked.last(), TMsgKind::Error);
    // The handler refers to answer and asked, which end with this test; left in place, it would
    // use them after they are gone.
    setMessageHandler(previous);
}

TEST(MessageBoxes, ActionWorkShowsItsFailureAndASilentAbortOnlyWhereAsked)
{
    QList<TMessageRequest> shown;
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &r) {
        shown.append(r);
        return std::optional<TMsgButton>(TMsgButton::Ok);
    });
    EXPECT_TRUE(runShowingErrors([] {}));
    // false means that the work did not finish, whether or not anything was shown. Here the abort
    // gives false and the list stays empty; only the TGException below adds the first message.
    EXPECT_FALSE(runShowingErrors([] { throw EAbort(QStringLiteral("stopped")); }));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(runShowingErrors([] { throw TGException(QStringLiteral("Nejde to.")); }));
    // An assertion and not an expectation, because the next lines index the list. Messages add up
    // through the test, so the sizes run 1, 2 and 4.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, TMsgKind::Error);
    EXPECT_EQ(shown[0].text, QStringLiteral("Nejde to."));
    // The variant for the windows that show an abort's text as well.
    EXPECT_FALSE(runShowingEveryError([] { throw EAbort(QStringLiteral("stopped")); }));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text, QStringLiteral("stopped"));
    // The user's own Storno is information, in both.
    class Cancelled : public TGException, public TCancelledByUser {
    public:
        using TGException::TGException;
    };
    EXPECT_FALSE(runShowingErrors([] { throw Cancelled(QStringLiteral("Přerušeno.")); }));
    EXPECT_FALSE(runShowingEveryError([] { throw Cancelled(QStringLiteral("Přerušeno.")); }));
    ASSERT_EQ(shown.size(), 4);
    // Entries 2 and 3 come from the two calls just made, one for each variant.
    for (int i : {2, 3}) {
        EXPECT_EQ(shown[i].kind, TMsgKind::Info);
        EXPECT_EQ(shown[i].icon, TMsgIcon::Information);
        EXPECT_EQ(shown[i].text, QStringLiteral("Přerušeno."));
    }
    setMessageHandler(previous);
}

TEST(MessageBoxes, EnterAnswersTheDefaultButtonOfTheShownBox)
{
    QString shownText, shownCaption;
    QStringList buttons;
    // Set before the question is asked, because QuestMsg returns only once the box is closed. The
    // texts are copied out here, while the box exists, and compared afterwards.
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        shownCaption = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text());
        // Enter goes to the box and not to a button, so the default one answers. The question is
        // asked with false, which makes No the default, and QuestMsg returns false.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
    });
    EXPECT_FALSE(QuestMsg(QStringLiteral("První řádek|druhý řádek"), false));
    EXPECT_EQ(shownText, QStringLiteral("První řádek\ndruhý řádek"));
    EXPECT_EQ(shownCaption, QStringLiteral(" Dotaz "));
    // The order of the buttons in a box depends on the platform's style, so they are sorted before
    // the comparison.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("Ano"), QStringLiteral("Ne")}));

    // Esc on a real box gives the same result as the closed box in the handler test, mrCancel.
    whenModal([](QWidget *w) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &escape);
    });
    EXPECT_EQ(CancelQuestMsg(QStringLiteral("Uložit?")), mrCancel);
}

TEST(MessageBoxes, WithoutWindowsTheDefaultButtonAnswers)
{
    // Code running outside the application's thread cannot show a window.
    bool quest = true, warn = false;
    TModalResult cancelQuest = mrNone;
    std::thread worker([&] {
        quest = QuestMsg(QStringLiteral("Pokračovat?"), false);
        warn = WarnQuestMsg(QStringLiteral("Pokračovat?"), true);
        cancelQuest = CancelQuestMsg(QStringLiteral("Uložit?"), true);
    });
    // The results may be read only after the join; before it the worker could still be writing
    // them.
    worker.join();
    EXPECT_FALSE(quest);
    EXPECT_TRUE(warn);
    EXPECT_EQ(cancelQuest, mrYes);
}

// A long title shows whole: the dialog is as wide as the title bar needs, its
// buttons at its right edge.
TEST(InputDialogs, ALongTitleWidensTheDialog)
{
    // The caller owns the created dialog. It is measured without being shown, so its size must be
    // settled when it is created.
    std::unique_ptr<QDialog> dialog(createInputDialog(nullptr, QStringLiteral("Vytvoření nového nastavení "
                                                                              "řazení/skupinování a ještě delší titulek"),
                                                      QStringLiteral("Název nastavení:"), 30, QChar(), QString()));
    EXPECT_GE(dialog->width(), titleFittingWidth(dialog.get()));
    const auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("ButtonOK"));
    ASSERT_TRUE(ok);
    // QRect::right() is the left edge plus the width less 1, so a value of width - 11 leaves 10
    // pixels free beside the button.
    EXPECT_EQ(ok->geometry().right(), dialog->width() - 11);
}

TEST(InputDialogs, OkTakesTheTextAndCancelKeepsIt)
{
    QString text = QStringLiteral("původní");
    whenModal([](QWidget *w) {
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("EditText"));
        // The '*' passed to InputPassword hides the typing; Input, called further down, shows it
        // as it is.
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit->maxLength(), 8);
        EXPECT_EQ(w->size(), QSize(395, 90));
        EXPECT_EQ(edit->geometry().topLeft(), QPoint(15, 45));
        EXPECT_EQ(w->findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->text(), QStringLiteral("Storno"));
        // Eleven characters go into an edit limited to 8, which cuts them to "tajné he", and that
        // is the text the caller gets.
        edit->setText(QStringLiteral("tajné heslo"));
        w->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
    });
    EXPECT_TRUE(InputPassword(nullptr, QStringLiteral("Přihlášení"), QStringLiteral("Heslo:"), 8, QChar('*'), text));
    EXPECT_EQ(text, QStringLiteral("tajné he"));

    whenModal([](QWidget *w) {
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("EditText"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        edit->setText(QStringLiteral("jiný"));
        w->findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->click();
    });
    EXPECT_FALSE(Input(nullptr, QStringLiteral("Název"), QStringLiteral("Zadejte název:"), 0, text));
    // The edit held "jiný" when it was cancelled, yet the caller's string still has the result of
    // the first dialog: it is written only on OK.
    EXPECT_EQ(text, QStringLiteral("tajné he"));

    // Enter on the focused "Storno" cancels; it does not press the default OK.
    whenModal([](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("EditText"))->setText(QStringLiteral("jiný"));
        auto *cancel = w->findChild<QPushButton *>(QStringLiteral("ButtonCancel"));
        // The key is sent to the focused button itself. If the default OK took it, Input would
        // return true and the text would become "jiný".
        cancel->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(cancel, &enter);
    });
    EXPECT_FALSE(Input(nullptr, QStringLiteral("Název"), QStringLiteral("Zadejte název:"), 0, text));
    EXPECT_EQ(text, QStringLiteral("tajné he"));
}

class SelectSQLRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A named connection leaves the default one alone; TearDown removes it by the same name.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("select_record"));
        // A database in memory lives only as long as its connection, so each test starts with just
        // the two rows inserted below.
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE Osoba (ID INTEGER, Jmeno TEXT)"));
        q.exec(QStringLiteral("INSERT INTO Osoba VALUES (10, 'Novák'), (20, 'Svoboda')"));
    }
    void TearDown() override
    {
        db.close();
        // The handle has to let go of the connection first; removing one that is still in use
        // makes Qt warn and leaves open queries invalid.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("select_record"));
    }
    // Runs the picker and lets answer act on its dialog and combo box. The function is handed over
    // first, because SelectSQLRecord blocks until the dialog closes. ID supplies the result and
    // Jmeno the text of the items.
    QVariant select(const QString &sql, std::function<void(QDialog *, QComboBox *)> answer)
    {
        whenModal([answer](QWidget *w) {
            answer(qobject_cast<QDialog *>(w), w->findChild<QComboBox *>());
        });
        return SelectSQLRecord(nullptr, QStringLiteral("Výběr"), QStringLiteral("Osoba:"), db, sql,
                               QStringLiteral("ID"), QStringLiteral("Jmeno"));
    }
    QSqlDatabase db;
};

TEST_F(SelectSQLRecordTest, OkGivesTheKeyNullWhenNothingChosenAndCancelNothing)
{
    // Sorted by name, Novák is item 0 and Svoboda item 1, so choosing index 1 must give the key
    // 20.
    const QString sql = QStringLiteral("SELECT ID, Jmeno FROM Osoba ORDER BY Jmeno");
    const QVariant chosen = select(sql, [](QDialog *d, QComboBox *c) {
        EXPECT_EQ(c->count(), 2);
        EXPECT_EQ(c->itemText(1), QStringLiteral("Svoboda"));
        EXPECT_EQ(c->maxVisibleItems(), 25);
        c->setCurrentIndex(1);
        d->accept();
    });
    EXPECT_EQ(chosen.toInt(), 20);

    // Nothing is chosen when the dialog opens. OK then gives a valid but null value, while Cancel
    // gives an invalid one even after a choice, so a caller has to ask isValid() first to tell the
    // two apart.
    const QVariant none = select(sql, [](QDialog *d, QComboBox *) { d->accept(); });
    EXPECT_TRUE(none.isValid());
    EXPECT_TRUE(none.isNull());

    const QVariant cancelled = select(sql, [](QDialog *d, QComboBox *c) {
        c->setCurrentIndex(0);
        d->reject();
    });
    EXPECT_FALSE(cancelled.isValid());
}

TEST_F(SelectSQLRecordTest, TheDropDownShowsTwentyFiveRows)
{
    // With the two rows of SetUp this makes 102, far more than the 25 that may show. arg puts the
    // number in both places: the first row is 100, 'Osoba 100'.
    QSqlQuery q(db);
    for (int i = 0; i < 100; ++i)
        q.exec(QStringLiteral("INSERT INTO Osoba VALUES (%1, 'Osoba %1')").arg(100 + i));
    int visibleRows = 0;
    select(QStringLiteral("SELECT ID, Jmeno FROM Osoba"), [&](QDialog *d, QComboBox *c) {
        c->showPopup();
        // The list gets its final size while events are processed; measured straight after
        // showPopup, the height might not be settled.
        QCoreApplication::processEvents();
        QAbstractItemView *list = c->view();
        // The height of the visible area divided by that of one row, in whole numbers, gives the
        // rows that fit completely.
        visibleRows = list->viewport()->height() / list->sizeHintForRow(0);
        c->hidePopup();
        d->reject();
    });
    EXPECT_EQ(visibleRows, 25);
}

TEST_F(SelectSQLRecordTest, QueryErrorsReachTheCaller)
{
    // No answer is prepared for a dialog, so the error of the missing table has to be thrown
    // before one opens and blocks.
    EXPECT_THROW(SelectSQLRecord(nullptr, QString(), QString(), db, QStringLiteral("SELECT * FROM Chybi"),
                                 QStringLiteral("ID"), QStringLiteral("Jmeno")),
                 TGException);
}
