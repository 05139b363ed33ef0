#pragma once
// A modal question with three freely captioned buttons, answering the number
// of the button pressed.

#include <QDialog>
#include <QSize>

class QLabel;
class QPushButton;

// The label's width for the message's width on the form: 50 more, at most 700.
int threeButtonsLabelWidth(int messageWidth);
// The dialog's size for the label's size once the message is wrapped in it.
QSize threeButtonsDialogSize(const QSize &label);

class TThreeButtonsDialogForm : public QDialog {
    Q_OBJECT
public:
    TThreeButtonsDialogForm(QWidget *owner, const QString &caption, const QString &message,
                            const QString &caption1, const QString &caption2, const QString &caption3,
                            int defaultButton);

    // 1, 2 or 3: the button that closed the dialog, else the default button's
    // number (1 without one).
    int buttonNumber() const { return m_result; }

    QLabel *LabelTextMessage;
    QPushButton *B_1;
    QPushButton *B_2;
    QPushButton *B_3;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void pressed(int number);

    QWidget *m_owner;
    int m_result = 1;
};

int ShowThreeButtonsDialog(QWidget *owner, const QString &caption, const QString &message, const QString &caption1,
                           const QString &caption2, const QString &caption3, int defaultButton);
