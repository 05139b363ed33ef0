/*
 * Edits the type, caption, width and lookup statement of one list parameter in a modal dialog. The
 * constructor copies the parameter into the controls, kindChanged enables the fields that apply to
 * the chosen type, and writeTo copies the controls back. EditParameter ties these together and
 * calls writeTo only after OK, so Storno leaves the caller's parameter unchanged.
 */
#include "TUserBrowserParameterForm.h"

#include "GMessags.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TUserBrowserParameterForm::TUserBrowserParameterForm(QWidget *owner, const TUserBrowserParameterDefinition &param,
                                                     const QString &title)
    : TAbstractForm(owner)
{
    setObjectName(QStringLiteral("UserBrowserParameterForm"));
    setWindowTitle(QStringLiteral("Nastavení parametru seznamu"));
    auto *root = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    root->addWidget(heading);

    auto *form = new QFormLayout;
    auto *code = new QLineEdit(param.Name, this);
    // The code is shown but cannot be changed here, and writeTo does not touch the name.
    code->setReadOnly(true);
    form->addRow(QStringLiteral("Kód parametru"), code);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("CB_Type"));
    // Items are added in the order of the type numbers 0 to 5, so the index in the box is the type
    // itself. A new type must keep this match, as writeTo stores the index directly.
    for (int kind = 0; kind < 6; ++kind)
        m_kind->addItem(TUserBrowserDefinition::TypeName(kind));
    m_kind->setCurrentIndex(param.Type);
    form->addRow(QStringLiteral("Typ"), m_kind);
    m_caption = new QLineEdit(param.Caption, this);
    m_caption->setObjectName(QStringLiteral("E_Caption"));
    form->addRow(QStringLiteral("Nadpis"), m_caption);
    m_width = new QSpinBox(this);
    m_width->setObjectName(QStringLiteral("SE_Width"));
    // Must precede setValue: a spin box allows at most 99 by default, so a width of 200 would be
    // cut to 99.
    m_width->setRange(0, 9999);
    m_width->setValue(param.Width);
    auto *width = new QHBoxLayout;
    width->addWidget(m_width);
    width->addWidget(new QLabel(QStringLiteral("Pro automatické určení šířky zadejte 0."), this), 1);
    form->addRow(QStringLiteral("Šířka"), width);
    m_lookup = new QPlainTextEdit(param.LookupSQL, this);
    m_lookup->setObjectName(QStringLiteral("M_LookupSQL"));
    form->addRow(QStringLiteral("SQL pro výběr"), m_lookup);
    auto *note = new QLabel(QStringLiteral("Pokud je zadán SQL dotaz, zobrazí se seznam pro výběr. Dotaz musí "
                                           "obsahovat pole \"kod\" a \"popis\"."),
                            this);
    note->setWordWrap(true);
    form->addRow(QString(), note);
    root->addLayout(form, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Storno"), this);
    // Keeps Storno from becoming the default button when it gets the focus.
    cancel->setAutoDefault(false);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TUserBrowserParameterForm::kindChanged);
    // The type was chosen before the signal was connected, so the first state of the fields is set
    // by hand. It needs the caption, width and lookup fields to exist already.
    kindChanged();
    resize(528, 372);
    PlaceDialogOverOwner(this, owner);
}

void TUserBrowserParameterForm::kindChanged()
{
    const int kind = m_kind->currentIndex();
    // Relies on the numeric order of the types: those up to pkInteger can have a lookup statement.
    m_lookup->setEnabled(kind <= TUserBrowserParameterDefinition::pkInteger);
    m_caption->setEnabled(kind != TUserBrowserParameterDefinition::pkNewRow);
    m_width->setEnabled(kind != TUserBrowserParameterDefinition::pkNewRow);
}

// A disabled lookup field or width is still written with what it holds; just the caption is
// emptied for pkNewRow. A statement of blanks alone is trimmed to an empty one.
void TUserBrowserParameterForm::writeTo(TUserBrowserParameterDefinition &param) const
{
    param.Type = m_kind->currentIndex();
    param.Caption = param.Type == TUserBrowserParameterDefinition::pkNewRow ? QString() : m_caption->text();
    param.LookupSQL = m_lookup->toPlainText().trimmed();
    param.Width = m_width->value();
}

bool TUserBrowserParameterForm::EditParameter(QWidget *owner, TUserBrowserParameterDefinition &param,
                                              const QString &title)
{
    TUserBrowserParameterForm form(owner, param, title);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.writeTo(param);
    return true;
}
