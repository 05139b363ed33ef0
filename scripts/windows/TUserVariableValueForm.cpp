/*
 * Edits one value with either a NE/ANO combo or a text field, chosen by the type of the
 * definition's default value. The constructor fills the editor that applies from the user values,
 * and accept hands the contents of both to storeUserValue. The definition and the values are held
 * by reference, so both must outlive the dialog.
 */
#include "TUserVariableValueForm.h"

#include "GMessags.h"
#include "ScriptUserVariables.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TUserVariableValueForm::TUserVariableValueForm(QWidget *owner, const TGConfigurationContainer &definition,
                                               TGConfigurationContainer &values, const QString &identifier)
    : TAbstractForm(owner), m_definition(definition), m_values(values), m_identifier(identifier)
{
    setObjectName(QStringLiteral("UserVariableValueForm"));
    setWindowTitle(QStringLiteral("Hodnota uživatelské proměnné"));
    LabelDescription = new QLabel(definition.currentGetStringDefault(kDescription, QString()), this);
    ComboBoolean = new QComboBox(this);
    ComboBoolean->addItems({u"NE"_qs, u"ANO"_qs});
    EditValue = new QLineEdit(this);
    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"), this);
    ButtonCancel->setShortcut(Qt::Key_Escape);
    connect(ButtonOK, &QPushButton::clicked, this, &TUserVariableValueForm::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default value decides the editor. A definition without one is edited as text.
    const TGConfigurationContainer *fallback = definition.currentFindElement(kDefaultValue);
    const bool boolean = fallback && fallback->isBoolean();
    ComboBoolean->setVisible(boolean);
    EditValue->setVisible(!boolean);
    // Index 1 is ANO and index 0 is NE; accept relies on the same order.
    if (boolean)
        ComboBoolean->setCurrentIndex(userValueChoice(&values, definition, identifier) ? 1 : 0);
    else
        EditValue->setText(userValueText(&values, identifier));

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ButtonOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelDescription);
    layout->addWidget(ComboBoolean);
    layout->addWidget(EditValue);
    layout->addWidget(buttons);
    resize(360, sizeHint().height());
}

void TUserVariableValueForm::accept()
{
    try {
        // Both editors are passed whichever is visible. For a text value the hidden combo still
        // stands at 0, so the text comes with false. A TGException leaves the dialog open with the
        // input intact for correction.
        storeUserValue(m_values, m_definition, m_identifier, EditValue->text(), ComboBoolean->currentIndex() == 1);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
        return;
    }
    TAbstractForm::accept();
}
