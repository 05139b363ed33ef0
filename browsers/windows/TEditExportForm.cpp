/*
 * Lets the user choose and order the columns of an export, set the options of each file kind, and
 * export or save the result. The dialog works on m_editing, a working copy: the widgets write into
 * it as they are changed, and the loaders collected in m_showSettings carry its values back to the
 * widgets. The two lists are rebuilt from m_editing after each change, so list rows and positions
 * in m_editing correspond. EditDefinition copies the result to the caller only after the dialog is
 * accepted, while RunExport writes and opens a file from any definition, also without the dialog.
 */
#include "TEditExportForm.h"

#include "ExportDefinition.h"
#include "GMessags.h"
#include "GTranslate.h"
#include "TDateTime.h"
#include "TExportWriter.h"
#include "TProgressObject.h"
#include "UserDocumentsFolder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace ExportDefinition;

namespace {

// Auto-default is switched off because a dialog otherwise presses such a button on Enter, for
// example while the user types in an edit.
QPushButton *button(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// Goes through the rows from the top, so the result is ascending; addSelected relies on the first
// entry being the topmost row.
QList<int> selectedRows(const QListWidget *list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// In the user's documents folder, not where the program was started from.
QString suggestedFileName(int kind)
{
    // The DBF kind does not get here, since RunExport returns for it before asking for a name.
    switch (kind) {
    case ekSpreadsheet: return userDocumentsFile(QStringLiteral("Export.xlsx"));
    case ekDocument: return userDocumentsFile(QStringLiteral("Export.odt"));
    default: return userDocumentsFile(QStringLiteral("Export.txt"));
    }
}

} // namespace

// A replaceable function, so the question can be answered without a file dialog. An empty result
// means that the user cancelled, and RunExport then stops.
std::function<QString(QWidget *, int, const QString &)> TEditExportForm::askFileName =
    [](QWidget *owner, int kind, const QString &suggested) {
        // The filter follows the kind; its first entry is the one offered at the start, and kinds
        // other than spreadsheet and document get the text filter.
        const QString filter = kind == ekSpreadsheet ? QStringLiteral("Sešit (*.xlsx);;Všechny soubory (*)")
                               : kind == ekDocument  ? QStringLiteral("Dokument (*.odt);;Všechny soubory (*)")
                                                     : QStringLiteral("Textové soubory (*.txt);;Všechny soubory (*)");
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Výběr exportního souboru"), suggested, filter);
    };

// Replaceable like askFileName. The file is already written when this runs, so a failure to open
// it is only a warning.
std::function<void(const QString &)> TEditExportForm::openFile = [](const QString &fileName) {
    // The desktop starts its program for the file and returns at once.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        WarnInfoMsg(QStringLiteral("Soubor \"%1\" byl uložen, ale nepodařilo se jej otevřít.").arg(fileName));
};

// Builds the dialog and only then fills it: the page builders register the loaders that
// showSettings runs, and fillLists needs both lists and the transfer buttons. The writer is kept
// by reference and must outlive the form.
TEditExportForm::TEditExportForm(QWidget *owner, bool canSave, const TGConfigurationContainer &definition,
                                 const QString &reportName, TExportWriter &writer)
    : TAbstractForm(owner), m_editing(definition, writer.dataSet(), writer.checksFieldRights()), m_writer(writer)
{
    setObjectName(QStringLiteral("EditExportForm"));
    setWindowTitle(QStringLiteral("Editace sestavy : %1").arg(reportName));
    setProperty("helpContext", 2330);
    auto *root = new QVBoxLayout(this);

    // The two lists with the transfer and move buttons.
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Dostupná pole"), this));
    m_available = new QListWidget(this);
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(m_available);
    lists->addLayout(left, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    m_add = button(QStringLiteral(">"), QString(), this);
    m_addAll = button(QStringLiteral(">>"), QString(), this);
    m_remove = button(QStringLiteral("<"), QString(), this);
    m_removeAll = button(QStringLiteral("<<"), QString(), this);
    // Stays a local because it is always usable; updateButtons switches only the four transfer
    // buttons, which depend on the lists.
    QPushButton *empty = button(QStringLiteral("[ ]"), QStringLiteral("Vložit prázdný sloupec"), this);
    for (QPushButton *b : {m_add, m_addAll, m_remove, m_removeAll, empty})
        middle->addWidget(b);
    middle->addStretch();
    lists->addLayout(middle);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Vybraná pole"), this));
    m_chosen = new QListWidget(this);
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right->addWidget(m_chosen);
    lists->addLayout(right, 1);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    // The table and the arrows below go together by index, so a change of order has to be made in
    // both.
    const std::pair<const char *, TExportDefinitionEditing::TMove> moveButtons[] = {
        {"Posunout na začátek", TExportDefinitionEditing::mvToStart},
        {"Posunout nahoru", TExportDefinitionEditing::mvUp},
        {"Posunout dolů", TExportDefinitionEditing::mvDown},
        {"Posunout na konec", TExportDefinitionEditing::mvToEnd}};
    const char *arrows[] = {"⤒", "↑", "↓", "⤓"};
    for (int i = 0; i < 4; ++i) {
        QPushButton *b = button(QString::fromUtf8(arrows[i]), QString::fromUtf8(moveButtons[i].first), this);
        // Copied into the lambda, because the table is gone once the constructor ends.
        const auto move = moveButtons[i].second;
        connect(b, &QPushButton::clicked, this, [this, move] { moveSelected(move); });
        moves->addWidget(b);
    }
    moves->addStretch();
    lists->addLayout(moves);
    root->addLayout(lists, 1);

    connect(m_add, &QPushButton::clicked, this, &TEditExportForm::addSelected);
    connect(m_addAll, &QPushButton::clicked, this, &TEditExportForm::addAll);
    connect(m_remove, &QPushButton::clicked, this, &TEditExportForm::removeSelected);
    connect(m_removeAll, &QPushButton::clicked, this, &TEditExportForm::removeAll);
    connect(empty, &QPushButton::clicked, this, &TEditExportForm::addEmptyColumn);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &TEditExportForm::addSelected);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &TEditExportForm::removeSelected);
    connect(m_available, &QListWidget::itemSelectionChanged, this, &TEditExportForm::updateButtons);
    connect(m_chosen, &QListWidget::itemSelectionChanged, this, &TEditExportForm::updateButtons);

    // The pages of the kinds; the DBF kind exports nothing and has no page.
    m_pages = new QTabWidget(this);
    buildExcelPage();
    buildWordPage();
    buildTextPage();
    root->addWidget(m_pages);
    // Connected only after the pages are added: the first page added becomes current and emits the
    // signal, which would overwrite the stored kind with 0. The page number itself is stored as
    // the kind, so the order of the pages must match the numbering of the kinds.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this](int page) { setIntegerSetting(m_editing.definition(), kTypeOfExport, page); });

    auto *buttons = new QHBoxLayout;
    QPushButton *exportButton = button(QStringLiteral("Export..."), QString(), this);
    m_save = button(QStringLiteral("&Uložit"), QStringLiteral("Uložit sestavu a návrat zpět"), this);
    m_save->setShortcut(Qt::Key_F12);
    // Without the permission to save, the dialog can still export; a disabled button does not
    // react to its F12 shortcut either.
    m_save->setEnabled(canSave);
    QPushButton *cancel = button(QStringLiteral("&Storno"), QStringLiteral("Návrat zpět bez uložení změn"), this);
    cancel->setShortcut(Qt::Key_Escape);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(exportButton, &QPushButton::clicked, this, &TEditExportForm::exportNow);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Set before accept, so that closeEvent lets through a close that follows; "&Storno" does
        // the same before reject.
        m_mayClose = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_mayClose = true;
        reject();
    });

    // Fonts and colours can be taken only from a grid layout, so the box is disabled without one,
    // though it still shows the stored value.
    m_fontsAndColors->setEnabled(writer.gridLayout() != nullptr);
    showSettings();
    fillLists();
    resize(640, 560);
}

TEditExportForm::~TEditExportForm() = default;

// Ties a check box to one boolean key in both directions: a toggle writes the value, and the
// registered loader shows the stored value or the key's default. When the loader changes the
// state, toggled fires too and writes the same value back.
QCheckBox *TEditExportForm::settingBox(const QString &caption, const QString &key)
{
    auto *box = new QCheckBox(caption, this);
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        setBooleanSetting(m_editing.definition(), key, on);
        // Called for boxes of the other pages as well, where it changes nothing.
        updateTextPage();
    });
    m_showSettings << [this, box, key] {
        box->setChecked(m_editing.definition().currentGetBooleanDefault(key, booleanDefault(key)));
    };
    return box;
}

// Ties an edit of at most one character to a string key. It listens to textEdited, which only the
// user's typing emits, so the loader's setText does not write to the definition.
QLineEdit *TEditExportForm::charEdit(const QString &key)
{
    auto *edit = new QLineEdit(this);
    edit->setMaxLength(1);
    edit->setFixedWidth(28);
    connect(edit, &QLineEdit::textEdited, this,
            [this, key](const QString &text) { setStringSetting(m_editing.definition(), key, text); });
    m_showSettings << [this, edit, key] {
        edit->setText(m_editing.definition().currentGetStringDefault(key, stringDefault(key)));
    };
    return edit;
}

// Must be added first, because its page number 0 is stored as the spreadsheet kind.
void TEditExportForm::buildExcelPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *settings = new QGroupBox(QStringLiteral(" Nastavení "), page);
    auto *s = new QGridLayout(settings);
    s->addWidget(settingBox(QStringLiteral("Přidat názvy polí"), kExcelTitles), 0, 0, 1, 4);
    m_fontsAndColors = settingBox(QStringLiteral("Zachovat nastavení fontů a barev sloupců"), kExcelFontsAndColors);
    s->addWidget(m_fontsAndColors, 1, 0, 1, 4);
    s->addWidget(settingBox(QStringLiteral("Přizpůsobit šířky sloupců"), kExcelFitWidths), 2, 0, 1, 4);
    s->addWidget(settingBox(QStringLiteral("Export do otevřeného sešitu"), kExcelToOpenedSheet), 3, 0, 1, 4);
    s->addWidget(new QLabel(QStringLiteral("Export začít od buňky :"), settings), 4, 0);
    auto *column = new QLineEdit(settings);
    column->setMaxLength(2);
    column->setFixedWidth(40);
    // Accepts nothing, one or two capital letters: "A" and "AB" pass, "a" and "A1" do not.
    column->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Z]{0,2}")), column));
    auto *row = new QLineEdit(settings);
    row->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), row));
    row->setFixedWidth(70);
    s->addWidget(new QLabel(QStringLiteral("Sloupec"), settings), 4, 1);
    s->addWidget(column, 4, 2);
    s->addWidget(new QLabel(QStringLiteral("Řádek"), settings), 4, 3);
    s->addWidget(row, 4, 4);
    s->setColumnStretch(5, 1);
    // The pair's parts are copied into ordinary variables because lambdas cannot capture
    // structured bindings before C++20. Column and row are both stored as text.
    for (auto [edit, key] : {std::pair{column, kExcelStartColumn}, std::pair{row, kExcelStartRow}}) {
        QLineEdit *e = edit;
        const QString k = key;
        connect(e, &QLineEdit::textEdited, this,
                [this, k](const QString &text) { setStringSetting(m_editing.definition(), k, text); });
        m_showSettings << [this, e, k] { e->setText(m_editing.definition().currentGetStringDefault(k, stringDefault(k))); };
    }
    layout->addWidget(settings);
    auto *replaced = new QGroupBox(QStringLiteral(" V záznamech budou zaměněny "), page);
    auto *r = new QGridLayout(replaced);
    r->addWidget(new QLabel(QStringLiteral("Znaky tabulátoru znakem"), replaced), 0, 0);
    r->addWidget(charEdit(kExcelTabReplacement), 0, 1);
    r->addWidget(new QLabel(QStringLiteral("Znaky konce řádku znakem"), replaced), 1, 0);
    r->addWidget(charEdit(kExcelLineBreakReplacement), 1, 1);
    layout->addWidget(replaced);
    layout->addStretch();
    m_pages->addTab(page, gtr(" Tabulka XLSX "));
}

// Offers the same two replacements as the spreadsheet page but under its own keys, so the two
// kinds keep separate values.
void TEditExportForm::buildWordPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *settings = new QGroupBox(QStringLiteral(" Nastavení "), page);
    auto *s = new QVBoxLayout(settings);
    s->addWidget(settingBox(QStringLiteral("Přidat názvy polí"), kWordTitles));
    layout->addWidget(settings);
    auto *replaced = new QGroupBox(QStringLiteral(" V záznamech budou zaměněny "), page);
    auto *r = new QGridLayout(replaced);
    r->addWidget(new QLabel(QStringLiteral("Znaky tabulátoru znakem"), replaced), 0, 0);
    r->addWidget(charEdit(kWordTabReplacement), 0, 1);
    r->addWidget(new QLabel(QStringLiteral("Znaky konce řádku znakem"), replaced), 1, 0);
    r->addWidget(charEdit(kWordLineBreakReplacement), 1, 1);
    layout->addWidget(replaced);
    layout->addStretch();
    m_pages->addTab(page, gtr(" Dokument ODT "));
}

// Builds the page whose options depend on each other; updateTextPage enables those that apply to
// the chosen width mode.
void TEditExportForm::buildTextPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QGridLayout(page);
    auto *add = new QGroupBox(QStringLiteral(" Přidat "), page);
    auto *a = new QVBoxLayout(add);
    m_before = settingBox(QStringLiteral("Oddělovač před záznamy"), kTextSeparatorBefore);
    m_after = settingBox(QStringLiteral("Oddělovač za záznamy"), kTextSeparatorAfter);
    a->addWidget(m_before);
    a->addWidget(m_after);
    a->addWidget(settingBox(QStringLiteral("Názvy polí"), kTextTitles));
    layout->addWidget(add, 0, 0);

    auto *replace = new QGroupBox(QStringLiteral(" V záznamech zaměnit "), page);
    auto *r = new QGridLayout(replace);
    m_replaceSeparators = settingBox(QStringLiteral("Oddělovače znakem"), kTextReplaceSeparators);
    m_separatorChar = charEdit(kTextSeparatorReplacement);
    m_replaceLineBreaks = settingBox(QStringLiteral("Konce řádků znakem"), kTextReplaceLineBreaks);
    m_lineBreakChar = charEdit(kTextLineBreakReplacement);
    r->addWidget(m_replaceSeparators, 0, 0);
    r->addWidget(m_separatorChar, 0, 1);
    r->addWidget(m_replaceLineBreaks, 1, 0);
    r->addWidget(m_lineBreakChar, 1, 1);
    layout->addWidget(replace, 0, 1);

    auto *widths = new QGroupBox(QStringLiteral(" Šířka polí "), page);
    auto *w = new QGridLayout(widths);
    m_fixed = new QRadioButton(QStringLiteral("Pevná - pole do celkové délky doplněná znakem"), widths);
    m_variable = new QRadioButton(QStringLiteral("Variabilní - pole oddělena znakem oddělovače"), widths);
    m_fillChar = charEdit(kTextFillChar);
    w->addWidget(m_fixed, 0, 0);
    w->addWidget(m_fillChar, 0, 1);
    w->addWidget(m_variable, 1, 0);
    layout->addWidget(widths, 1, 0, 1, 2);
    // One connection covers both buttons: radio buttons with the same parent exclude each other,
    // so choosing the fixed width switches this one off and stores false.
    connect(m_variable, &QRadioButton::toggled, this, [this](bool on) {
        setBooleanSetting(m_editing.definition(), kTextVariableWidths, on);
        updateTextPage();
    });
    m_showSettings << [this] {
        // A definition without the key is shown with variable widths.
        const bool variable = m_editing.definition().currentGetBooleanDefault(kTextVariableWidths, true);
        (variable ? m_variable : m_fixed)->setChecked(true);
    };

    auto *separator = new QGroupBox(QStringLiteral(" Oddělovač "), page);
    auto *s = new QHBoxLayout(separator);
    // The group gives each button its position as an ID, and that ID is what the definition
    // stores. Inserting or reordering names would change the meaning of stored definitions.
    auto *group = new QButtonGroup(separator);
    const char *names[] = {"Tabulátor", "Středník", "Čárka", "Mezera", "Jiný :"};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(names[i]), separator);
        group->addButton(b, i);
        s->addWidget(b);
        m_separators << b;
    }
    // The custom character belongs to the last button, so "Jiný :" has to stay at the end of the
    // names.
    m_otherSeparator = m_separators.last();
    m_otherChar = charEdit(kTextOtherSeparator);
    s->addWidget(m_otherChar);
    layout->addWidget(separator, 2, 0, 1, 2);
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // A change emits the signal twice, for the button going off and for the one going on.
        // Moving from the second button to the fifth gives (1, false), ignored here, and (4,
        // true), which stores 4.
        if (!on)
            return;
        setIntegerSetting(m_editing.definition(), kTextSeparatorIndex, id);
        updateTextPage();
    });
    m_showSettings << [this] {
        // Without a stored index the second button, "Středník", is chosen. An index outside 0 to 4
        // checks no button.
        const int index = m_editing.definition().currentGetIntegerDefault(kTextSeparatorIndex, 1);
        if (index >= 0 && index < m_separators.size())
            m_separators[index]->setChecked(true);
    };

    // Windows-1250 for the programs that expect it; UTF-8 holds every character.
    auto *encoding = new QGroupBox(QStringLiteral(" Kódování "), page);
    auto *e = new QHBoxLayout(encoding);
    auto *ansi = new QRadioButton(QStringLiteral("Windows-1250"), encoding);
    m_utf8 = new QRadioButton(QStringLiteral("UTF-8"), encoding);
    e->addWidget(ansi);
    e->addWidget(m_utf8);
    e->addStretch();
    layout->addWidget(encoding, 3, 0, 1, 2);
    // As with the widths, listening to one of the two exclusive buttons is enough: choosing
    // Windows-1250 switches this one off and stores false.
    connect(m_utf8, &QRadioButton::toggled, this,
            [this](bool on) { setBooleanSetting(m_editing.definition(), kTextUTF8, on); });
    m_showSettings << [this, ansi] {
        (m_editing.definition().currentGetBooleanDefault(kTextUTF8, booleanDefault(kTextUTF8)) ? m_utf8 : ansi)
            ->setChecked(true);
    };
    layout->setRowStretch(4, 1);
    m_pages->addTab(page, QStringLiteral("Textový soubor "));
}

// Runs the loaders in the order of registration, then opens the page of the stored kind. The
// constructor calls it once, after the pages exist.
void TEditExportForm::showSettings()
{
    for (const auto &show : std::as_const(m_showSettings))
        show();
    const int kind = GetTypeOfExport(m_editing.definition());
    // A kind without a page opens the text page, and the currentChanged connection then also
    // stores the text kind in the working copy.
    m_pages->setCurrentIndex(kind >= 0 && kind < m_pages->count() ? kind : ekTextFile);
    // Needed even though the loaders emit signals, because a button already in the right state
    // emits none when it is set.
    updateTextPage();
}

// Enables the text options that have an effect. Fixed widths use the fill character and no
// separators; variable widths use separators and no fill character. Values of disabled widgets
// stay in the definition and return with the mode.
void TEditExportForm::updateTextPage()
{
    // Check boxes call this from the other pages too, so it does nothing until the text page has
    // its radio buttons.
    if (!m_variable)
        return;
    const bool variable = m_variable->isChecked();
    m_fillChar->setEnabled(!variable);
    for (QRadioButton *b : std::as_const(m_separators))
        b->setEnabled(variable);
    // Needs both conditions: with fixed widths the character stays disabled even if "Jiný :" is
    // checked.
    m_otherChar->setEnabled(variable && m_otherSeparator->isChecked());
    m_replaceSeparators->setEnabled(variable);
    m_separatorChar->setEnabled(variable && m_replaceSeparators->isChecked());
    m_before->setEnabled(variable);
    m_after->setEnabled(variable);
    // Line breaks can be replaced in both width modes, so only the box itself counts here.
    m_lineBreakChar->setEnabled(m_replaceLineBreaks->isChecked());
}

// Rebuilds both lists from m_editing and selects the given rows among the chosen columns. Rows
// read from the lists before this call are valid only for the earlier content.
void TEditExportForm::fillLists(const QList<int> &chosenSelection)
{
    m_available->clear();
    for (const auto &e : m_editing.available())
        m_available->addItem(e.label);
    m_chosen->clear();
    for (const auto &e : m_editing.chosen())
        m_chosen->addItem(e.label);
    // Rows outside the list are skipped, since item() would return null for them.
    for (int r : chosenSelection)
        if (r >= 0 && r < m_chosen->count())
            m_chosen->item(r)->setSelected(true);
    // Clearing a list resets its selection without itemSelectionChanged, so the buttons would
    // otherwise keep their earlier state.
    updateButtons();
}

// Transferring single fields needs a selection, transferring all of them only a non-empty list.
void TEditExportForm::updateButtons()
{
    m_add->setEnabled(m_available->count() > 0 && !selectedRows(m_available).isEmpty());
    m_addAll->setEnabled(m_available->count() > 0);
    m_remove->setEnabled(m_chosen->count() > 0 && !selectedRows(m_chosen).isEmpty());
    m_removeAll->setEnabled(m_chosen->count() > 0);
}

void TEditExportForm::addSelected()
{
    // Taken before fillLists clears the selection, for the edit and for the reselection below. If
    // moving row 5 shortens the list from 6 fields to 5, min(5, 4) selects row 4; if row 2 was
    // moved, row 2 is selected again.
    const QList<int> rows = selectedRows(m_available);
    m_editing.addFields(rows);
    fillLists();
    // The selection stays near where it was.
    if (!rows.isEmpty() && m_available->count() > 0)
        m_available->item(std::min(rows.first(), m_available->count() - 1))->setSelected(true);
}

void TEditExportForm::addAll()
{
    m_editing.addAllFields();
    fillLists();
}

// Leaves no column selected afterwards, so "<" is disabled until the user selects again.
void TEditExportForm::removeSelected()
{
    m_editing.removeColumns(selectedRows(m_chosen));
    fillLists();
}

void TEditExportForm::removeAll()
{
    m_editing.removeAllColumns();
    fillLists();
}

void TEditExportForm::addEmptyColumn()
{
    m_editing.addEmptyColumn();
    fillLists();
}

// moveColumns returns the rows where the columns ended up, and fillLists selects them again, so
// repeated clicks keep moving the same columns.
void TEditExportForm::moveSelected(TExportDefinitionEditing::TMove move)
{
    fillLists(m_editing.moveColumns(selectedRows(m_chosen), move));
}

// Exports the working copy as it stands, saved or not, and leaves the dialog open. A TGException,
// from the check here or from the export, is shown as a message.
void TEditExportForm::exportNow()
{
    try {
        if (m_editing.chosen().isEmpty())
            throw TGException(QStringLiteral("Není vybráno žádné pole tabulky pro export!"));
        RunExport(this, m_writer, *m_editing.result());
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
}

// Asks for the file name, writes the file under a progress window, then warns about replaced
// characters if needed and opens the file. TGExceptions are not caught here, so a caller outside
// the dialog has to handle them.
void TEditExportForm::RunExport(QWidget *owner, TExportWriter &writer, const TGConfigurationContainer &definition)
{
    const int kind = GetTypeOfExport(definition);
    // Ends before the user is asked for a file name that would not be used.
    if (kind == ekDBF)
        return;
    const QString fileName = askFileName(owner, kind, suggestedFileName(kind));
    if (fileName.isEmpty())
        return;
    // The other windows wait behind the progress; its "Storno" leaves the
    // file as it was and is no error.
    auto progress = TProgressObject::CreateProgressBar(gtr("Export"), true, true);
    progress->Show();
    // Stays false when the writer reports that it did not finish, which also suppresses the
    // warning and the opening below.
    bool written = false;
    switch (kind) {
    case ekSpreadsheet: written = writer.writeSpreadsheet(definition, fileName, progress.get()); break;
    case ekDocument: written = writer.writeDocument(definition, fileName, progress.get()); break;
    default: written = writer.writeTextFile(definition, fileName, progress.get()); break;
    }
    // The progress window goes away before any message or opened file appears. If writing raises,
    // the smart pointer removes it as well.
    progress.reset();
    if (!written)
        return;
    // Only text files can lose characters this way. The file is kept and still opened, because the
    // loss is reported as a warning and not as an error.
    if (kind != ekSpreadsheet && kind != ekDocument && writer.unheldCharacters() > 0)
        WarnInfoMsg(QStringLiteral("Soubor \"%1\" je v kódování Windows-1250, které některé znaky textu neobsahuje. "
                                   "Počet znaků nahrazených otazníkem: %2. Beze ztráty uloží text export "
                                   "v kódování UTF-8 (volba „Kódování“ na stránce „Textový soubor“).")
                        .arg(fileName)
                        .arg(writer.unheldCharacters()));
    openFile(fileName);
}

// Runs the dialog and changes the caller's definition only if it was accepted. After "&Storno" it
// returns false and the definition is as before, though files exported meanwhile remain.
bool TEditExportForm::EditDefinition(QWidget *owner, const QString &reportName, TGConfigurationContainer &definition,
                                     bool canSave, TExportWriter &writer)
{
    TEditExportForm form(owner, canSave, definition, reportName, writer);
    if (form.exec() != QDialog::Accepted)
        return false;
    const auto result = form.m_editing.result();
    result->currentCopyTo(definition, true);
    // Looked up after the copy, so a creation time already in the definition survives repeated
    // edits, while the time of the last change is renewed at each save.
    if (definition.currentIndexOf(kCreateDateTime) < 0)
        definition.currentSetDateTime(kCreateDateTime, Now(), true);
    definition.currentSetDateTime(kLastChangeDateTime, Now(), true);
    return true;
}

void TEditExportForm::closeEvent(QCloseEvent *event)
{
    // Only "&Uložit" and "&Storno" close the dialog.
    if (!m_mayClose)
        event->ignore();
    else
        TAbstractForm::closeEvent(event);
}

// Handles the keys that need more than the dialog's usual treatment and passes the others on.
void TEditExportForm::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Up and Ctrl+Down move the current chosen column.
    if (m_chosen->hasFocus() && event->modifiers() == Qt::ControlModifier
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && m_chosen->currentRow() >= 0) {
        // Moves only the current row, even when several are selected, whereas the arrow buttons
        // move the whole selection.
        fillLists(m_editing.moveColumns({m_chosen->currentRow()}, event->key() == Qt::Key_Up
                                                                       ? TExportDefinitionEditing::mvUp
                                                                       : TExportDefinitionEditing::mvDown));
        // The rebuilt list has lost its current row, so it is set to where the column went. With
        // row 3 current, Ctrl+Up brings it to row 2, and the next press goes on from there. The
        // Current flag leaves the selection alone.
        const QList<int> sel = selectedRows(m_chosen);
        if (!sel.isEmpty())
            m_chosen->setCurrentRow(sel.first(), QItemSelectionModel::Current);
        return;
    }
    // The dialog's own Escape handling would not set m_mayClose, so the flag is set here before
    // reject, as "&Storno" does.
    if (event->key() == Qt::Key_Escape && !m_mayClose) {
        m_mayClose = true;
        reject();
        return;
    }
    TAbstractForm::keyPressEvent(event);
}
