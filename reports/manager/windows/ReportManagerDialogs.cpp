#include "ReportManagerDialogs.h"

#include "ContainerValueText.h"
#include "GMessags.h"
#include "TReportCategory.h"
#include "TReportManager.h"
#include "TReportSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton *actionButton(QWidget *owner, const QString &name, const QString &caption, const QString &hint,
                          const QKeySequence &key)
{
    auto *b = new QPushButton(caption, owner);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setShortcut(key);
    return b;
}

QLabel *boldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QString dateText(TDateTime value)
{
    return value == 0 ? QString() : formatDateTime(value);
}

// Whether the user may change the object (owner or administrator, not fixed,
// not a system one without the switch "maintenance").
bool changeable(const QString &owner, bool fixed, bool system)
{
    TReportSession &s = TReportSession::current();
    return (s.isAdministrator() || s.userName() == owner) && !fixed && (!system || s.maintenanceMode());
}

} // namespace

// --- the category's statement ---

TReportCategoryDialogForm::TReportCategoryDialogForm(QWidget *owner, const TGConfigurationContainer *variables,
                                                     TReportCategory &category)
    : TAbstractForm(owner), m_variables(variables), m_category(category)
{
    setObjectName(QStringLiteral("TReportCategoryDialogForm"));
    setWindowTitle(QStringLiteral("Kategorie sestav"));
    LabelCategoryName = boldLabel(category.categoryTitle());
    MemoCategorySQL = new QPlainTextEdit(category.originalSQLText());
    MemoCategorySQL->setObjectName(QStringLiteral("MemoCategorySQL"));
    MemoCategorySQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    ButtonOK = actionButton(this, QStringLiteral("A_OK"), QStringLiteral("&Uložit"),
                            QStringLiteral("Zapsat změny a uzavřít formulář"), Qt::Key_F12);
    ButtonCancel = actionButton(this, QStringLiteral("A_Cancel"), QStringLiteral("&Storno"),
                                QStringLiteral("Uzavřít formulář bez zapsání změn"), Qt::Key_Escape);
    ButtonInsertParameter = actionButton(this, QStringLiteral("A_InsertParameter"), QStringLiteral("Vložit &parametr"),
                                         QStringLiteral("Vloží na aktuální pozici do SQL dotazu zvolený parametr"),
                                         Qt::CTRL | Qt::Key_P);
    const bool editable = changeable(category.ownerName(), category.fixed(), category.isSystem());
    MemoCategorySQL->setReadOnly(!editable);
    ButtonOK->setEnabled(editable);
    ButtonInsertParameter->setEnabled(editable);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonInsertParameter);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelCategoryName);
    layout->addWidget(new QLabel(QStringLiteral("SQL dotaz:")));
    layout->addWidget(MemoCategorySQL);
    layout->addLayout(buttons);
    resize(560, 400);

    connect(ButtonOK, &QPushButton::clicked, this, [this] { save(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonInsertParameter, &QPushButton::clicked, this, [this] {
        QDialog chooser(this);
        chooser.setWindowTitle(QStringLiteral("Výběr parametru"));
        auto *list = new QListWidget;
        for (int i = 0; m_variables && i < m_variables->currentGetCountOfElements(); ++i)
            if (!m_variables->currentGetElement(i)->isContainer())
                list->addItem(m_variables->currentGetNameOfElement(i));
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
        connect(box, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
        auto *title = boldLabel(QStringLiteral("Seznam parametrů"));
        auto *grid = new QHBoxLayout;
        grid->addWidget(list);
        grid->addWidget(box);
        auto *v = new QVBoxLayout(&chooser);
        v->addWidget(title);
        v->addLayout(grid);
        chooser.resize(310, 300);
        if (chooser.exec() == QDialog::Accepted && list->currentItem())
            insertParameter(list->currentItem()->text());
    });
}

void TReportCategoryDialogForm::insertParameter(const QString &name)
{
    if (MemoCategorySQL->isReadOnly())
        return;
    MemoCategorySQL->insertPlainText(u':' + name);
    MemoCategorySQL->setFocus();
}

void TReportCategoryDialogForm::save()
{
    const QString sql = MemoCategorySQL->toPlainText();
    if (sql != m_category.originalSQLText()) {
        try {
            m_category.setOriginalSQLText(sql);
        } catch (const TGException &e) {
            ErrorMsg(e.message());
            return;
        }
    }
    accept();
}

// --- properties ---

TCategoryAndReportPropertiesDialogForm::TCategoryAndReportPropertiesDialogForm(QWidget *owner,
                                                                               TGConfigurationContainer *,
                                                                               TReportCategory *category,
                                                                               TReport *report)
    : TAbstractForm(owner), m_category(category), m_report(report)
{
    setObjectName(QStringLiteral("TCategoryAndReportPropertiesDialogForm"));
    setWindowTitle(QStringLiteral("Vlastnosti sestavy/kategorie"));
    if (!category && !report)
        throw TGException(methodErrorPrefix(
                              QStringLiteral("TCategoryAndReportPropertiesDialogForm.loadControlsFromRM_Object"))
                          + u' ' + QStringLiteral("RM_Object neodkazuje na kategorii, ani na sestavu!"));
    const bool fixed = report ? report->fixed() : category->fixed();
    const QString ownerName = report ? report->ownerName() : category->ownerName();
    const bool system = report ? report->isSystem() : category->isSystem();
    LabelName = boldLabel(report ? report->reportTitle() : category->categoryTitle());
    LabelOwnerName = new QLabel(fixed ? QStringLiteral("< Systém >") : ownerName);
    L_createDateTime = new QLabel(dateText(report ? report->createDateTime() : category->createDateTime()));
    L_LastChangeDateTime = new QLabel(dateText(report ? report->lastChangeDateTime() : category->lastChangeDateTime()));
    L_LastChangeDateTime->setStyleSheet(QStringLiteral("color: maroon"));
    CheckBoxPublic = new QCheckBox;
    CheckBoxPublic->setChecked(report ? report->isPublic() : category->isPublic());
    MemoDescription = new QPlainTextEdit(report ? report->translatedDescription() : category->description());
    ButtonOK = actionButton(this, QStringLiteral("A_OK"), QStringLiteral("&Uložit"), QString(), Qt::Key_F12);
    ButtonCancel = actionButton(this, QStringLiteral("A_Cancel"), QStringLiteral("&Storno"), QString(), Qt::Key_Escape);

    const bool editable = changeable(ownerName, fixed, system);
    const bool publish = TReportSession::current().customRight(
        report ? QStringLiteral("Publish_report_manager_reports") : QStringLiteral("Publish_report_manager_categories"));
    CheckBoxPublic->setEnabled(editable && publish);
    MemoDescription->setReadOnly(!editable);
    ButtonOK->setEnabled(editable);

    auto *form = new QFormLayout;
    form->addRow(LabelName);
    form->addRow(QStringLiteral("Vlastník:"), LabelOwnerName);
    form->addRow(QStringLiteral("Vytvořeno:"), L_createDateTime);
    form->addRow(QStringLiteral("Poslední změna:"), L_LastChangeDateTime);
    form->addRow(QStringLiteral("Veřejná:"), CheckBoxPublic);
    form->addRow(QStringLiteral("Popis:"), MemoDescription);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ButtonOK, &QPushButton::clicked, this, [this] { save(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCategoryAndReportPropertiesDialogForm::save()
{
    if (m_report) {
        m_report->setIsPublic(CheckBoxPublic->isChecked());
        m_report->setDescription(MemoDescription->toPlainText());
    } else {
        m_category->setIsPublic(CheckBoxPublic->isChecked());
        m_category->setDescription(MemoDescription->toPlainText());
    }
    accept();
}

// --- the tree ---

void fillReportTree(QTreeWidget *tree, const TReportManager &manager, bool extended)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    for (TReportCategory *c : manager.categories()) {
        auto *root = new QTreeWidgetItem(tree, {c->getDisplayCaption(extended)});
        root->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(c)));
        for (TReport *r : c->reports()) {
            auto *child = new QTreeWidgetItem(root, {r->getDisplayCaption(extended)});
            child->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(r)));
        }
    }
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    tree->setUpdatesEnabled(true);
}

// --- services in windows ---

bool TWindowReportManagerServices::confirm(const QString &question)
{
    return QuestMsg(question, false);
}

bool TWindowReportManagerServices::inputText(const QString &caption, const QString &prompt, int maxLength,
                                             QString &text)
{
    return Input(QApplication::activeWindow(), caption, prompt, maxLength, text);
}

void TWindowReportManagerServices::errorBox(const QString &message)
{
    ErrorMsg(message);
}

void TWindowReportManagerServices::showException(const QString &message)
{
    ErrorMsg(message);
}

bool TWindowReportManagerServices::editProperties(TReportCategory *category, TReport *report,
                                                  TGConfigurationContainer *settings)
{
    TCategoryAndReportPropertiesDialogForm form(QApplication::activeWindow(), settings, category, report);
    return form.exec() == QDialog::Accepted;
}

bool TWindowReportManagerServices::editCategorySQL(TReportCategory &category,
                                                   const TGConfigurationContainer *variables)
{
    TReportCategoryDialogForm form(QApplication::activeWindow(), variables, category);
    return form.exec() == QDialog::Accepted;
}
