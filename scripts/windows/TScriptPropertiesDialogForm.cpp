/*
 * Shows a script's description in an editable box above its two dates, and hands the edited text
 * back through description(). The script container is read while the constructor runs, just to
 * make the label texts, and the dialog keeps no reference to it. Storing the text is left to the
 * caller.
 */
#include "TScriptPropertiesDialogForm.h"

#include "ContainerValueText.h"
#include "TGConfigurationContainer.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TScriptPropertiesDialogForm::TScriptPropertiesDialogForm(QWidget *owner, const QString &description,
                                                         const TGConfigurationContainer &script)
    : TAbstractForm(owner)
{
    setObjectName(QStringLiteral("ScriptPropertiesDialogForm"));
    setWindowTitle(QStringLiteral("Vlastnosti skriptu"));
    resize(420, 300);
    MemoDescription = new QPlainTextEdit(description, this);
    // A date item that is absent is read as 0, and that 0 goes through formatDateTime like a real
    // date.
    LabelCreated =
        new QLabel(formatDateTime(script.currentGetDateTimeDefault(QStringLiteral("CreateDateTime"), 0)), this);
    LabelChanged =
        new QLabel(formatDateTime(script.currentGetDateTimeDefault(QStringLiteral("LastChangeDateTime"), 0)), this);
    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"), this);
    ButtonCancel->setShortcut(Qt::Key_Escape);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Popis"), this));
    layout->addWidget(MemoDescription, 1);
    auto *dates = new QFormLayout;
    dates->addRow(QStringLiteral("Vytvořen:"), LabelCreated);
    dates->addRow(QStringLiteral("Změněn:"), LabelChanged);
    layout->addLayout(dates);
    // The box just arranges the buttons. Its own accepted and rejected signals stay unconnected,
    // because the clicked connections above already end the dialog.
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ButtonOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
}

// Reads the box as it stands, so the edited text also comes back after a cancel; check the
// dialog's result first.
QString TScriptPropertiesDialogForm::description() const
{
    return MemoDescription->toPlainText();
}
