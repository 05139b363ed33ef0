/*
 * Wraps a TUserVariableValuesFrame in a dialog with two buttons. The constructor takes the
 * variable definitions out of the script and gives them to the frame together with the values to
 * edit. Column widths are restored on opening and written back on destruction, so the settings
 * must outlive the dialog.
 */
#include "TUserVariableValuesForm.h"

#include "ScriptUserVariables.h"
#include "TUserVariableValuesFrame.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

TUserVariableValuesForm::TUserVariableValuesForm(QWidget *owner, TGConfigurationContainer &values,
                                                 const TGConfigurationContainer &script,
                                                 TGConfigurationContainer *settings)
    : TAbstractForm(owner)
{
    setObjectName(QStringLiteral("UserVariableValuesForm"));
    setWindowTitle(QStringLiteral("Nastavení hodnot uživatelských proměnných skriptu"));
    resize(640, 320);
    Frame = new TUserVariableValuesFrame(this);
    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setToolTip(QStringLiteral("Uložit nastavené hodnoty a uzavřít formulář"));
    ButtonOK->setShortcut(Qt::Key_F12);
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"), this);
    ButtonCancel->setToolTip(QStringLiteral("Zrušit provedené změny a uzavřít formulář"));
    ButtonCancel->setShortcut(Qt::Key_Escape);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ButtonOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame, 1);
    layout->addWidget(buttons);

    if (settings)
        m_frameStatus = settings->currentChildContainer(QStringLiteral("FrameStatus"), true);
    if (m_frameStatus)
        Frame->loadColumnWidths(*m_frameStatus);
    const TGConfigurationContainer *definitions = script.currentFindElement(kVariableDefinitions);
    // A script whose definitions are absent or are not a container gives the frame nullptr, which
    // leaves the list empty.
    Frame->fill(definitions && definitions->isContainer() ? definitions : nullptr, &values);
}

// The widths are stored however the dialog ended, with OK or Storno. The frame can still be read
// here because Qt deletes child widgets only after this body has run.
TUserVariableValuesForm::~TUserVariableValuesForm()
{
    if (m_frameStatus)
        Frame->storeColumnWidths(*m_frameStatus);
}

bool TUserVariableValuesForm::modified() const
{
    return Frame->modified();
}
