/*
 * The dialog edits its own copy of the text: the constructor fills the memo, both buttons merely
 * end the dialog, and the caller reads text() once it was accepted. The parameter container is
 * only pointed to and is read again for each list of names, so it must live as long as the dialog.
 * chooseParameter() lets the user pick a name and insertParameter() writes it into the memo.
 */
#include "TForm_SQLEditor.h"

#include "GTranslate.h"
#include "TGConfigurationContainer.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm_SQLEditor::TForm_SQLEditor(QWidget *owner, const TGConfigurationContainer *parameters, const QString &sql)
    : TAbstractForm(owner), m_parameters(parameters)
{
    setWindowTitle(QStringLiteral("SQL Editor"));
    auto *layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(sql, this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    layout->addWidget(m_memo, 1);
    auto *buttons = new QHBoxLayout;
    m_parameterButton = new QPushButton(gtr("Vložit &parametr"), this);
    m_parameterButton->setToolTip(gtr("Vloží na aktuální pozici do SQL dotazu zvolený parametr"));
    // Decided once, here: parameters added to the container later do not bring the button back.
    m_parameterButton->setVisible(!parameterNames().isEmpty());
    connect(m_parameterButton, &QPushButton::clicked, this, &TForm_SQLEditor::chooseParameter);
    auto *save = new QPushButton(gtr("&Uložit"), this);
    save->setToolTip(gtr("Zapsat změny a uzavřít formulář"));
    save->setDefault(true);
    auto *cancel = new QPushButton(gtr("&Storno"), this);
    cancel->setToolTip(gtr("Uzavřít formulář bez zapsání změn"));
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_parameterButton);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(480, 260);
}

QString TForm_SQLEditor::text() const
{
    return m_memo->toPlainText();
}

QStringList TForm_SQLEditor::parameterNames() const
{
    QStringList names;
    // No container counts as no parameters, which also hides the button in the constructor.
    if (!m_parameters)
        return names;
    for (int i = 0; i < m_parameters->currentGetCountOfElements(); ++i)
        if (!m_parameters->currentGetElement(i)->isContainer())
            names << m_parameters->currentGetNameOfElement(i);
    return names;
}

void TForm_SQLEditor::insertParameter(const QString &name)
{
    // A disabled memo refuses typing, but an edit through its cursor would still go through, hence
    // the test.
    if (!m_memo->isEnabled())
        return;
    // textCursor() is a copy, yet it edits the memo's document: with "x" selected in "A = x", the
    // name ROK gives "A = :ROK".
    m_memo->textCursor().insertText(u':' + name);
    m_memo->setFocus();
}

void TForm_SQLEditor::chooseParameter()
{
    QDialog dialog(this);
    dialog.setWindowTitle(gtr("Výběr parametru"));
    auto *layout = new QHBoxLayout(&dialog);
    auto *left = new QVBoxLayout;
    auto *label = new QLabel(gtr("Seznam parametrů"), &dialog);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: navy"));
    auto *list = new QListWidget(&dialog);
    list->addItems(parameterNames());
    left->addWidget(label);
    left->addWidget(list);
    layout->addLayout(left);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(box);
    dialog.resize(310, 300);
    // OK can be pressed while the list has no current row; nothing is inserted then.
    if (dialog.exec() == QDialog::Accepted && list->currentItem())
        insertParameter(list->currentItem()->text());
}
