/*
 * Edits the definition of a columnar report in a dialog: which fields it prints, how the columns
 * look, and the page, report and title settings. Columns go through the editor model, while the
 * settings pages write their keys straight into the definition. After a change of the items
 * fillLists() rebuilds both lists from the model, and refreshPanel() shows the selected items'
 * values. The m_updating flag keeps values set by the program from being written back as edits.
 * Edits reach the definition as they are made, so the dialog result just tells the caller whether
 * to keep them.
 */
#include "TTabReport_Editor_Form.h"
#include "ColumnarKeys.h"

#include "GConsts.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "TAbstractReportGenerator.h"
#include "TColumnarPaperFit.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGConfigurationContainer.h"
#include "TReportSession.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace ColumnarDefinition;

namespace {

// The position in the list is the stored number, so the order must not change: 0 hides the item, 1
// to 3 are the top and 4 to 6 the bottom, from left to right. "dole - vlevo" is stored as 4.
const QStringList &positionChoices()
{
    static const QStringList list{"(nezobrazit)",   "nahoře - vlevo",  "nahoře - uprostřed", "nahoře - vpravo",
                                  "dole - vlevo", "dole - uprostřed", "dole - vpravo"};
    return list;
}

// Numbered like positionChoices(): 0 hides the count, 1 to 3 stand at the beginning, 4 to 6 at the
// end. The setting falls back to 1, "na začátku - vlevo".
const QStringList &recordCountChoices()
{
    static const QStringList list{"(nezobrazit)",          "na začátku - vlevo", "na začátku - uprostřed",
                                  "na začátku - vpravo",   "na konci - vlevo",   "na konci - uprostřed",
                                  "na konci - vpravo"};
    return list;
}

// The colour of the keys is left behind, since a QFont has none.
QFont qfontOf(const FontKeys &f)
{
    QFont font(f.name);
    font.setPointSize(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

// The reverse of qfontOf(); the colour has to come from the caller because the font cannot supply
// it.
FontKeys keysOf(const QFont &font, TColor color)
{
    FontKeys f;
    f.name = font.family();
    f.size = font.pointSize();
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    f.color = color;
    return f;
}

// A field the user may not read stays in the result and is marked as unreadable; what follows from
// that is up to the model. Without a data set the result is empty.
std::vector<TColumnarEditorModel::Field> fieldsOf(TDataSet *dataSet, bool fieldRights)
{
    std::vector<TColumnarEditorModel::Field> fields;
    if (!dataSet)
        return fields;
    for (int i = 0; i < dataSet->fieldCount(); ++i) {
        const TField *f = dataSet->field(i);
        bool readable = true;
        // Rights are asked for when the report wants them and a session is installed; otherwise
        // the field counts as readable.
        if (fieldRights && TReportSession::installed())
            readable = TReportSession::current().fieldReadRight(*f);
        fields.push_back({f->fieldName(), f->displayLabel(), f->dataType(), readable});
    }
    return fields;
}

std::vector<TColumnarEditorModel::GridColumn> gridColumnsOf(QTableView *grid)
{
    std::vector<TColumnarEditorModel::GridColumn> columns;
    if (!grid)
        return columns;
    // Field names can be taken from a TDataSetModel alone; a grid over another model yields no
    // columns.
    const auto *model = qobject_cast<const TDataSetModel *>(grid->model());
    if (!model)
        return columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        const TField *f = model->fieldOfColumn(c);
        // Columns without a field are skipped, so a position in the result can differ from the
        // grid's column number.
        if (!f)
            continue;
        const int align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        // The alignment becomes 0 for left, 1 for right and 2 for centre, the order of the panel's
        // alignment lists. Only the bits are tested, so AlignRight together with AlignVCenter
        // still gives 1, and left or no horizontal flag gives 0.
        columns.push_back({f->fieldName(), grid->horizontalHeader()->sectionSize(c),
                           align & Qt::AlignRight ? 1 : align & Qt::AlignHCenter ? 2 : 0});
    }
    return columns;
}

} // namespace

TTabReport_Editor_Form::TTabReport_Editor_Form(QWidget *owner, TAbstractReportGenerator *generator, TDataSet *dataSet,
                                               QTableView *grid, const QString &reportName,
                                               TGConfigurationContainer &definition, bool onlySelected, bool canSave,
                                               bool fieldRights)
    : TAbstractForm(owner), m_generator(generator), m_dataSet(dataSet), m_grid(grid), m_reportName(reportName),
      m_def(definition), m_onlySelected(onlySelected), m_fieldRights(fieldRights)
{
    setObjectName(QStringLiteral("TTabReport_Editor_Form"));
    setWindowTitle(tr("Editace sestavy : %1").arg(reportName));
    setProperty("helpContext", 2330);
    // The model gets the same definition the settings pages write to, so both sides edit one
    // object.
    m_model = std::make_unique<TColumnarEditorModel>(definition, fieldsOf(dataSet, fieldRights), fieldRights,
                                                     gridColumnsOf(grid));
    buildUi();
    m_saveButton->setEnabled(canSave);
    // Filling needs the controls from buildUi() and the model. Nothing is selected yet, so the
    // column panel starts disabled.
    loadSettings();
    fillLists();
    m_panel->setEnabled(false);
    updateButtons();
}

TTabReport_Editor_Form::~TTabReport_Editor_Form() = default;

// The gate for writes that come from control signals. While m_updating is set the change came from
// the program and is dropped. Without "always" a change is also dropped until the dialog has been
// shown, which covers signals that fire for program changes too. A write that passes may alter the
// width needed, so the paper warning is worked out again.
template <class F>
void TTabReport_Editor_Form::writing(F f, bool always)
{
    if (m_updating || (!always && !m_shown))
        return;
    f();
    updatePaperWarning();
}

QComboBox *TTabReport_Editor_Form::colorList(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    // The entries are numbered from 1 but used by index from 0: the entry "1" is
    // StandardColors[0].
    for (int i = 1; i <= StandardColorCount; ++i)
        combo->addItem(QString::number(i));
    combo->setItemDelegate(new TColorsComboBoxDelegate(combo));
    return combo;
}

void TTabReport_Editor_Form::buildUi()
{
    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    main->addLayout(top, 1);

    auto *lists = new QGridLayout;
    top->addLayout(lists, 2);
    lists->addWidget(new QLabel(tr("Dostupná pole"), this), 0, 0);
    lists->addWidget(new QLabel(tr("Pole sestavy"), this), 0, 2);
    m_src = new QListWidget(this);
    m_src->setObjectName(QStringLiteral("SrcList"));
    m_src->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_dst = new QListWidget(this);
    m_dst->setObjectName(QStringLiteral("DstList"));
    m_dst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lists->addWidget(m_src, 1, 0);
    lists->addWidget(m_dst, 1, 2);
    auto *middle = new QVBoxLayout;
    lists->addLayout(middle, 1, 1);
    // Makes a button, connects it and puts it into the layout given. The caller keeps the returned
    // pointer just for buttons that updateButtons() switches; the moving buttons stay enabled.
    const auto button = [this](QBoxLayout *box, const QString &text, const QString &hint, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, slot);
        box->addWidget(b);
        return b;
    };
    m_add = button(middle, QStringLiteral(">"), tr("Přesun vybraných dostupných polí mezi pole sestavy"),
                   &TTabReport_Editor_Form::addSelected);
    m_addAll = button(middle, QStringLiteral(">>"), tr("Přesun všech polí mezi pole sestavy"),
                      &TTabReport_Editor_Form::addAll);
    m_remove = button(middle, QStringLiteral("<"), tr("Vyjmutí vybraných polí sestavy zpět"),
                      &TTabReport_Editor_Form::removeSelected);
    m_removeAll = button(middle, QStringLiteral("<<"), tr("Vyjmutí všech polí sestavy zpět"),
                         &TTabReport_Editor_Form::removeAll);
    middle->addStretch();
    auto *moves = new QHBoxLayout;
    lists->addLayout(moves, 2, 2);
    button(moves, tr("Nový řádek"), tr("Nový řádek"), &TTabReport_Editor_Form::newLine);
    button(moves, tr("Vložit prázdný sloupec"), tr("Vložit prázdný sloupec"), &TTabReport_Editor_Form::newEmptyColumn);
    button(moves, QStringLiteral("⤒"), tr("Posunout na začátek"), &TTabReport_Editor_Form::moveTop);
    button(moves, QStringLiteral("↑"), tr("Posunout nahoru"), &TTabReport_Editor_Form::moveUp);
    button(moves, QStringLiteral("↓"), tr("Posunout dolů"), &TTabReport_Editor_Form::moveDown);
    button(moves, QStringLiteral("⤓"), tr("Posunout na konec"), &TTabReport_Editor_Form::moveBottom);
    // A double click selects the item first, so the slots for the selection serve it as well.
    connect(m_src, &QListWidget::itemDoubleClicked, this, &TTabReport_Editor_Form::addSelected);
    connect(m_dst, &QListWidget::itemDoubleClicked, this, &TTabReport_Editor_Form::removeSelected);
    connect(m_src, &QListWidget::itemSelectionChanged, this, &TTabReport_Editor_Form::updateButtons);
    // While fillLists() rebuilds the list, refreshPanel() returns at once because of m_updating;
    // the panel is then filled a single time at the end.
    connect(m_dst, &QListWidget::itemSelectionChanged, this, [this] {
        updateButtons();
        refreshPanel();
    });

    // The column panel.
    m_panel = new QGroupBox(this);
    top->addWidget(m_panel, 1);
    auto *panel = new QFormLayout(m_panel);
    panel->addRow(new QLabel(tr("<b>Titulek</b>"), m_panel));
    m_title = new QLineEdit(m_panel);
    m_title->setObjectName(QStringLiteral("E_TitleLabel"));
    panel->addRow(tr("Vlastní titulek"), m_title);
    // textEdited fires for typing but not for setText(), so showing another column's title does
    // not write it back. The text goes to all selected items.
    connect(m_title, &QLineEdit::textEdited, this,
            [this](const QString &t) { writing([&] { m_model->setTitle(selectedItems(), t); }, true); });
    auto *titleFont = new QPushButton(tr("Písmo titulku"), m_panel);
    titleFont->setToolTip(tr("Výběr fontu titulku sloupce"));
    panel->addRow(titleFont);
    connect(titleFont, &QPushButton::clicked, this, [this] {
        // The dialog starts with the font the panel reports for the selection, or with the default
        // title font when it reports none.
        const auto p = m_model->panel(selectedItems());
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, qfontOf(p.titleFont.value_or(defaultTitleFont())), this);
        if (ok)
            m_model->setTitleFont(selectedItems(), keysOf(font, 0));
    });
    m_titleColor = colorList(m_panel);
    panel->addRow(tr("Barva písma"), m_titleColor);
    m_titleBackground = colorList(m_panel);
    panel->addRow(tr("Barva pozadí"), m_titleBackground);
    m_titleAlign = new QComboBox(m_panel);
    m_titleAlign->addItems({tr("vlevo"), tr("vpravo"), tr("na střed")});
    panel->addRow(tr("Zarovnání"), m_titleAlign);
    panel->addRow(new QLabel(tr("<b>Sloupec</b>"), m_panel));
    m_width = new QLineEdit(m_panel);
    m_width->setObjectName(QStringLiteral("E_ColumnWidth"));
    m_width->setValidator(new QIntValidator(0, 100000, m_width));
    panel->addRow(tr("Šířka sloupce"), m_width);
    connect(m_width, &QLineEdit::textEdited, this, [this](const QString &t) {
        writing([&] {
            bool ok = false;
            const int w = t.toInt(&ok);
            // The validator lets an empty field pass as an unfinished entry. toInt() fails on it
            // and the stored width stays, so clearing the field before typing a new number does
            // not set 0.
            if (ok)
                m_model->setWidth(selectedItems(), w);
        }, true);
    });
    m_columnAlign = new QComboBox(m_panel);
    m_columnAlign->addItems({tr("vlevo"), tr("vpravo"), tr("na střed")});
    panel->addRow(tr("Zarovnání"), m_columnAlign);
    m_columnColor = colorList(m_panel);
    panel->addRow(tr("Barva písma"), m_columnColor);
    auto *columnFont = new QPushButton(tr("Písmo sloupce"), m_panel);
    columnFont->setToolTip(tr("Výběr fontu sloupce"));
    panel->addRow(columnFont);
    connect(columnFont, &QPushButton::clicked, this, [this] {
        const auto p = m_model->panel(selectedItems());
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, qfontOf(p.columnFont.value_or(defaultColumnFont())), this);
        if (ok)
            m_model->setColumnFont(selectedItems(), keysOf(font, 0));
    });
    m_sum = new QCheckBox(tr("Součet"), m_panel);
    m_sum->setObjectName(QStringLiteral("CB_Sum"));
    panel->addRow(m_sum);
    connect(m_sum, &QCheckBox::clicked, this, [this](bool on) {
        // A mixed selection shows the box partly checked. The first click takes it to checked and
        // sums all selected columns; with the third state switched off here, the next click goes
        // straight to unchecked. clicked does not fire for setCheckState().
        m_sum->setTristate(false);
        writing([&] { m_model->setSum(selectedItems(), on); }, true);
    });
    // Connects to activated, which fires when the user picks an entry and not for
    // setCurrentIndex(). So refreshPanel() can set -1 for "no value" without a write, and the
    // index passed on is a real entry, fit for looking up StandardColors.
    const auto comboWrite = [this](QComboBox *combo, auto write) {
        connect(combo, &QComboBox::activated, this, [this, combo, write](int index) {
            writing([&] { write(selectedItems(), index); }, true);
            Q_UNUSED(combo);
        });
    };
    comboWrite(m_titleColor, [this](const QList<int> &s, int i) { m_model->setTitleColor(s, StandardColors[size_t(i)]); });
    comboWrite(m_titleBackground,
               [this](const QList<int> &s, int i) { m_model->setTitleBackground(s, StandardColors[size_t(i)]); });
    comboWrite(m_titleAlign, [this](const QList<int> &s, int i) { m_model->setTitleAlignment(s, i); });
    comboWrite(m_columnAlign, [this](const QList<int> &s, int i) { m_model->setColumnAlignment(s, i); });
    comboWrite(m_columnColor, [this](const QList<int> &s, int i) { m_model->setColumnColor(s, StandardColors[size_t(i)]); });

    // The settings pages.
    m_pages = new QTabWidget(this);
    main->addWidget(m_pages);
    auto *pageTab = new QWidget;
    auto *pageForm = new QFormLayout(pageTab);
    m_paper = new QComboBox(pageTab);
    m_paper->setObjectName(QStringLiteral("CB_PageFormat"));
    m_paper->addItems({QStringLiteral("A5"), QStringLiteral("A4"), QStringLiteral("A3")});
    pageForm->addRow(tr("Velikost"), m_paper);
    // currentIndexChanged fires for program changes too, so this write relies on the flags in
    // writing(). The format is stored by its text, not by its index.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int) {
        writing([&] { m_def.currentSetStringDefault(columnarKey("PageFormat"), m_paper->currentText(), QStringLiteral("A4")); });
    });
    auto *portrait = new QRadioButton(tr("Na výšku"), pageTab);
    auto *landscape = new QRadioButton(tr("Na šířku"), pageTab);
    m_landscape = landscape;
    portrait->setObjectName(QStringLiteral("RB_Portrait"));
    auto *orientation = new QHBoxLayout;
    orientation->addWidget(portrait);
    orientation->addWidget(landscape);
    pageForm->addRow(tr("Orientace"), orientation);
    // Both buttons are set before the connection is made, so showing the stored orientation writes
    // nothing.
    portrait->setChecked(m_def.currentGetBooleanDefault(columnarKey("PageOrientationIsPortrait"), true));
    landscape->setChecked(!portrait->isChecked());
    // Watching one button is enough: radio buttons with the same parent exclude each other, so
    // choosing landscape toggles portrait off and stores false.
    connect(portrait, &QRadioButton::toggled, this, [this](bool on) {
        writing([&] { m_def.currentSetBooleanDefault(columnarKey("PageOrientationIsPortrait"), on, true); }, true);
    });
    const char *marginKeys[] = {"ReportBorderTopMm", "ReportBorderBottomMm", "ReportBorderLeftMm", "ReportBorderRightMm"};
    const char *marginNames[] = {"Nahoře", "Dole", "Vlevo", "Vpravo"};
    // The mask and the text from loadSettings() must use the same decimal separator, or the text
    // would not fit the mask.
    const QChar separator = QLocale().decimalPoint().at(0);
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QLineEdit(pageTab);
        m_margins[i]->setObjectName(QStringLiteral("E_") + QLatin1String(marginKeys[i]));
        // One digit stands on either side of the separator, so the largest margin that can be
        // entered is 9.9 cm.
        m_margins[i]->setInputMask(QStringLiteral("9") + separator + QStringLiteral("9 cm"));
        pageForm->addRow(tr(marginNames[i]), m_margins[i]);
        const QString k = QLatin1String(marginKeys[i]);
        // The edit and its key are copied into the lambda, because the loop variables are gone
        // when the signal comes.
        QLineEdit *edit = m_margins[i];
        connect(edit, &QLineEdit::textChanged, this, [this, k, edit] {
            writing([&] { m_def.currentSetIntegerDefault(k, TColumnarEditorModel::marginMillimetres(edit->text()), 20); });
        });
    }
    // The helpers from here on build one control for one key: they show the stored value, connect
    // afterwards so that showing it writes nothing, and hand the same fallback to reading and
    // writing. The two must agree, or a key that is not set would be shown as something else than
    // it means.
    const auto choice = [this](QFormLayout *form, const QString &caption, const QStringList &items, const char *k,
                               int fallback) {
        auto *combo = new QComboBox(form->parentWidget());
        combo->addItems(items);
        const int stored = m_def.currentGetIntegerDefault(QLatin1String(k), fallback);
        // A stored number outside the list shows the first entry: with seven entries, 7 or -1
        // gives index 0. The definition keeps its number until the user picks another entry.
        combo->setCurrentIndex(stored >= 0 && stored < items.size() ? stored : 0);
        form->addRow(caption, combo);
        const QString name = QLatin1String(k);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name, fallback](int index) {
            writing([&] { m_def.currentSetIntegerDefault(name, index, fallback); });
        });
        return combo;
    };
    const auto text = [this](QFormLayout *form, const QString &caption, const char *k, const QString &fallback) {
        auto *edit = new QLineEdit(m_def.currentGetStringDefault(QLatin1String(k), fallback), form->parentWidget());
        form->addRow(caption, edit);
        const QString name = QLatin1String(k);
        // The key and the fallback are captured by value, since the lambda outlives the call that
        // built the edit.
        connect(edit, &QLineEdit::textEdited, this, [this, name, fallback](const QString &t) {
            writing([&] { m_def.currentSetStringDefault(name, t, fallback); });
        });
        return edit;
    };
    const auto check = [this](QFormLayout *form, const QString &caption, const char *k, bool fallback) {
        auto *box = new QCheckBox(caption, form->parentWidget());
        box->setChecked(m_def.currentGetBooleanDefault(QLatin1String(k), fallback));
        form->addRow(box);
        const QString name = QLatin1String(k);
        connect(box, &QCheckBox::toggled, this, [this, name, fallback](bool on) {
            writing([&] { m_def.currentSetBooleanDefault(name, on, fallback); }, true);
        });
        return box;
    };
    const auto number = [this](QFormLayout *form, const QString &caption, const char *k, int fallback, int low,
                               int high) {
        auto *spin = new QSpinBox(form->parentWidget());
        // The range has to come before the value: a spin box clips to its range, which is 0 to 99
        // at first. A stored 15 in a range of 1 to 10 shows as 10, and as the connection comes
        // later, the definition keeps 15 until the user changes it.
        spin->setRange(low, high);
        spin->setValue(m_def.currentGetIntegerDefault(QLatin1String(k), fallback));
        form->addRow(caption, spin);
        const QString name = QLatin1String(k);
        connect(spin, &QSpinBox::valueChanged, this, [this, name, fallback](int v) {
            writing([&] { m_def.currentSetIntegerDefault(name, v, fallback); });
        });
        return spin;
    };
    const auto fontButton = [this](QFormLayout *form, const QString &prefix, FontKeys defaults) {
        auto *b = new QPushButton(tr("Písmo..."), form->parentWidget());
        form->addRow(b);
        connect(b, &QPushButton::clicked, this, [this, prefix, defaults] {
            bool ok = false;
            // The font is read from the definition at the moment of the click, so a second click
            // starts from the font chosen before.
            const QFont font = QFontDialog::getFont(&ok, qfontOf(readFont(m_def, prefix, defaults)), this);
            if (ok)
                writeFont(m_def, prefix, keysOf(font, 0), defaults, false);
        });
    };
    choice(pageForm, tr("Číslování stran"), positionChoices(), "WherePageNumbering", 0);
    text(pageForm, tr("Text před číslem"), "CislovaniStran_TextPredCislem", QStringLiteral("Strana "));
    fontButton(pageForm, columnarKey("CislovaniStran"), defaultSmallFont());
    choice(pageForm, tr("Datum a čas"), positionChoices(), "WhereDateTime", 0);
    text(pageForm, tr("Formát"), "DatumACas_Format", QStringLiteral("dd/mm/yyyy hh:mm"));
    fontButton(pageForm, columnarKey("DatumACas"), defaultSmallFont());
    m_pages->addTab(pageTab, tr("Stránka"));

    auto *reportTab = new QWidget;
    auto *reportForm = new QFormLayout(reportTab);
    choice(reportForm, tr("Počet záznamů"), recordCountChoices(), "WhereRecordCount", 1);
    text(reportForm, tr("Text před číslem"), "PocetZaznamu_TextPredCislem", QStringLiteral("Záznamů celkem :"));
    fontButton(reportForm, columnarKey("PocetZaznamuTextPredCislem"), defaultSmallFont());
    check(reportForm, tr("Jeden záznam na jedné straně"), "OneRecordOnePage", false);
    check(reportForm, tr("Vodorovně"), "HorizontalLines", true);
    number(reportForm, tr("Tloušťka čáry"), "HorizontalLinesPointHeight", 1, 1, 10);
    check(reportForm, tr("Svisle"), "VerticalLines", false);
    number(reportForm, tr("Tloušťka čáry"), "VerticalLinesPointWidth", 1, 1, 10);
    QCheckBox *headers = check(reportForm, tr("Názvy sloupců v sestavě"), "ColumnHeadersPresent", true);
    QCheckBox *underlined = check(reportForm, tr("Podtržení názvů sloupců"), "ColumnHeadersUnderlined", true);
    QCheckBox *multi = check(reportForm, tr("Povolit názvy na více řádků"), "EnableMultiLineColumnLabels", true);
    QCheckBox *centred = check(reportForm, tr("Víceřádkové názvy centrovat"), "MultiLineColumnLabelsCentered", true);
    // The order matters, as the last line asks whether the multi-line box is enabled. With the
    // headers switched off that box is disabled, and centring goes with it even if the multi-line
    // box is still checked. The check marks themselves stay.
    const auto enable = [=] {
        underlined->setEnabled(headers->isChecked());
        multi->setEnabled(headers->isChecked());
        centred->setEnabled(multi->isEnabled() && multi->isChecked());
    };
    connect(headers, &QCheckBox::toggled, this, enable);
    connect(multi, &QCheckBox::toggled, this, enable);
    // toggled fires on a change alone, so the state just loaded needs one call by hand.
    enable();
    check(reportForm, tr("Číslovat"), "RecordIndexes", false);
    text(reportForm, tr("Název sloupce"), "CislovaniZaznamu_NazevSloupce", QStringLiteral("Index"));
    fontButton(reportForm, columnarKey("CislovaniZaznamuNazevSloupce"), defaultSmallFont());
    fontButton(reportForm, columnarKey("CislovaniZaznamuCisla"), defaultSmallFont());
    number(reportForm, tr("Šířka sloupce"), "CislovaniZaznamu_SirkaSloupce", 40, -100000, 100000);
    number(reportForm, tr("Počet sloupců"), "NumberOfPageColumns", 1, 1, 10);
    m_pages->addTab(reportTab, tr("Sestava"));

    auto *titleTab = new QWidget;
    auto *titleForm = new QFormLayout(titleTab);
    text(titleForm, tr("Titulek sestavy"), "ReportTitle", QStringLiteral("Titul sestavy"));
    check(titleForm, tr("Zobrazit v sestavě"), "ShowReportTitle", true);
    m_reportTitleColor = colorList(titleTab);
    m_reportTitleColor->setObjectName(QStringLiteral("CB_ReportTitleColor"));
    titleForm->addRow(tr("Barva písma"), m_reportTitleColor);
    connect(m_reportTitleColor, &QComboBox::currentIndexChanged, this, [this](int i) {
        writing([&] {
            // An index of -1 means no entry is selected and must not reach StandardColors.
            if (i >= 0)
                m_def.currentSetIntegerDefault(columnarKey("ReportTitleFontColor"), qint32(StandardColors[size_t(i)]), 0);
        });
    });
    // The order differs from the column alignment lists: centre is 1 and right is 2 here, while a
    // column stores 1 for right and 2 for centre.
    choice(titleForm, tr("Zarovnání"), {tr("vlevo"), tr("na střed"), tr("vpravo")}, "ReportTitleAlignment", 0);
    fontButton(titleForm, columnarKey("ReportTitle"), defaultReportTitleFont());
    m_pages->addTab(titleTab, tr("Titulek sestavy"));

    // Columns wider than the paper: said at once, with the two remedies.
    auto *paper = new QHBoxLayout;
    main->addLayout(paper);
    m_paperWarning = new QLabel(this);
    m_paperWarning->setObjectName(QStringLiteral("L_PaperWarning"));
    m_paperWarning->setWordWrap(true);
    QPalette warningColors = m_paperWarning->palette();
    warningColors.setColor(QPalette::WindowText, Qt::darkRed);
    m_paperWarning->setPalette(warningColors);
    paper->addWidget(m_paperWarning, 1);
    m_turnButton = new QPushButton(tr("Na šířku papíru"), this);
    m_turnButton->setObjectName(QStringLiteral("B_Landscape"));
    connect(m_turnButton, &QPushButton::clicked, this, [this] {
        TColumnarPaperFit::turnToLandscape(m_def);
        // turnToLandscape() has already changed the definition, so the radio button is merely
        // brought into line. The flag stops its signal from writing the key again, and as
        // writing() then returns early, the warning has to be updated by hand.
        m_updating = true;
        m_landscape->setChecked(true);
        m_updating = false;
        updatePaperWarning();
    });
    paper->addWidget(m_turnButton);
    m_narrowButton = new QPushButton(tr("Zúžit sloupce"), this);
    m_narrowButton->setObjectName(QStringLiteral("B_NarrowColumns"));
    connect(m_narrowButton, &QPushButton::clicked, this, [this] {
        TColumnarPaperFit::narrowColumns(m_def);
        // The widths changed in the definition behind the panel's back, so the selected column's
        // width is read again.
        refreshPanel();
        updatePaperWarning();
    });
    paper->addWidget(m_narrowButton);

    auto *buttons = new QHBoxLayout;
    main->addLayout(buttons);
    buttons->addStretch();
    auto *previewButton = new QPushButton(tr("&Náhled"), this);
    previewButton->setToolTip(tr("Náhled aktuální sestavy"));
    connect(previewButton, &QPushButton::clicked, this, &TTabReport_Editor_Form::preview);
    auto *printButton = new QPushButton(tr("&Tisk"), this);
    printButton->setToolTip(tr("Tisk aktuální sestavy"));
    connect(printButton, &QPushButton::clicked, this, &TTabReport_Editor_Form::print);
    m_saveButton = new QPushButton(tr("&Uložit"), this);
    m_saveButton->setObjectName(QStringLiteral("B_Save"));
    m_saveButton->setToolTip(tr("Uložit sestavu a návrat zpět"));
    m_saveButton->setShortcut(Qt::Key_F12);
    connect(m_saveButton, &QPushButton::clicked, this, &TTabReport_Editor_Form::save);
    auto *cancelButton = new QPushButton(tr("&Storno"), this);
    cancelButton->setToolTip(tr("Návrat zpět bez uložení změn"));
    cancelButton->setShortcut(Qt::Key_Escape);
    connect(cancelButton, &QPushButton::clicked, this, &TTabReport_Editor_Form::cancel);
    for (QPushButton *b : {previewButton, printButton, m_saveButton, cancelButton})
        buttons->addWidget(b);
    m_pages->setCurrentIndex(0);
}

// Loads the controls that were connected before they got their values; m_updating keeps their
// change signals from writing. The other settings were shown while they were built.
void TTabReport_Editor_Form::loadSettings()
{
    m_updating = true;
    // A stored format that is not in the list gives -1 and leaves the box without a selection.
    m_paper->setCurrentIndex(m_paper->findText(m_def.currentGetStringDefault(columnarKey("PageFormat"), QStringLiteral("A4"))));
    // The order must match the one in buildUi(), because m_margins is indexed by position: index 2
    // is the left margin in both.
    const char *marginKeys[] = {"ReportBorderTopMm", "ReportBorderBottomMm", "ReportBorderLeftMm", "ReportBorderRightMm"};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setText(TColumnarEditorModel::marginText(
            m_def.currentGetIntegerDefault(QLatin1String(marginKeys[i]), 20), QLocale().decimalPoint().at(0)));
    m_reportTitleColor->setCurrentIndex(
        getStandardColorIndex(TColor(m_def.currentGetIntegerDefault(columnarKey("ReportTitleFontColor"), 0))));
    m_updating = false;
}

void TTabReport_Editor_Form::showEvent(QShowEvent *event)
{
    TAbstractForm::showEvent(event);
    // From now on writing() also accepts changes made without "always".
    m_shown = true;
}

// Rebuilds both lists from the model and selects the rows given; -1 or a row beyond the end
// selects nothing. Clearing loses the old selection, so callers pass the new positions. Buttons
// and panel are brought up to date once, after the flag is cleared, since refreshPanel() does
// nothing while it is set.
void TTabReport_Editor_Form::fillLists(int selectAvailable, const QList<int> &selectItems)
{
    m_updating = true;
    m_src->clear();
    m_src->addItems(m_model->available());
    m_dst->clear();
    for (const auto &item : m_model->items())
        m_dst->addItem(item.text);
    if (selectAvailable >= 0 && selectAvailable < m_src->count())
        m_src->item(selectAvailable)->setSelected(true);
    for (int i : selectItems)
        if (i >= 0 && i < m_dst->count()) {
            m_dst->item(i)->setSelected(true);
            // The plain Select command keeps the rows selected before; the default one would clear
            // them. The last row of selectItems ends up as the current one, which the Ctrl+arrow
            // keys move.
            m_dst->setCurrentRow(i, QItemSelectionModel::Select);
        }
    m_updating = false;
    updateButtons();
    refreshPanel();
}

// Walks the rows from the top, so the positions come out ascending, whatever order the user
// clicked them in.
QList<int> TTabReport_Editor_Form::selectedItems() const
{
    QList<int> rows;
    for (int i = 0; i < m_dst->count(); ++i)
        if (m_dst->item(i)->isSelected())
            rows << i;
    return rows;
}

QList<int> TTabReport_Editor_Form::selectedAvailable() const
{
    QList<int> rows;
    for (int i = 0; i < m_src->count(); ++i)
        if (m_src->item(i)->isSelected())
            rows << i;
    return rows;
}

void TTabReport_Editor_Form::updateButtons()
{
    m_add->setEnabled(m_src->count() > 0 && !selectedAvailable().isEmpty());
    m_addAll->setEnabled(m_src->count() > 0);
    m_remove->setEnabled(m_dst->count() > 0 && !selectedItems().isEmpty());
    m_removeAll->setEnabled(m_dst->count() > 0);
    // Adding and removing fields does not pass through writing(), so the warning is updated here,
    // which fillLists() reaches after each rebuild.
    updatePaperWarning();
}

// Works the fit out from the definition anew, so there is no stored result to keep in step.
// Narrowing is offered whenever the columns do not fit, turning the paper just when that helps.
void TTabReport_Editor_Form::updatePaperWarning()
{
    if (!m_paperWarning)
        return;
    const TColumnarPaperFit fit = TColumnarPaperFit::of(m_def);
    m_paperWarning->setText(fit.warning());
    m_paperWarning->setVisible(!fit.fits());
    m_turnButton->setVisible(fit.landscapeHelps());
    m_narrowButton->setVisible(!fit.fits());
}

// Shows the values the model reports for the selected items. A value it leaves out appears as an
// empty text, a list without a selection or a partly checked box, so nothing is shown that does
// not hold for the selection. The flag guards the signals these calls raise.
void TTabReport_Editor_Form::refreshPanel()
{
    if (m_updating)
        return;
    m_updating = true;
    const auto p = m_model->panel(selectedItems());
    m_panel->setEnabled(p.enabled);
    m_title->setText(p.title.value_or(QString()));
    m_width->setText(p.width ? QString::number(*p.width) : QString());
    m_titleColor->setCurrentIndex(p.titleColor ? getStandardColorIndex(*p.titleColor) : -1);
    m_titleBackground->setCurrentIndex(p.titleBackground ? getStandardColorIndex(*p.titleBackground) : -1);
    m_titleAlign->setCurrentIndex(p.titleAlignment.value_or(-1));
    m_columnAlign->setCurrentIndex(p.columnAlignment.value_or(-1));
    m_columnColor->setCurrentIndex(p.columnColor ? getStandardColorIndex(*p.columnColor) : -1);
    m_sum->setEnabled(p.sumEnabled);
    // The third state is allowed only while there is no value to show; otherwise the user could
    // click a known sum into "undecided".
    m_sum->setTristate(!p.sum.has_value());
    m_sum->setCheckState(!p.sum ? Qt::PartiallyChecked : *p.sum ? Qt::Checked : Qt::Unchecked);
    m_updating = false;
}

void TTabReport_Editor_Form::addSelected()
{
    // The row returned is selected among the available fields after the rebuild, so the button can
    // be pressed again at once. If it is out of range nothing is selected and updateButtons()
    // disables the button.
    const int next = m_model->addFields(selectedAvailable());
    fillLists(next);
}

void TTabReport_Editor_Form::addAll()
{
    fillLists(m_model->addAllFields());
}

void TTabReport_Editor_Form::removeSelected()
{
    m_model->removeItems(selectedItems());
    fillLists();
}

void TTabReport_Editor_Form::removeAll()
{
    m_model->removeAll();
    fillLists();
}

void TTabReport_Editor_Form::newLine()
{
    m_model->newLine();
    // Selects the last item, where the new line is expected: with six items after the call, that
    // is index 5. The panel then shows it straight away.
    fillLists(-1, {int(m_model->items().size()) - 1});
}

void TTabReport_Editor_Form::newEmptyColumn()
{
    m_model->newEmptyColumn();
    fillLists(-1, {int(m_model->items().size()) - 1});
}

void TTabReport_Editor_Form::moveTop()
{
    // The model returns the positions after the move and these are selected again, so the
    // selection follows the items and the button can be pressed repeatedly. The other three moves
    // work the same way.
    fillLists(-1, m_model->moveToTop(selectedItems()));
}

void TTabReport_Editor_Form::moveUp()
{
    fillLists(-1, m_model->moveUp(selectedItems()));
}

void TTabReport_Editor_Form::moveDown()
{
    fillLists(-1, m_model->moveDown(selectedItems()));
}

void TTabReport_Editor_Form::moveBottom()
{
    fillLists(-1, m_model->moveToBottom(selectedItems()));
}

void TTabReport_Editor_Form::showError(const TGException &e)
{
    FailureMsg(e);
}

void TTabReport_Editor_Form::preview()
{
    try {
        // Raised inside the try block, so an empty report is announced by showError() like a
        // failure of the generator.
        if (m_model->items().empty())
            throw TGException(tr("Není vybráno žádné pole sestavy"));
        // The generator gets the definition being edited, so the preview shows changes not yet
        // saved.
        m_generator->previewColumnarReport(*m_dataSet, m_reportName, m_def, m_grid, m_onlySelected, m_fieldRights,
                                           nullptr, QString(), false);
    } catch (const TGException &e) {
        showError(e);
    }
}

void TTabReport_Editor_Form::print()
{
    try {
        m_generator->printColumnarReport(*m_dataSet, m_reportName, m_def, m_grid, m_onlySelected, m_fieldRights,
                                         nullptr, QString(), false, true, -1, 1);
    } catch (const TGException &e) {
        showError(e);
    }
}

void TTabReport_Editor_Form::save()
{
    // F12 does nothing on a disabled button, but a direct call would get here; the check holds for
    // both.
    if (!m_saveButton->isEnabled())
        return;
    // Set before done(), so that a close event arriving from then on is let through.
    m_closeAllowed = true;
    done(QDialog::Accepted);
}

// Closes with Rejected and restores nothing: the edits are already in the definition, and the
// caller has to discard them on this result.
void TTabReport_Editor_Form::cancel()
{
    m_closeAllowed = true;
    done(QDialog::Rejected);
}

void TTabReport_Editor_Form::closeEvent(QCloseEvent *event)
{
    // The window's own close button is refused until save() or cancel() has set the flag, so the
    // dialog is left with a clear answer.
    if (!m_closeAllowed)
        event->ignore();
    else
        TAbstractForm::closeEvent(event);
}

void TTabReport_Editor_Form::keyPressEvent(QKeyEvent *event)
{
    // Ctrl with an arrow moves the current row of the report fields, not the whole selection: with
    // rows 1 to 3 selected and 3 current, just 3 is moved. The key must come while that list has
    // the focus.
    if (event->modifiers() & Qt::ControlModifier && m_dst->hasFocus() && m_dst->currentRow() >= 0
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        const QList<int> current{m_dst->currentRow()};
        fillLists(-1, event->key() == Qt::Key_Up ? m_model->moveUp(current) : m_model->moveDown(current));
        return;
    }
    // Escape goes through cancel() so that m_closeAllowed is set; the dialog's own handling of the
    // key would reject without it.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    TAbstractForm::keyPressEvent(event);
}
