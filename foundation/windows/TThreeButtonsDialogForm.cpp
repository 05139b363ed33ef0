/*
 * Builds and runs a modal question with three captioned buttons. The constructor lays everything
 * out once: the label's width, its wrapped height, then the fixed dialog size derived from both. A
 * click goes through pressed(), which stores the button's number and closes the dialog, and
 * ShowThreeButtonsDialog reads that number after exec() returns.
 */
#include "TThreeButtonsDialogForm.h"
#include "GSysUtil.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

int threeButtonsLabelWidth(int messageWidth)
{
    // The 50 extra pixels give slack before wrapping sets in: a message 200 wide gets a label of
    // 250, one 680 wide is held at 700 and wraps.
    return qMin(messageWidth + 50, 700);
}

QSize threeButtonsDialogSize(const QSize &label)
{
    // Both limits join without a jump: a label of 350 x 25 gives 400 x 125 by either branch. One
    // of 300 x 40 gives 400 x 140.
    const int height = label.height() >= 25 ? label.height() + 100 : 125;
    const int width = label.width() >= 350 ? label.width() + 50 : 400;
    return QSize(width, height);
}

TThreeButtonsDialogForm::TThreeButtonsDialogForm(QWidget *owner, const QString &caption, const QString &message,
                                                 const QString &caption1, const QString &caption2,
                                                 const QString &caption3, int defaultButton)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_owner(owner)
{
    setObjectName(QStringLiteral("ThreeButtonsDialogForm"));
    setWindowTitle(QStringLiteral("Dialog"));
    setFont(QFont(QStringLiteral("Tahoma")));
    resize(392, 98);

    LabelTextMessage = new QLabel(this);
    LabelTextMessage->setObjectName(QStringLiteral("LabelTextMessage"));
    LabelTextMessage->setTextFormat(Qt::PlainText);
    LabelTextMessage->setWordWrap(true);
    LabelTextMessage->move(22, 18);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelButtons"));
    panel->setFrameStyle(QFrame::NoFrame);
    B_1 = new QPushButton(panel);
    B_2 = new QPushButton(panel);
    B_3 = new QPushButton(panel);
    QPushButton *buttons[] = {B_1, B_2, B_3};
    const int lefts[] = {37, 148, 260};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setObjectName(QStringLiteral("B_%1").arg(i + 1));
        buttons[i]->setGeometry(lefts[i], 8, 100, 25);
        // Enter presses the focused button, else the default one.
        buttons[i]->setAutoDefault(true);
        // The buttons count from 0 here but are answered as 1 to 3, hence i + 1.
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { pressed(i + 1); });
    }
    setTabOrder(B_1, B_2);
    setTabOrder(B_2, B_3);

    // 1. Caption and message; the label wraps the message within its width.
    setWindowTitle(caption);
    const int labelWidth = threeButtonsLabelWidth(getTextWidth(this, message));
    LabelTextMessage->setText(message);
    // The height can be asked for only once the text is set and the width is known, since it
    // depends on where the lines break.
    LabelTextMessage->resize(labelWidth, LabelTextMessage->heightForWidth(labelWidth));
    // 2. The button captions.
    B_1->setText(caption1);
    B_2->setText(caption2);
    B_3->setText(caption3);
    // 3. The default button.
    m_result = 1;
    // A number outside 1 to 3 marks no button as default and leaves the answer at 1. A valid one
    // is also the answer when the dialog is closed without a click.
    if (defaultButton >= 1 && defaultButton <= 3) {
        QPushButton *chosen = buttons[defaultButton - 1];
        chosen->setDefault(true);
        chosen->setFocus();
        m_result = defaultButton;
    }
    // 4. The size follows the label; the button panel runs along the bottom.
    const QSize size = threeButtonsDialogSize(LabelTextMessage->size());
    setFixedSize(size);
    panel->setGeometry(0, size.height() - 41, size.width(), 41);
}

void TThreeButtonsDialogForm::pressed(int number)
{
    m_result = number;
    accept();
}

void TThreeButtonsDialogForm::showEvent(QShowEvent *event)
{
    // The dialog must not be centred over itself, so a reference form equal to it counts as none.
    if (QWidget *reference = referenceFormFor(m_owner); reference && reference != this)
        centerFormOverControl(this, reference);
    else
        centerWindow(this);
    QDialog::showEvent(event);
}

int ShowThreeButtonsDialog(QWidget *owner, const QString &caption, const QString &message, const QString &caption1,
                           const QString &caption2, const QString &caption3, int defaultButton)
{
    TThreeButtonsDialogForm dialog(owner, caption, message, caption1, caption2, caption3, defaultButton);
    // The result of exec() is not used: it tells only accepted from rejected, not which button was
    // pressed.
    dialog.exec();
    return dialog.buttonNumber();
}
