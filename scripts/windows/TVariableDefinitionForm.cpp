/*
 * Edits a variable definition through plain widgets and a TVariableDefinitionInput that carries
 * their contents. An existing definition is loaded into the widgets by the constructor,
 * typeChanged shows the ones that suit the type, and accept passes input() to
 * storeVariableDefinition. The definitions container is held by reference and changed only through
 * accept, so it must outlive the dialog.
 */
#include "TVariableDefinitionForm.h"

#include "GMessags.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TVariableDefinitionForm::TVariableDefinitionForm(QWidget *owner, TGConfigurationContainer &definitions,
                                                 const QString &editedIdentifier)
    : TAbstractForm(owner), m_definitions(definitions), m_edited(editedIdentifier)
{
    setObjectName(QStringLiteral("VariableDefinitionForm"));
    setWindowTitle(QStringLiteral("Definice uživatelské proměnné"));
    ComboType = new QComboBox(this);
    // The order of these entries is tied to TGElementType: the type is the index plus 1. Float at
    // index 2 becomes TGElementType(3), and loading subtracts 1 to get back to 2. Inserting or
    // reordering entries would change the stored types.
    ComboType->addItems({u"Boolean"_qs, u"Integer"_qs, u"Float"_qs, u"String"_qs, u"DateTime"_qs});
    EditIdentifier = new QLineEdit(this);
    EditDescription = new QLineEdit(this);
    EditDefault = new QLineEdit(this);
    ComboDefaultBoolean = new QComboBox(this);
    ComboDefaultBoolean->addItems({u"False"_qs, u"True"_qs});
    LabelMin = new QLabel(QStringLiteral("Minimum"), this);
    EditMin = new QLineEdit(this);
    LabelMax = new QLabel(QStringLiteral("Maximum"), this);
    EditMax = new QLineEdit(this);
    MemoRemark = new QPlainTextEdit(this);
    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"), this);
    ButtonCancel->setShortcut(Qt::Key_Escape);
    connect(ButtonOK, &QPushButton::clicked, this, &TVariableDefinitionForm::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both default editors share one form row; typeChanged shows one of them at a time.
    auto *defaults = new QWidget(this);
    auto *defaultsLayout = new QHBoxLayout(defaults);
    defaultsLayout->setContentsMargins(0, 0, 0, 0);
    defaultsLayout->addWidget(EditDefault);
    defaultsLayout->addWidget(ComboDefaultBoolean);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Typ"), ComboType);
    form->addRow(QStringLiteral("Identifikátor"), EditIdentifier);
    form->addRow(QStringLiteral("Popis"), EditDescription);
    form->addRow(QStringLiteral("Implicitní hodnota"), defaults);
    form->addRow(LabelMin, EditMin);
    form->addRow(LabelMax, EditMax);
    form->addRow(QStringLiteral("Poznámka"), MemoRemark);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ButtonOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // For a new definition this is skipped: the text fields stay blank and the type stays at the
    // first entry, Boolean.
    if (!editedIdentifier.isEmpty()) {
        const TVariableDefinitionInput in = loadVariableDefinition(definitions, editedIdentifier);
        ComboType->setCurrentIndex(int(in.type) - 1);
        EditIdentifier->setText(in.identifier);
        EditDescription->setText(in.description);
        EditDefault->setText(in.defaultText);
        ComboDefaultBoolean->setCurrentIndex(in.defaultTrue ? 1 : 0);
        EditMin->setText(in.minText);
        EditMax->setText(in.maxText);
        MemoRemark->setPlainText(in.remark);
    }
    // Connected after loading, so setting the combo above does not trigger the slot. The direct
    // call that follows is needed in any case, because a new definition starts without an index
    // change and would show all the editors.
    connect(ComboType, &QComboBox::currentIndexChanged, this, &TVariableDefinitionForm::typeChanged);
    typeChanged();
}

// Only visibility changes here. Text in a hidden field is kept, so switching from Integer to
// String and back brings the limits into view again.
void TVariableDefinitionForm::typeChanged()
{
    const auto type = TGElementType(ComboType->currentIndex() + 1);
    const bool boolean = type == etBoolean;
    const bool number = type == etInteger || type == etFloat;
    EditDefault->setVisible(!boolean);
    ComboDefaultBoolean->setVisible(boolean);
    // Limits apply to Integer and Float only, and the labels are hidden along with their fields.
    for (QWidget *w : {static_cast<QWidget *>(LabelMin), static_cast<QWidget *>(EditMin),
                       static_cast<QWidget *>(LabelMax), static_cast<QWidget *>(EditMax)})
        w->setVisible(number);
}

// Collects every widget, hidden ones included. With Boolean chosen, minText may still hold text
// typed for a number, so the reader of this structure has to go by the type.
TVariableDefinitionInput TVariableDefinitionForm::input() const
{
    TVariableDefinitionInput in;
    in.type = TGElementType(ComboType->currentIndex() + 1);
    in.identifier = EditIdentifier->text();
    in.description = EditDescription->text();
    in.defaultText = EditDefault->text();
    in.defaultTrue = ComboDefaultBoolean->currentIndex() == 1;
    in.minText = EditMin->text();
    in.maxText = EditMax->text();
    in.remark = MemoRemark->toPlainText();
    return in;
}

void TVariableDefinitionForm::accept()
{
    try {
        // m_edited is empty for a new definition and otherwise names the one that was opened, even
        // if the identifier field has since been changed. When the call throws, the assignment
        // does not take place, so m_stored is set only by a successful store.
        m_stored = storeVariableDefinition(m_definitions, input(), m_edited);
    } catch (const EUserVariableInputError &e) {
        // The focus is moved before the message is shown, so the user returns to the field
        // concerned after closing it.
        if (e.field() == EUserVariableInputError::Identifier)
            EditIdentifier->setFocus();
        else if (e.field() == EUserVariableInputError::Description)
            EditDescription->setFocus();
        ErrorMsg(e.message());
        return;
    }
    TAbstractForm::accept();
}
