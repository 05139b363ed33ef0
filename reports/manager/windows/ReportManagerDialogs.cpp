/*
 * Puts the dialogs of the report catalogue on screen and answers its service calls with Qt
 * windows. The forms load a model object into widgets, and those for categories and reports lock
 * them by the user's rights; the object is changed when OK is pressed and the input passes, so
 * Cancel leaves it as it was. The service methods run these forms over the active window and turn
 * the outcome into true or false. The tree has two levels, and its nodes point to model objects
 * they do not own. The visibility queries walk a nested container of rights, where a missing entry
 * means no.
 */
#include "ReportManagerDialogs.h"

#include "DisplayedUserName.h"
#include "ReportPrintModule.h"

#include "ContainerValueText.h"
#include "DBSecurity.h"
#include "TDataSetMover.h"
#include "TEditExportForm.h"
#include "TExportWriter.h"
#include "TFavouriteReport.h"
#include "TReportTranslation.h"
#include "TReportTranslationForm.h"
#include "TSecurityBrowserServices.h"
#include "GMessags.h"
#include "TReportCategory.h"
#include "TReportManager.h"
#include "TReportSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The shortcut is set after the caption on purpose. Qt makes Alt+U out of "&Uložit", and
// setShortcut replaces it with the key given here; a later setText with an ampersand would
// overwrite that key in turn.
QPushButton *actionButton(QWidget *owner, const QString &name, const QString &caption, const QString &hint,
                          const QKeySequence &key)
{
    auto *b = new QPushButton(caption, owner);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setShortcut(key);
    return b;
}

// The font is copied, made bold and set again, so the label keeps the family and size it had. It
// has no parent until a layout takes it over.
QLabel *dialogBoldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Zero stands for a date that was not set and is shown as blank text, not as the zero day of the
// calendar.
QString dateText(TDateTime value)
{
    return value == 0 ? QString() : formatDateTime(value);
}

// Whether the user may change the object (owner or administrator, not fixed,
// not a system one without the switch "maintenance").
bool changeable(const QString &owner, bool fixed, bool system)
{
    // Three conditions must hold together. For example, an administrator with maintenance switched
    // off may change a foreign object (true, not fixed, not system), but not a system one, and a
    // fixed object is closed to owner and administrator alike.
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
    LabelCategoryName = dialogBoldLabel(category.categoryTitle());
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
    // One answer governs the memo, OK and the parameter button. The memo becomes read-only and is
    // not disabled, so the statement can still be read, scrolled and copied by users who may not
    // change it.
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
        // Without variables the condition is false at once and the list stays empty. Nested
        // containers are left out, since a parameter needs a single value.
        for (int i = 0; m_variables && i < m_variables->currentGetCountOfElements(); ++i)
            if (!m_variables->currentGetElement(i)->isContainer())
                list->addItem(m_variables->currentGetNameOfElement(i));
        auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
        connect(box, &QDialogButtonBox::accepted, &chooser, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, &chooser, &QDialog::reject);
        auto *title = dialogBoldLabel(QStringLiteral("Seznam parametrů"));
        auto *grid = new QHBoxLayout;
        grid->addWidget(list);
        grid->addWidget(box);
        auto *v = new QVBoxLayout(&chooser);
        v->addWidget(title);
        v->addLayout(grid);
        chooser.resize(310, 300);
        // An empty list has no current item, so OK inserts nothing then. The chooser lives on the
        // stack, and the name is read before it goes out of scope together with its list.
        if (chooser.exec() == QDialog::Accepted && list->currentItem())
            insertParameter(list->currentItem()->text());
    });
}

// Puts the name with a leading colon at the cursor, in place of a selection if there is one:
// "DATUM" becomes ":DATUM".
void TReportCategoryDialogForm::insertParameter(const QString &name)
{
    // Needed because a read-only QPlainTextEdit blocks typing but still accepts text inserted by
    // the program.
    if (MemoCategorySQL->isReadOnly())
        return;
    MemoCategorySQL->insertPlainText(u':' + name);
    MemoCategorySQL->setFocus();
}

// The statement is handed to the category only if it differs from the stored one. If the category
// refuses it with a TGException, the message is shown and the form stays open with the text;
// unchanged text closes the form as accepted.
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
                                                                               TGConfigurationContainer *settings,
                                                                               TReportCategory *category,
                                                                               TReport *report)
    : TAbstractForm(owner), m_settings(settings), m_category(category), m_report(report)
{
    setObjectName(QStringLiteral("TCategoryAndReportPropertiesDialogForm"));
    setWindowTitle(QStringLiteral("Vlastnosti sestavy/kategorie"));
    // One of the two objects is required, and the test comes before the first use of either
    // pointer. If both are given, the report is the one shown and saved.
    if (!category && !report)
        throw TGException(methodErrorPrefix(
                              QStringLiteral("TCategoryAndReportPropertiesDialogForm.loadControlsFromRM_Object"))
                          + u' ' + QStringLiteral("RM_Object neodkazuje na kategorii, ani na sestavu!"));
    const bool fixed = report ? report->fixed() : category->fixed();
    const QString ownerName = report ? report->ownerName() : category->ownerName();
    const bool system = report ? report->isSystem() : category->isSystem();
    LabelName = dialogBoldLabel(report ? report->reportTitle() : category->categoryTitle());
    // For a fixed object the owner is replaced by the system label, whatever owner name it
    // carries.
    LabelOwnerName = new QLabel(fixed ? QStringLiteral("< Systém >") : displayedUserName(ownerName));
    L_createDateTime = new QLabel(dateText(report ? report->createDateTime() : category->createDateTime()));
    L_LastChangeDateTime = new QLabel(dateText(report ? report->lastChangeDateTime() : category->lastChangeDateTime()));
    L_LastChangeDateTime->setStyleSheet(QStringLiteral("color: maroon"));
    CheckBoxPublic = new QCheckBox;
    CheckBoxPublic->setChecked(report ? report->isPublic() : category->isPublic());
    MemoDescription = new QPlainTextEdit(report ? report->translatedDescription() : category->description());
    ButtonOK = actionButton(this, QStringLiteral("A_OK"), QStringLiteral("&Uložit"), QString(), Qt::Key_F12);
    ButtonCancel = actionButton(this, QStringLiteral("A_Cancel"), QStringLiteral("&Storno"), QString(), Qt::Key_Escape);
    SB_Preklad = new QPushButton(QStringLiteral("Překlad"));
    SB_Preklad->setObjectName(QStringLiteral("SB_Preklad"));

    const bool editable = changeable(ownerName, fixed, system);
    // Publishing has a right of its own, with separate names for reports and categories. The check
    // box opens only if the user may change the object and also holds that right; an owner without
    // it can still edit the description.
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
    buttons->addWidget(SB_Preklad);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ButtonOK, &QPushButton::clicked, this, [this] { save(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The exception is caught inside the slot, because Qt does not support exceptions passing
    // through its event handling. The form stays open after the message.
    connect(SB_Preklad, &QPushButton::clicked, this, [this] {
        try {
            translate();
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    });
}

// Lets the user edit the translations on a copy of the report's container. The report itself is
// not written to here; save carries the result over, so closing the form with Cancel discards it.
// For a category the method returns at once.
void TCategoryAndReportPropertiesDialogForm::translate()
{
    if (!m_report)
        return;
    // The type code is compared without regard to case, so a code stored in small letters counts
    // as the same type.
    if (m_report->typeCode().compare(TReport::kDesigned, Qt::CaseInsensitive) != 0)
        throw TGException(QStringLiteral("Překládat se mohou pouze sestavy vytvořené v editoru sestav!"));
    // The copy is made at the first call and then kept, so opening the translations again
    // continues with what was entered before. Its existence also tells save that there is
    // something to take over.
    if (!m_body) {
        m_body = std::make_unique<TGConfigurationContainer>();
        m_report->getReportCCF().currentCopyTo(*m_body, true);
    }
    // Stands in when the form was given no settings. It lives until the end of this call, so what
    // the translation form stores in it is not remembered.
    TGConfigurationContainer own;
    TGConfigurationContainer *settings = m_settings ? m_settings : &own;
    TGConfigurationContainer *formSettings = settings->setContext(QStringLiteral("TranslationForm"), true);
    // The shared settings are switched away from TranslationForm again, while formSettings still
    // points to that part for the call below.
    settings->setContext(QString(), false);
    if (!TReportTranslationForm::editReportTranslation(this, *formSettings, *m_body, m_report->reportTitle(),
                                                       m_report->description()))
        return;
    // The description of the report is the fallback, used when there is no current translation or
    // when it has no description entry.
    QString description = m_report->description();
    if (const TGConfigurationContainer *current = ReportTranslation::getCurrentTranslations(*m_body))
        description = current->currentGetStringDefault(ReportTranslation::descriptionKey(), description);
    MemoDescription->setPlainText(description);
}

void TCategoryAndReportPropertiesDialogForm::save()
{
    // Without m_body the translations were not opened, and those of the report are left as they
    // are.
    if (m_report && m_body) {
        // The edited translations replace the report's.
        TGConfigurationContainer &body = m_report->getReportCCF();
        // The old entry is removed even if the copy has no translations any more; otherwise ones
        // the user had deleted would survive in the report.
        body.currentDeleteItem(QStringLiteral("Translations"));
        if (const TGConfigurationContainer *translations = m_body->currentFindElement(QStringLiteral("Translations"))) {
            auto copy = TGConfigurationContainer::Create();
            // Set before the items are copied, so they go into a container of the same kind,
            // sorted or unsorted, as the one they come from.
            copy->setIsUnSortedContainer(translations->IsUnSortedContainer());
            translations->currentCopyTo(*copy, true);
            // Ownership of the new container passes to the report body; copy must not be used
            // after this.
            body.currentAddItem(QStringLiteral("Translations"), std::move(copy));
        }
    }
    // The same choice as in the constructor: with a report present, the category pointer is not
    // used.
    if (m_report) {
        m_report->setIsPublic(CheckBoxPublic->isChecked());
        m_report->setDescription(MemoDescription->toPlainText());
    } else {
        m_category->setIsPublic(CheckBoxPublic->isChecked());
        m_category->setDescription(MemoDescription->toPlainText());
    }
    accept();
}

// --- a favourite's properties ---

TFavouriteReportPropertiesDialogForm::TFavouriteReportPropertiesDialogForm(QWidget *owner, TFavouriteReport &favourite)
    : TAbstractForm(owner), m_favourite(favourite)
{
    setObjectName(QStringLiteral("TFavouriteReportPropertiesDialogForm"));
    setWindowTitle(QStringLiteral("Vlastnosti oblíbené sestavy"));
    LabelName = dialogBoldLabel(favourite.favouriteReportName());
    EditNumberOfCopies = new QLineEdit(QString::number(favourite.numberOfCopies()));
    EditNumberOfCopies->setObjectName(QStringLiteral("EditNumberOfCopies"));
    CheckBoxPrintOnlySums = new QCheckBox;
    CheckBoxPrintOnlySums->setObjectName(QStringLiteral("CheckBoxPrintOnlySums"));
    CheckBoxPrintOnlySums->setChecked(favourite.printOnlySums());
    // Order, filter and grouping are labels and so only for reading. What the user can change here
    // are the number of copies, the sums switch and the comment.
    LabelOrder = new QLabel(favourite.order());
    LabelFilter = new QLabel(favourite.filter());
    LabelFilter->setWordWrap(true);
    LabelGrouping = new QLabel(favourite.grouping());
    MemoComment = new QPlainTextEdit(favourite.description());
    MemoComment->setObjectName(QStringLiteral("MemoComment"));
    ButtonOK = actionButton(this, QStringLiteral("A_OK"), QStringLiteral("&Uložit"),
                            QStringLiteral("Zapsat změny a uzavřít formulář"), Qt::Key_F12);
    ButtonCancel = actionButton(this, QStringLiteral("A_Cancel"), QStringLiteral("&Storno"),
                                QStringLiteral("Uzavřít formulář bez zapsání změn"), Qt::Key_Escape);
    auto *form = new QFormLayout;
    form->addRow(LabelName);
    form->addRow(QStringLiteral("Počet kopií při hromadném tisku"), EditNumberOfCopies);
    form->addRow(QStringLiteral("Tisknout pouze součty:"), CheckBoxPrintOnlySums);
    form->addRow(QStringLiteral("Řazení:"), LabelOrder);
    form->addRow(QStringLiteral("Filtr:"), LabelFilter);
    form->addRow(QStringLiteral("Vytváření skupin:"), LabelGrouping);
    form->addRow(QStringLiteral("Poznámka"), MemoComment);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // A_OKExecute reports bad input by throwing. Catching it here shows the message and leaves the
    // form open with what was typed.
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        try {
            A_OKExecute();
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    EditNumberOfCopies->setFocus();
}

// Validates before the first setter runs, so a refused input leaves the favourite wholly
// unchanged.
void TFavouriteReportPropertiesDialogForm::A_OKExecute()
{
    bool ok = false;
    const int copies = EditNumberOfCopies->text().trimmed().toInt(&ok);
    // The field is free text, so both parts are needed: "abc", an empty field or a number too
    // large for int clear ok, while "0" and "-2" are converted and fall under the limit of 1. " 3
    // " is trimmed and passes as 3.
    if (!ok || copies < 1) {
        // The focus moves before the throw, so the cursor is in the wrong field once the message
        // has been closed.
        EditNumberOfCopies->setFocus();
        throw TGException(QStringLiteral("Chybně zadaný počet kopií!"));
    }
    m_favourite.setNumberOfCopies(copies);
    m_favourite.setPrintOnlySums(CheckBoxPrintOnlySums->isChecked());
    m_favourite.setDescription(MemoComment->toPlainText());
    accept();
}

// --- the tree ---

void fillReportTree(QTreeWidget *tree, const TReportManager &manager, bool extended)
{
    // Painting is held back while the tree is rebuilt, so the user does not see it emptied and
    // filled row by row. It must be switched on again at the end, or the tree would stay frozen.
    tree->setUpdatesEnabled(false);
    tree->clear();
    for (TReportCategory *c : manager.categories()) {
        auto *root = new QTreeWidgetItem(tree, {c->getDisplayCaption(extended)});
        // The pointer goes in as void* under Qt::UserRole, and readers of the tree must take it
        // out as the same type. The nodes do not own the objects, so a node has to be removed
        // before its object is deleted.
        root->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(c)));
        for (TReport *r : c->reports()) {
            auto *child = new QTreeWidgetItem(root, {r->getDisplayCaption(extended)});
            child->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(r)));
        }
    }
    // The first category becomes the current item; with no categories the tree is left without
    // one.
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

// A cancelled operation is shown as information and not as an error, which sets it apart from the
// two methods above.
void TWindowReportManagerServices::showCancelled(const QString &message)
{
    InfoMsg(message);
}

// The form runs modally on the stack, and its own save has already written to the object when true
// comes back. False means the user left without saving.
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

bool TWindowReportManagerServices::editFavouriteProperties(TFavouriteReport &favourite)
{
    TFavouriteReportPropertiesDialogForm form(QApplication::activeWindow(), favourite);
    return form.exec() == QDialog::Accepted;
}

// A cancelled choice comes back as an empty list. The patterns are given in both cases because
// some file systems tell "*.RMR" from "*.rmr".
QStringList TWindowReportManagerServices::chooseImportFiles(const QString &initialFolder)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), QString(), initialFolder,
                                         QStringLiteral("Sestavy a kategorie (*.RMR *.RMC *.rmr *.rmc);;"
                                                        "Všechny soubory (*)"));
}

// An empty text means that the user chose no folder; callers have to test for it before using the
// result.
QString TWindowReportManagerServices::chooseFolder(const QString &initialFolder)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), initialFolder);
}

// Turns the printer picked by name into its position in the list of printers. The index is written
// only on the way to true, so after false the caller still has its old value.
bool TWindowReportManagerServices::choosePrinter(int &printerIndex)
{
    try {
        QString chosen;
        const ReportPrintJob::Result result = ReportPrintModule::choosePrinter(QApplication::activeWindow(), chosen);
        if (result == ReportPrintJob::NoPrinter) {
            ErrorMsg(QStringLiteral("Není nainstalována žádná tiskárna!"));
            return false;
        }
        // Any other outcome than Done ends without a message; the missing printer above is the one
        // case that is explained to the user.
        if (result != ReportPrintJob::Done)
            return false;
        QStringList printers;
        QString current;
        ReportPrintModule::printers(printers, current);
        printerIndex = printers.indexOf(chosen);
        return true;
    } catch (const TGException &e) {
        // The print module could not be opened.
        ErrorMsg(e.message());
        return false;
    }
}

namespace {

// Walks down the rights: manager number, then CategoryRightList, then the category. Manager 3 is
// looked up under the key "3". If the running services are of another type, have no security
// object or lack a step on the way, the result is null, which the callers treat as no right.
const TGConfigurationContainer *rightsOfCategory(int managerNumber, const QString &category)
{
    auto *program = dynamic_cast<TSecurityBrowserServices *>(&TBrowserServices::instance());
    if (!program || !program->security())
        return nullptr;
    const TGConfigurationContainer *manager =
        program->security()->rmRights().currentFindElement(QString::number(managerNumber));
    const TGConfigurationContainer *list =
        manager ? manager->currentFindElement(QStringLiteral("CategoryRightList")) : nullptr;
    return list ? list->currentFindElement(category) : nullptr;
}

} // namespace

// Visible needs an explicit entry. If manager 3 lists "Sklad" with Visible set to true, the answer
// is true; for "Mzdy" without an entry the lookup gives null and the answer is false.
bool TWindowReportManagerServices::categoryVisible(int managerNumber, const QString &category) const
{
    const TGConfigurationContainer *rights = rightsOfCategory(managerNumber, category);
    return rights && rights->currentGetBooleanDefault(QStringLiteral("Visible"), false);
}

// Goes one level deeper, to ReportRightList, where the report name itself is the key of the flag.
// A missing list or name gives false. The flag of the category is a separate question, answered by
// categoryVisible.
bool TWindowReportManagerServices::reportVisible(int managerNumber, const QString &category,
                                                 const QString &report) const
{
    const TGConfigurationContainer *rights = rightsOfCategory(managerNumber, category);
    const TGConfigurationContainer *reports =
        rights ? rights->currentFindElement(QStringLiteral("ReportRightList")) : nullptr;
    return reports && reports->currentGetBooleanDefault(report, false);
}

void TWindowReportManagerServices::runExport(TDataSet &dataSet, const TGConfigurationContainer &definition)
{
    // The writer is built on the mover, so the mover has to be declared first; the locals are then
    // destroyed in reverse order and the writer goes before what it uses.
    TDataSetMover mover(&dataSet, nullptr);
    TExportWriter writer(dataSet, mover, true);
    TEditExportForm::RunExport(QApplication::activeWindow(), writer, definition);
}

// Takes the definition by non-const reference, since the form edits it, whereas runExport only
// reads it. The writer is set up in the same way, so the editor works on the same data set as the
// export.
bool TWindowReportManagerServices::editExportDefinition(TDataSet &dataSet, const QString &title,
                                                        TGConfigurationContainer &definition, bool canSave)
{
    TDataSetMover mover(&dataSet, nullptr);
    TExportWriter writer(dataSet, mover, true);
    return TEditExportForm::EditDefinition(QApplication::activeWindow(), title, definition, canSave, writer);
}
