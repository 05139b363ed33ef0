/*
 * Asks for the category and name of a script in one of two modes. In normal mode the name is typed
 * freely; in event mode the category is an event source and the name is an event code followed by
 * free text. The check box switches the modes through eventModeChanged, which reloads the
 * categories and, for events, the codes. categoryName and scriptName hide the mode from the
 * caller, and accept checks their results before the dialog closes.
 */
#include "TScriptNameDialogForm.h"

#include "GMessags.h"
#include "TScriptEventManager.h"
#include "TScriptManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The width of the name columns of the script table.
constexpr int kNameWidth = 40;
}

TScriptNameDialogForm::TScriptNameDialogForm(QWidget *owner, bool eventScriptsAllowed, TScriptManager *manager)
    : TAbstractForm(owner), m_manager(manager)
{
    setObjectName(QStringLiteral("ScriptNameDialogForm"));
    setWindowTitle(QStringLiteral("Skript"));
    ComboCategory = new QComboBox(this);
    ComboCategory->setEditable(true);
    ComboCategory->lineEdit()->setMaxLength(kNameWidth);
    CheckEvent = new QCheckBox(QStringLiteral("Událost"), this);
    CheckEvent->setVisible(eventScriptsAllowed);
    EditName = new QLineEdit(this);
    EditName->setMaxLength(kNameWidth);
    ComboEventCode = new QComboBox(this);
    // Has no length limit of its own, since the code before it counts too; accept checks the
    // joined name.
    EditEventText = new QLineEdit(this);
    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setDefault(true);
    ButtonOK->setShortcut(Qt::Key_F12);
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"), this);
    ButtonCancel->setShortcut(Qt::Key_Escape);
    connect(ButtonOK, &QPushButton::clicked, this, &TScriptNameDialogForm::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckEvent, &QCheckBox::toggled, this, &TScriptNameDialogForm::eventModeChanged);
    // In event mode the codes depend on the source, so each change of the category reloads them.
    connect(ComboCategory, &QComboBox::currentTextChanged, this, [this] {
        if (CheckEvent->isChecked())
            fillEventCodes();
    });

    auto *eventName = new QWidget(this);
    auto *eventLayout = new QHBoxLayout(eventName);
    eventLayout->setContentsMargins(0, 0, 0, 0);
    eventLayout->addWidget(ComboEventCode);
    eventLayout->addWidget(EditEventText, 1);
    auto *names = new QWidget(this);
    auto *namesLayout = new QVBoxLayout(names);
    namesLayout->setContentsMargins(0, 0, 0, 0);
    namesLayout->addWidget(EditName);
    namesLayout->addWidget(eventName);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Kategorie"), ComboCategory);
    form->addRow(QString(), CheckEvent);
    form->addRow(QStringLiteral("Název skriptu"), names);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ButtonOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, sizeHint().height());
    // Sets the first visibility and fills the categories, as toggled has not been emitted yet.
    eventModeChanged();
}

void TScriptNameDialogForm::eventModeChanged()
{
    const bool event = CheckEvent->isChecked();
    // Kept because clear() empties the edit field; the typed text is put back even if the new list
    // does not contain it.
    const QString category = ComboCategory->currentText();
    QStringList categories;
    // Without a manager the normal mode offers no categories, but one can still be typed.
    if (event)
        TScriptEventManager::GetEventSources(categories);
    else if (m_manager)
        m_manager->GetCategoryNames(categories);
    // Clearing and refilling would emit currentTextChanged for passing texts and reload the codes
    // each time. With the signals blocked, the codes are loaded once at the end.
    ComboCategory->blockSignals(true);
    ComboCategory->clear();
    ComboCategory->addItems(categories);
    ComboCategory->setCurrentText(category);
    ComboCategory->blockSignals(false);
    EditName->setVisible(!event);
    // The parent holds both event boxes, so they show and hide together.
    ComboEventCode->parentWidget()->setVisible(event);
    if (event)
        fillEventCodes();
}

void TScriptNameDialogForm::fillEventCodes()
{
    QStringList codes;
    TScriptEventManager::GetSourceEvents(ComboCategory->currentText(), codes);
    // The code chosen before is not kept, as it may not exist for the new source.
    ComboEventCode->clear();
    ComboEventCode->addItems(codes);
}

QString TScriptNameDialogForm::categoryName() const
{
    // A category typed in another case is the one offered (a window's event
    // source, a category that exists): stored as it is spelt there.
    const QString typed = ComboCategory->currentText().trimmed();
    // MatchFixedString compares whole texts without regard to case: with "Import" offered, "
    // import " is trimmed, found and returned as "Import". A text not offered is returned as
    // typed.
    const int offered = ComboCategory->findText(typed, Qt::MatchFixedString);
    return offered >= 0 ? ComboCategory->itemText(offered).trimmed() : typed;
}

void TScriptNameDialogForm::setCategoryName(const QString &name)
{
    ComboCategory->setCurrentText(name.trimmed());
}

QString TScriptNameDialogForm::scriptName() const
{
    if (CheckEvent->isChecked())
        return (ComboEventCode->currentText() + EditEventText->text()).trimmed();
    return EditName->text().trimmed();
}

void TScriptNameDialogForm::setScriptName(const QString &name)
{
    // Fills the box of the normal mode; the event boxes stay as they are.
    EditName->setText(name.trimmed());
}

// Each failed check returns without calling the base method, so the dialog stays open with the
// focus in the box to correct. The checks use the trimmed names, so blanks alone count as empty.
void TScriptNameDialogForm::accept()
{
    if (categoryName().isEmpty()) {
        ComboCategory->setFocus();
        ErrorMsg(QStringLiteral("Název kategorie musí být zadán!"));
        return;
    }
    QWidget *nameBox = CheckEvent->isChecked() ? static_cast<QWidget *>(EditEventText) : EditName;
    if (scriptName().isEmpty()) {
        nameBox->setFocus();
        ErrorMsg(QStringLiteral("Název skriptu musí být zadán!"));
        return;
    }
    // The table holds 40 characters: a longer event-script name is refused
    // here, not cut or refused differently by each database.
    if (scriptName().size() > kNameWidth) {
        nameBox->setFocus();
        ErrorMsg(QStringLiteral("Název skriptu může mít nejvýše %1 znaků!").arg(kNameWidth));
        return;
    }
    TAbstractForm::accept();
}
