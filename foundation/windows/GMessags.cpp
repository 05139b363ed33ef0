/*
 * Shows message requests as modal Qt boxes and builds small fixed-size dialogs for typing a text
 * or choosing one row of a query. A request made where no widgets can be used goes to the error
 * output instead. The input and selection dialogs start from one common frame and add their own
 * field to it, and they are placed over their owner before they run. Answers are read after exec()
 * returns, while the dialog still exists, so a dialog must outlive its own closing.
 */
#include "GMessags.h"
#include "DisabledForm.h"
#include "MessageBoxWindow.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TGException.h"
#include "WindowTitle.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {

// showMessageBox adds buttons by this value and later finds the clicked one by it again, so each
// button needs a value of its own.
QMessageBox::StandardButton standardButton(TMsgButton button)
{
    switch (button) {
    case TMsgButton::Ok: return QMessageBox::Ok;
    case TMsgButton::Cancel: return QMessageBox::Cancel;
    case TMsgButton::Yes: return QMessageBox::Yes;
    case TMsgButton::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon boxIcon(TMsgIcon icon)
{
    switch (icon) {
    case TMsgIcon::Error: return QMessageBox::Critical;
    case TMsgIcon::Information: return QMessageBox::Information;
    case TMsgIcon::Warning: return QMessageBox::Warning;
    case TMsgIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Widgets may be used only in the thread of a QApplication. The cast also fails for a plain
// QCoreApplication, as in a console program, and when there is no application at all.
bool windowsAvailable()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && app->thread() == QThread::currentThread();
}

} // namespace

std::optional<TMsgButton> showMessageBox(const TMessageRequest &request)
{
    if (!windowsAvailable())
        return writeMessageToErrorOutput(request);
    // The box belongs to the window the user works in; the one a waiting window
    // has just given back counts as that, though not active yet.
    QWidget *parent = QApplication::activeWindow();
    if (!parent)
        parent = windowTakingKeyboardBack();
    if (!parent)
        parent = applicationMainForm();
    // The box starts without buttons, so that it gets just those of the request, in their order.
    QMessageBox box(boxIcon(request.icon), request.caption, request.text, QMessageBox::NoButton, parent);
    // Plain text keeps a message containing "<" or a tag from being read as HTML.
    box.setTextFormat(Qt::PlainText);
    for (TMsgButton b : request.buttons) {
        box.addButton(standardButton(b));
        box.button(standardButton(b))->setText(messageButtonText(b));
    }
    // The box sizes itself by its text; a short one would leave the title
    // bar too narrow for its caption, which the window manager then cuts.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleFittingWidth(&box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // The default and the escape button are looked up among the buttons already in the box, so
    // both are set after the loop that adds them.
    box.setDefaultButton(standardButton(request.defaultButton));
    // The Escape key and closing the box by its title bar answer Cancel, or the sole button when
    // there is just one. For other sets, such as Yes and No, the choice stays with Qt.
    if (request.buttons.contains(TMsgButton::Cancel))
        box.setEscapeButton(standardButton(TMsgButton::Cancel));
    else if (request.buttons.size() == 1)
        box.setEscapeButton(standardButton(request.buttons.constFirst()));
    box.exec();
    // The keyboard goes back to the owner (the window manager may choose
    // another: the form a waiting window disabled, say).
    if (parent && parent->isVisible() && parent->isEnabled() && !parent->isActiveWindow())
        parent->activateWindow();
    // The clicked button is translated back by comparing pointers with the request's buttons. No
    // match, or no clicked button, gives an empty answer.
    QAbstractButton *clicked = box.clickedButton();
    for (TMsgButton b : request.buttons)
        if (clicked && clicked == box.button(standardButton(b)))
            return b;
    return std::nullopt;
}

namespace {
// Shows every character of a password edit as the chosen character.
class TPasswordCharStyle : public QProxyStyle {
public:
    explicit TPasswordCharStyle(QChar character) : m_character(character) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // QLineEdit asks its style for the masking character as a Unicode number. Any other hint
        // is passed on to the underlying style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_character.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_character;
};

// The frame shared by the input and the record-selection dialogs.
QDialog *createDialogFrame(QWidget *owner, const QString &title, const QString &message)
{
    auto *dialog = new QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The callers delete the dialog themselves and read its fields after it closes; deletion on
    // close would leave them a dangling pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowTitle(title);
    // Wide enough for the whole title in the window manager's title bar.
    const int width = std::max(395, titleFittingWidth(dialog));
    // The height is fixed and the width grows only for a long title. The buttons keep to the right
    // edge: at width 395 they start at 310 and end at 385.
    dialog->setFixedSize(width, 90);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyle(QFont::StyleNormal);
    font.setWeight(QFont::Normal);
    dialog->setFont(font);

    auto *label = new QLabel(message, dialog);
    label->setObjectName(QStringLiteral("LabelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->move(15, 15);
    // No layout manages the children here, so the label has to take its size from its text.
    label->adjustSize();

    auto *ok = new QPushButton(gtr("OK"), dialog);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setGeometry(width - 85, 10, 75, 25);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);

    auto *cancel = new QPushButton(gtr("Storno"), dialog);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    cancel->setGeometry(width - 85, 42, 75, 25);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return dialog;
}
} // namespace

// The caller owns the dialog returned. The edit is found again by its object name, so a change of
// "EditText" must be made in InputPassword as well.
QDialog *createInputDialog(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
                           QChar PasswordChar, const QString &EditText)
{
    QDialog *dialog = createDialogFrame(OwnerForm, FormTitle, MessageTitle);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("EditText"));
    edit->move(15, 45);
    // At the smallest width of 395 the edit is 280 wide and ends at 295, which leaves 15 pixels
    // before the buttons at 310.
    edit->resize(dialog->width() - 115, edit->sizeHint().height());
    // The limit is set before the text, so that a longer initial text is cut too: with 4, "abcdef"
    // becomes "abcd". Zero or less keeps QLineEdit's own limit.
    if (MaxChars > 0)
        edit->setMaxLength(MaxChars);
    edit->setText(EditText);
    if (!PasswordChar.isNull()) {
        auto *style = new TPasswordCharStyle(PasswordChar);
        // setStyle() does not take ownership; as a child of the edit the style is deleted together
        // with it.
        style->setParent(edit);
        edit->setStyle(style);
        edit->setEchoMode(QLineEdit::Password);
    }
    edit->setFocus();
    dialog->setTabOrder(edit, dialog->findChild<QPushButton *>(QStringLiteral("ButtonOK")));
    return dialog;
}

// EditText supplies the initial text and receives the result. It is written only after OK, so
// Cancel leaves the caller's value as it was.
bool InputPassword(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
                   QChar PasswordChar, QString &EditText)
{
    std::unique_ptr<QDialog> dialog(
        createInputDialog(OwnerForm, FormTitle, MessageTitle, MaxChars, PasswordChar, EditText));
    PlaceDialogOverOwner(dialog.get(), OwnerForm);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    EditText = dialog->findChild<QLineEdit *>(QStringLiteral("EditText"))->text();
    return true;
}

bool Input(QWidget *OwnerForm, const QString &FormTitle, const QString &MessageTitle, int MaxChars,
           QString &EditText)
{
    // The null character means no masking, so the text stays readable.
    return InputPassword(OwnerForm, FormTitle, MessageTitle, MaxChars, QChar(), EditText);
}

void PlaceDialogOverOwner(QWidget *dialog, QWidget *owner)
{
    if (QWidget *reference = referenceFormFor(owner))
        centerFormOverControl(dialog, reference);
    else
        centerWindow(dialog);
}

QVariant SelectSQLRecord(QWidget *owner, const QString &FormCaption, const QString &FormLabel,
                         const QSqlDatabase &connection, const QString &SQL, const QString &keyfield,
                         const QString &listfield)
{
    // The dialog exists before the query runs but is shown only once the rows are loaded. An
    // exception on the way deletes it through the unique_ptr.
    std::unique_ptr<QDialog> dialog(createDialogFrame(owner, FormCaption, FormLabel));
    auto *combo = new QComboBox(dialog.get());
    combo->setObjectName(QStringLiteral("LookupComboBox"));
    combo->move(15, 45);
    combo->resize(280, combo->sizeHint().height());
    combo->setMaxVisibleItems(25);
    // Styles that open a list over the combo box (Fusion among them) show every
    // row and ignore the count; a plain drop-down list keeps it.
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));

    QSqlQuery query(connection);
    // The rows are read once from first to last, so the driver need not keep those already passed.
    query.setForwardOnly(true);
    if (!query.exec(SQL))
        throw TGException(query.lastError().text());
    // An unknown column gives -1. When both are unknown, the error names the key field.
    const int keyColumn = query.record().indexOf(keyfield);
    const int listColumn = query.record().indexOf(listfield);
    if (keyColumn < 0 || listColumn < 0)
        throw TGException(QStringLiteral("Field '%1' not found").arg(keyColumn < 0 ? keyfield : listfield));
    while (query.next())
        combo->addItem(query.value(listColumn).toString(), query.value(keyColumn));
    // Adding the first item to an empty combo box selects it. Clearing the selection keeps OK
    // without a choice from returning the first row.
    combo->setCurrentIndex(-1);
    combo->setFocus();

    PlaceDialogOverOwner(dialog.get(), owner);
    if (dialog->exec() != QDialog::Accepted)
        return QVariant();
    // This variant is valid but null, which lets the caller tell OK without a choice from Cancel,
    // whose variant is invalid.
    if (combo->currentIndex() < 0)
        return QVariant::fromValue(nullptr);
    return combo->currentData();
}
