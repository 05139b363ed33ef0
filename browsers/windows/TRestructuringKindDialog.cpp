/*
 * Asks for a quick or a full restructuring and whether to generate default records, in a small
 * dialog of fixed size. The constructor builds the controls with quick preselected, and the static
 * ask runs the dialog modally and copies the answers to the caller's structure after OK.
 */
#include "TRestructuringKindDialog.h"

#include "GTranslate.h"
#include "HelpPages.h"
#include "TAbstractDBAppWindow.h"
#include "WindowTitle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

TRestructuringKindDialog::TRestructuringKindDialog(QWidget *owner) : TAbstractForm(owner)
{
    setObjectName(QStringLiteral("RestructuringKindDialog"));
    setWindowTitle(gtr("Restrukturalizace databáze"));
    setHelpContext(this, 1250);
    setFont(QFont(QStringLiteral("Tahoma")));
    setFixedSize(250, 125);

    auto *group = new QGroupBox(QStringLiteral("    ") + gtr("Typ restrukturalizace") + QStringLiteral("    "), this);
    group->setGeometry(20, 15, 210, 40);
    // Both radio buttons have the group box as parent, which makes them exclude each other without
    // a QButtonGroup.
    quick = new QRadioButton(u' ' + gtr("Rychlá") + u' ', group);
    full = new QRadioButton(u' ' + gtr("Úplná") + u' ', group);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(4, 0, 4, 0);
    row->addWidget(quick);
    row->addWidget(full);
    quick->setChecked(true);

    defaultRecords = new QCheckBox(gtr("Vygenerovat implicitní data"), this);
    defaultRecords->setLayoutDirection(Qt::RightToLeft); // the caption on the left
    // As wide as its caption needs: a narrower box cut the caption's start.
    defaultRecords->setGeometry(20, 65, std::max(160, defaultRecords->sizeHint().width()), 20);

    auto *ok = new QPushButton(gtr("OK"), this);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setGeometry(51, 95, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = new QPushButton(gtr("Storno"), this);
    cancel->setObjectName(QStringLiteral("B_Storno"));
    cancel->setGeometry(138, 95, 75, 25);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Widens the dialog for a long caption, keeping 20 pixels free on the right. A box 160 wide
    // ends at 179 and needs 199, so 250 stays; one 230 wide ends at 249 and gives 269.
    if (defaultRecords->geometry().right() + 20 > width())
        setFixedWidth(defaultRecords->geometry().right() + 20);
    fitWindowTitle(this);
}

bool TRestructuringKindDialog::ask(QWidget *owner, TRestructuringChoice &choice)
{
    TRestructuringKindDialog dialog(owner);
    // On Storno choice keeps the values the caller put in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.quick = dialog.quick->isChecked();
    choice.defaultRecords = dialog.defaultRecords->isChecked();
    return true;
}
