/*
 * Builds a modal choice between two radio buttons, where the number field counts only for the
 * second. A click on either button leads to enableNumber(), which opens or closes the field to
 * match. OK runs acceptChoice(), and the dialog closes as accepted only when that returns an empty
 * text. The caller reads existingTemplateChosen() and templateNumber() after acceptance, since the
 * number is taken from the field only on OK.
 */
#include "TF_Unifinger_SelectSource.h"

#include "ContainerValueText.h"
#include "TGException.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvorix::tarnik {

TF_Unifinger_SelectSource::TF_Unifinger_SelectSource(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Unifinger_SelectSource"));
    setWindowTitle(QStringLiteral("Zdroj načtení šablony"));
    GB_Source = new QGroupBox(QStringLiteral("  Zdroj načtení šablony  "), this);
    GB_Source->setObjectName(QStringLiteral("GB_Source"));
    // Both radio buttons share GB_Source as parent, which makes them exclude each other without a
    // button group.
    RB_CurrentFinger = new QRadioButton(QStringLiteral("Načtení přiloženého prstu"), GB_Source);
    RB_CurrentFinger->setObjectName(QStringLiteral("RB_CurrentFinger"));
    RC_ExistingTemplate = new QRadioButton(QStringLiteral("Existující šablona v terminálu"), GB_Source);
    RC_ExistingTemplate->setObjectName(QStringLiteral("RC_ExistingTemplate"));
    L_TemplateNumber = new QLabel(QStringLiteral("Číslo šablony"), GB_Source);
    L_TemplateNumber->setObjectName(QStringLiteral("L_TemplateNumber"));
    E_TemplateNumber = new QLineEdit(QStringLiteral("0"), GB_Source);
    E_TemplateNumber->setObjectName(QStringLiteral("E_TemplateNumber"));
    L_TemplateNumber->setBuddy(E_TemplateNumber);

    auto *number = new QHBoxLayout;
    number->addSpacing(20);
    number->addWidget(L_TemplateNumber);
    number->addWidget(E_TemplateNumber);
    auto *source = new QVBoxLayout(GB_Source);
    source->addWidget(RB_CurrentFinger);
    source->addWidget(RC_ExistingTemplate);
    source->addLayout(number);

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Storno"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GB_Source);
    layout->addLayout(buttons);

    connect(RB_CurrentFinger, &QRadioButton::clicked, this, &TF_Unifinger_SelectSource::RB_CurrentFingerClick);
    connect(RC_ExistingTemplate, &QRadioButton::clicked, this, &TF_Unifinger_SelectSource::RC_ExistingTemplateClick);
    connect(B_OK, &QPushButton::clicked, this, &TF_Unifinger_SelectSource::B_OKClick);
    // Storno goes straight to reject(), so a bad number in the field never keeps the user from
    // cancelling.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    RB_CurrentFinger->setChecked(true);
    m_templateNumber = 0;
    // setChecked() does not emit clicked, so the slots have not run yet and the field must be put
    // into its disabled state here.
    enableNumber();
}

bool TF_Unifinger_SelectSource::existingTemplateChosen() const { return RC_ExistingTemplate->isChecked(); }

void TF_Unifinger_SelectSource::enableNumber()
{
    L_TemplateNumber->setEnabled(existingTemplateChosen());
    E_TemplateNumber->setEnabled(existingTemplateChosen());
}

void TF_Unifinger_SelectSource::RB_CurrentFingerClick() { enableNumber(); }
void TF_Unifinger_SelectSource::RC_ExistingTemplateClick() { enableNumber(); }

// Kept apart from B_OKClick() so that the check itself opens no message box.
QString TF_Unifinger_SelectSource::acceptChoice()
{
    // The field is not parsed for a finger placed now: text left in it cannot block OK, and
    // m_templateNumber keeps its earlier value.
    if (!existingTemplateChosen())
        return {};
    try {
        // When parseInteger() throws, the assignment does not happen and the previous number
        // stays.
        m_templateNumber = parseInteger(E_TemplateNumber->text());
    } catch (const TGException &e) {
        // The focus is set before the message is shown, so the user is back in the field once the
        // box is closed.
        E_TemplateNumber->setFocus();
        return QStringLiteral("Chybně zadáno číslo šablony!\r") + e.message();
    }
    return {};
}

void TF_Unifinger_SelectSource::B_OKClick()
{
    const QString failure = acceptChoice();
    if (!failure.isEmpty()) {
        QMessageBox::critical(this, windowTitle(), failure);
        return;
    }
    accept();
}

} // namespace kvorix::tarnik
