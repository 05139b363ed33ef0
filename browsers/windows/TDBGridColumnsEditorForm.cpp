/*
 * Runs a modal editor for the look of a browser's grid: column settings on one tab, row colouring
 * rules on the other. execute first saves the grid's own state, then shows the form and reloads
 * the grid from the current setting whatever the outcome. Column edits go to m_columns, a working
 * set written back by storeWorkingColumns, while rule edits go straight into the row manager. List
 * row i stands for m_columns[i] and table row i for rule i, so the fill methods must run after a
 * change of order or number. Two flags, m_columnsUpdating and m_updating, keep refills from being
 * taken for user input.
 */
#include "TDBGridColumnsEditorForm.h"

#include "GMessags.h"
#include "GSysUtil.h"
#include "PublicVariables.h"
#include "TAbstractAppWindow.h"
#include "TAbstractBrowser.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDBGridColumnsSettings.h"
#include "TDBGridRowSettingsManager.h"
#include "TField.h"
#include "TFormulaEditorForm.h"
#include "TGConfigurationContainer.h"
#include "TStringListViewerForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The suffix in the pattern agrees with the one the save button adds to a file name typed without
// a suffix.
const QString kRowsetFilter = QStringLiteral("Nastavení řádků (*.rowset)");
// Name of the setting that deleteSetting creates when no current one is left.
const QString kDefaultSetting = QStringLiteral("Implicitní nastavení");

// Colour numbers hold blue in the high byte: 0x00BBGGRR.
QColor toQColor(qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of toQColor, with alpha dropped. Red 255, green 128, blue 0 gives 255 + 128 * 256 =
// 33023. The result is not negative, which leaves -1 free to mean "no colour" in a rule.
qint32 fromQColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Draws the colour sample for the rules table. A negative colour gives a fully transparent icon of
// the same size, so the cell looks empty.
QIcon swatch(qint32 color)
{
    // The box with its one pixel outline covers 30 x 10 pixels from (5, 2), which leaves margins
    // of 5 at the sides and 2 above and below.
    QPixmap p(40, 14);
    // A new QPixmap has undefined content, so it must be filled even when nothing is drawn on it.
    p.fill(Qt::transparent);
    if (color >= 0) {
        QPainter painter(&p);
        painter.setPen(Qt::black);
        painter.setBrush(toQColor(color));
        painter.drawRect(QRect(5, 2, 29, 9));
    }
    return QIcon(p);
}

// Keeps the colour in the button's "color" property, from which the click handlers and writePanel
// read it back; the style sheet merely shows it. An invalid colour removes the style, so the
// button looks plain when the selected columns differ.
void setButtonColor(QPushButton *b, const QColor &c)
{
    b->setProperty("color", c);
    b->setStyleSheet(c.isValid() ? QStringLiteral("background-color: %1").arg(c.name()) : QString());
}

QPushButton *tool(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setToolTip(hint);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a line edit
    // would then press one of them. With this off, Enter just finishes the edit.
    b->setAutoDefault(false);
    return b;
}

// Starts from base so that properties TGridFont does not set here stay as the widget has them. A
// size of zero or less is no valid point size, so base supplies it.
QFont toQFont(const TGridFont &f, const QFont &base)
{
    QFont font = base;
    font.setFamily(f.name);
    font.setPointSize(f.size > 0 ? f.size : base.pointSize());
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

// Starts from a copy of old, so whatever is not taken from the QFont below is kept.
TGridFont fromQFont(const QFont &font, const TGridFont &old)
{
    TGridFont f = old;
    f.name = font.family();
    // QFont reports a point size of -1 when its size was set in pixels; the old size then stays.
    f.size = font.pointSize() > 0 ? font.pointSize() : old.size;
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    return f;
}

} // namespace

// Keeps references to both settings objects, so they must outlive the form. The steps depend on
// their order: the working columns are loaded before the pages are built, and the fill methods
// need the widgets of both pages.
TDBGridColumnsEditorForm::TDBGridColumnsEditorForm(QWidget *owner, TDBGridRowSettingsManager &rows,
                                                   TDBGridColumnsSettings &columns)
    : TAbstractForm(owner), m_rows(rows), m_settings(columns)
{
    setObjectName(QStringLiteral("DBGridColumnsEditorForm"));
    setWindowTitle(QStringLiteral("Editor nastavení vzhledu"));
    setProperty("helpContext", 2210);
    // The class name goes into rule files and is part of the key for the shared rules. With an
    // owner that is no browser it stays empty, and the button for saving to all users is hidden.
    if (auto *list = qobject_cast<TAbstractBrowser *>(owner))
        m_reportsClassName = list->GetReportsClassName();
    // Must come before createRowsPage, which fills the field combo of the condition from
    // m_columns.
    restoreWorkingColumns();

    auto *root = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    root->addWidget(m_pages);
    m_pages->addTab(createColumnsPage(), QStringLiteral("Nastavení sloupců"));
    m_pages->addTab(createRowsPage(), QStringLiteral("Nastavení řádků"));

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    QPushButton *ok = tool(QStringLiteral("&OK"), QStringLiteral("Zavřít editor a použít aktuální nastavení sloupců"),
                           this);
    QPushButton *cancel = tool(QStringLiteral("&Storno"),
                               QStringLiteral("Zavřít editor a zrušit  poslední změny aktuálního nastavení sloupců"),
                               this);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    root->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &TDBGridColumnsEditorForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TDBGridColumnsEditorForm::reject);

    fillSettingNames();
    fillColumns();
    fillRules();
    // The table must already have its rows, as selectRule checks the index against them. With no
    // rules, -1 clears the selection and disables the detail panel.
    selectRule(m_rows.getRuleCount() > 0 ? 0 : -1);
    resize(660, 580);
}

TDBGridColumnsEditorForm::~TDBGridColumnsEditorForm() = default;

// Returns true when the user confirmed the form, and false on cancel or when the list or one of
// its two settings objects is missing. The grid's state is stored before the form is built because
// the constructor reads the columns from that same setting.
bool TDBGridColumnsEditorForm::execute(TAbstractBrowser *list)
{
    TDBGridColumnsSettings *columns = list ? list->columnsSettings() : nullptr;
    TDBGridRowSettingsManager *rows = list ? list->rowSettings() : nullptr;
    if (!columns || !rows)
        return false;
    // Widths and order changed in the grid itself are not lost.
    columns->storeGridState(columns->getCurrentSettingName());
    bool ok = false;
    try {
        TDBGridColumnsEditorForm form(list, *rows, *columns);
        if (QWidget *main = applicationMainForm())
            centerFormOverControl(&form, main);
        ok = form.exec() == QDialog::Accepted;
    } catch (...) {
        // A failure in the form still leaves the grid laid out from the current setting; the
        // exception then goes on to the caller.
        columns->restoreGridState(columns->getCurrentSettingName(), true);
        list->grid()->applyLayout();
        throw;
    }
    // Needed after cancel too, as the user may have switched, created, renamed or deleted settings
    // in the form. The name is therefore asked for again and not remembered from before.
    columns->restoreGridState(columns->getCurrentSettingName(), true);
    list->grid()->applyLayout();
    return ok;
}

// --- columns page ---

QWidget *TDBGridColumnsEditorForm::createColumnsPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);

    auto *settingsRow = new QHBoxLayout;
    settingsRow->addWidget(new QLabel(QStringLiteral("Aktuální nastavení sloupců:"), page));
    m_settingNames = new QComboBox(page);
    m_settingNames->setObjectName(QStringLiteral("CB_Settings"));
    settingsRow->addWidget(m_settingNames, 1);
    QPushButton *newButton = tool(QStringLiteral("&Nové"), QStringLiteral("Nové nastavení sloupců"), page);
    QPushButton *renameButton =
        tool(QStringLiteral("Přej&menovat"), QStringLiteral("Přejmenovat aktuální nastavení sloupců"), page);
    QPushButton *deleteButton = tool(QStringLiteral("&Zrušit"), QStringLiteral("Zrušit aktuální nastavení sloupců"), page);
    for (QPushButton *b : {newButton, renameButton, deleteButton})
        settingsRow->addWidget(b);
    layout->addLayout(settingsRow);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // fillSettingNames can refill the combo without switching the setting.
    connect(m_settingNames, &QComboBox::activated, this,
            [this] { runGuarded([this] { chooseSetting(m_settingNames->currentText()); }); });
    // No runGuarded here or for renaming: askSettingName catches TGException itself in order to
    // ask again.
    connect(newButton, &QPushButton::clicked, this, [this] { askSettingName(false); });
    connect(renameButton, &QPushButton::clicked, this, [this] { askSettingName(true); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { runGuarded([this] { deleteSetting(); }); });

    auto *middle = new QHBoxLayout;
    auto *listBox = new QGroupBox(QStringLiteral("Seznam sloupců"), page);
    auto *listLayout = new QHBoxLayout(listBox);
    m_columnList = new QListWidget(listBox);
    m_columnList->setObjectName(QStringLiteral("LB_Columns"));
    // Several columns may be selected together, even with gaps, and the property edits and move
    // buttons then work on the whole selection.
    m_columnList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listLayout->addWidget(m_columnList, 1);
    auto *moves = new QVBoxLayout;
    const std::tuple<const char *, const char *, std::function<void()>> moveButtons[] = {
        {"⤒", "Přesunout označené sloupce na začátek seznamu", [this] { moveColumns(MoveFirst); }},
        {"↑", "Přesunout označené sloupce o jednu pozici nahoru", [this] { moveColumns(MoveUp); }},
        {"↓", "Přesunout označené sloupce o jednu pozici dolů", [this] { moveColumns(MoveDown); }},
        {"⤓", "Přesunout označené sloupce na konec seznamu", [this] { moveColumns(MoveLast); }},
        {"RO", "Nastavení označených sloupců pouze pro čtení", [this] { toggleReadOnly(); }},
        {"◌", "Nastavení neviditelnosti označených sloupců ", [this] { toggleInvisible(); }},
    };
    for (const auto &[text, hint, work] : moveButtons) {
        QPushButton *b = tool(QString::fromUtf8(text), QString::fromUtf8(hint), listBox);
        b->setFixedWidth(34);
        moves->addWidget(b);
        // The function is copied into the connection, because the array it comes from ends with
        // this method.
        connect(b, &QPushButton::clicked, this, [work] { runGuarded(work); });
    }
    moves->addStretch();
    listLayout->addLayout(moves);
    middle->addWidget(listBox, 1);
    connect(m_columnList, &QListWidget::itemSelectionChanged, this, &TDBGridColumnsEditorForm::fillProperties);

    m_properties = new QWidget(page);
    auto *props = new QVBoxLayout(m_properties);
    props->setContentsMargins(0, 0, 0, 0);
    // The combo index itself is stored as the column's alignment: 0 left, 1 right, 2 centre.
    // Changing the order of these texts would change the meaning of stored values.
    auto alignments = [](QWidget *parent) {
        auto *c = new QComboBox(parent);
        c->addItems({QStringLiteral("vlevo (odsazeni)"), QStringLiteral("vpravo"), QStringLiteral("na střed")});
        return c;
    };
    auto colorButton = [](QWidget *parent) {
        auto *b = tool(QString(), QString(), parent);
        b->setFixedSize(60, 20);
        return b;
    };
    auto *titleBox = new QGroupBox(QStringLiteral("Titulek"), m_properties);
    auto *titleForm = new QFormLayout(titleBox);
    m_titleCaption = new QLineEdit(titleBox);
    m_titleCaption->setObjectName(QStringLiteral("E_TitleCaption"));
    m_titleAlignment = alignments(titleBox);
    m_titleColor = colorButton(titleBox);
    m_titleFontColor = colorButton(titleBox);
    titleForm->addRow(QStringLiteral("Název"), m_titleCaption);
    titleForm->addRow(QStringLiteral("Zarovnání"), m_titleAlignment);
    titleForm->addRow(QStringLiteral("Barva pozadí"), m_titleColor);
    titleForm->addRow(QStringLiteral("Barva písma"), m_titleFontColor);
    props->addWidget(titleBox);
    auto *columnBox = new QGroupBox(QStringLiteral("Sloupec"), m_properties);
    auto *columnForm = new QFormLayout(columnBox);
    m_width = new QLineEdit(columnBox);
    m_width->setObjectName(QStringLiteral("E_Width"));
    // Four characters cap the width at 9999.
    m_width->setMaxLength(4);
    m_alignment = alignments(columnBox);
    m_color = colorButton(columnBox);
    m_fontColor = colorButton(columnBox);
    columnForm->addRow(QStringLiteral("Šířka sloupce"), m_width);
    columnForm->addRow(QStringLiteral("Zarovnání"), m_alignment);
    columnForm->addRow(QStringLiteral("Barva pozadí"), m_color);
    columnForm->addRow(QStringLiteral("Barva písma"), m_fontColor);
    props->addWidget(columnBox);
    props->addStretch();
    middle->addWidget(m_properties);
    layout->addLayout(middle, 1);

    // The caption is written when the edit is left or Enter is pressed, not at each key. The
    // signal also comes when nothing was typed, which is why the setters ignore blank text.
    connect(m_titleCaption, &QLineEdit::editingFinished, this,
            [this] { runGuarded([this] { setTitleCaption(m_titleCaption->text()); }); });
    connect(m_width, &QLineEdit::editingFinished, this,
            [this] { runGuarded([this] { setColumnWidth(m_width->text()); }); });
    // Filling the combo from code does not emit activated, so fillProperties can set the index
    // without writing it into the columns.
    connect(m_titleAlignment, &QComboBox::activated, this, [this](int i) { setAlignment(true, i); });
    connect(m_alignment, &QComboBox::activated, this, [this](int i) { setAlignment(false, i); });
    // The first flag picks the title against the column's data, the second the font colour against
    // the background. setColor takes them in the same order.
    const std::tuple<QPushButton *, bool, bool> colorButtons[] = {
        {m_titleColor, true, false}, {m_titleFontColor, true, true}, {m_color, false, false}, {m_fontColor, false, true}};
    for (const auto &[button, title, text] : colorButtons)
        connect(button, &QPushButton::clicked, this, [this, button = button, title = title, text = text] {
            // The property holds an invalid colour when the selected columns differ; the dialog
            // then starts at white. Cancelling returns an invalid colour as well, and nothing is
            // changed.
            QColor start = button->property("color").value<QColor>();
            const QColor chosen = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), this);
            if (chosen.isValid())
                setColor(title, text, TColor(fromQColor(chosen)));
        });

    auto *fontsBox = new QGroupBox(QStringLiteral("Celý seznam"), page);
    auto *fonts = new QGridLayout(fontsBox);
    m_titleFontEdit = new QLineEdit(fontsBox);
    m_dataFontEdit = new QLineEdit(fontsBox);
    const std::tuple<QLineEdit *, const char *, const char *, bool> fontRows[] = {
        {m_titleFontEdit, "Písmo titulků", "Výběr písma pro názvy sloupců (titulky) v seznamu", true},
        {m_dataFontEdit, "Písmo seznamu", "Výběr písma pro všechny sloupce v seznamu", false}};
    int row = 0;
    for (const auto &[edit, label, hint, title] : fontRows) {
        // The edits are samples: each shows the font's name in that font, and the button beside it
        // does the choosing.
        edit->setReadOnly(true);
        // showFont reads this height before it changes the font and then fixes it again, so it
        // must be set before the first font is shown.
        edit->setFixedHeight(edit->sizeHint().height());
        fonts->addWidget(new QLabel(QString::fromUtf8(label), fontsBox), row, 0);
        fonts->addWidget(edit, row, 1);
        QPushButton *b = tool(QStringLiteral("..."), QString::fromUtf8(hint), fontsBox);
        fonts->addWidget(b, row, 2);
        connect(b, &QPushButton::clicked, this, [this, title = title] { chooseFont(title); });
        ++row;
    }
    layout->addWidget(fontsBox);

    QPushButton *defaults = tool(QStringLiteral("Obnovit implicitní nastavení sloupců"),
                                 QStringLiteral("Obnovit původní pořadí a hodnoty vlastností všech sloupců"), page);
    auto *defaultsRow = new QHBoxLayout;
    defaultsRow->addWidget(defaults);
    defaultsRow->addStretch();
    layout->addLayout(defaultsRow);
    connect(defaults, &QPushButton::clicked, this, [this] { runGuarded([this] { restoreDefaultSetting(); }); });
    return page;
}

// Loads the current setting into m_columns and keeps its container in m_currentSetting, through
// which visibility and fonts are read. It must run again whenever another setting becomes current,
// or both members would still belong to the former one.
void TDBGridColumnsEditorForm::restoreWorkingColumns()
{
    m_currentSetting = m_settings.restoreColumns(m_columns, m_settings.getCurrentSettingName(), false);
}

// Writes the working columns and both fonts under the current setting's name, and does nothing
// when there is no current name. Call it before the current setting changes; afterwards the edits
// would land under the other name.
void TDBGridColumnsEditorForm::storeWorkingColumns()
{
    const QString name = m_settings.getCurrentSettingName();
    if (name.isEmpty())
        return;
    TGConfigurationContainer *setting = m_settings.storeColumns(m_columns, name);
    // The fonts go into the container that storeColumns returned, so they are skipped when it
    // returns null.
    if (setting)
        m_settings.storeFonts(m_titleFont, m_dataFont, setting);
}

void TDBGridColumnsEditorForm::fillSettingNames()
{
    QStringList names;
    m_settings.getSettingNames(names);
    m_settingNames->clear();
    m_settingNames->addItems(names);
    // indexOf gives -1 when the current name is not in the list, which leaves the combo with
    // nothing chosen.
    m_settingNames->setCurrentIndex(int(names.indexOf(m_settings.getCurrentSettingName())));
}

// Rebuilds the list so that row i shows m_columns[i], which the code working on selected rows
// relies on. It ends with the first row selected, so callers that want to keep a selection must
// call selectColumns afterwards. It also loads the fonts stored in the current setting.
void TDBGridColumnsEditorForm::fillColumns()
{
    // Clearing and adding items may emit selection signals while the list does not yet match
    // m_columns; the flag makes fillProperties ignore them.
    m_columnsUpdating = true;
    m_columnList->clear();
    const QStyle *s = style();
    for (const auto &c : m_columns) {
        const TExtendedColumn *def = c->linkedColumn;
        // A column without a field object is shown under its field name.
        QString label = c->field ? c->field->displayLabel() : c->fieldName;
        auto *item = new QListWidgetItem(label, m_columnList);
        // The order of the tests decides which icon wins. The first two mark columns that
        // toggleReadOnly refuses to change; the third marks a read-only state the user can switch
        // off again.
        if (c->isKeyColumn)
            item->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
        else if (def && def->readOnly)
            item->setIcon(s->standardIcon(QStyle::SP_MessageBoxInformation));
        else if (c->readOnly)
            item->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
        // Visibility is kept in the setting's container and not in the column object, so it is
        // asked for there.
        if (!m_settings.isColumnVisible(c->fieldName, m_currentSetting)) {
            QFont f = item->font();
            f.setItalic(true);
            item->setFont(f);
            item->setForeground(Qt::gray);
            item->setToolTip(QStringLiteral("Neviditelný sloupec"));
        }
    }
    m_settings.loadFonts(m_titleFont, m_dataFont, m_currentSetting);
    showFont(m_titleFontEdit, m_titleFont);
    showFont(m_dataFontEdit, m_dataFont);
    m_columnsUpdating = false;
    // Also refills the property fields, which were held back while the flag was set. An empty list
    // of rows disables them.
    selectColumns(m_columns.empty() ? QList<int>() : QList<int>{0});
}

// Returns the rows in ascending order, whatever order they were clicked in. moveColumns depends on
// this when it takes first() and last() as the top and bottom of the selection.
QList<int> TDBGridColumnsEditorForm::selectedColumns() const
{
    QList<int> rows;
    for (int i = 0; i < m_columnList->count(); ++i)
        if (m_columnList->item(i)->isSelected())
            rows << i;
    return rows;
}

// Replaces the selection, skipping rows outside the list. The flag holds back the signals of the
// single items, so the property fields are filled once, at the end.
void TDBGridColumnsEditorForm::selectColumns(const QList<int> &rows)
{
    m_columnsUpdating = true;
    m_columnList->clearSelection();
    for (int r : rows)
        if (r >= 0 && r < m_columnList->count())
            m_columnList->item(r)->setSelected(true);
    // The flag has no select, deselect or clear part, so just the keyboard position moves and the
    // selection made above stays.
    if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < m_columnList->count())
        m_columnList->setCurrentRow(rows.first(), QItemSelectionModel::Current);
    m_columnsUpdating = false;
    fillProperties();
}

// Shows the properties of the selected columns, with a blank field where they differ. Widths 80
// and 80 show as 80, while 80 and 120 leave the edit empty. Setting these widgets from code emits
// neither editingFinished nor activated, so nothing is written back to the columns.
void TDBGridColumnsEditorForm::fillProperties()
{
    if (m_columnsUpdating)
        return;
    const QList<int> rows = selectedColumns();
    m_properties->setEnabled(!rows.isEmpty());
    // A value shows only when every selected column has it.
    auto common = [&](auto get) -> std::optional<decltype(get(*m_columns.front()))> {
        // Without a selection there is no first row to read; the empty result blanks the fields.
        if (rows.isEmpty())
            return std::nullopt;
        const auto first = get(*m_columns[size_t(rows.first())]);
        for (int r : rows)
            if (get(*m_columns[size_t(r)]) != first)
                return std::nullopt;
        return first;
    };
    const auto caption = common([](const TExtendedColumn &c) { return c.titleCaption; });
    m_titleCaption->setText(caption.value_or(QString()));
    const auto width = common([](const TExtendedColumn &c) { return c.width; });
    m_width->setText(width ? QString::number(*width) : QString());
    const auto titleAlign = common([](const TExtendedColumn &c) { return c.titleAlignment; });
    // Index -1 shows the combo with no choice, and setAlignment ignores a negative index for the
    // same reason.
    m_titleAlignment->setCurrentIndex(titleAlign.value_or(-1));
    const auto align = common([](const TExtendedColumn &c) { return c.alignment; });
    m_alignment->setCurrentIndex(align.value_or(-1));
    // Differing colours give an invalid QColor, which turns the button plain and makes the colour
    // dialog start at white.
    auto showColor = [](QPushButton *b, std::optional<TColor> c) {
        setButtonColor(b, c ? colorFromTColor(*c) : QColor());
    };
    showColor(m_titleColor, common([](const TExtendedColumn &c) { return c.titleColor; }));
    showColor(m_titleFontColor, common([](const TExtendedColumn &c) { return c.titleFontColor; }));
    showColor(m_color, common([](const TExtendedColumn &c) { return c.color; }));
    showColor(m_fontColor, common([](const TExtendedColumn &c) { return c.fontColor; }));
}

// Gives the selected columns one caption. Blank text is ignored, because the edit is blank when
// the captions differ and merely leaving it must not overwrite them.
void TDBGridColumnsEditorForm::setTitleCaption(const QString &text)
{
    const QString caption = text.trimmed();
    if (caption.isEmpty())
        return;
    for (int r : selectedColumns())
        m_columns[size_t(r)]->titleCaption = caption;
}

// Sets one width for the selected columns; blank text means "no common value" and changes nothing.
void TDBGridColumnsEditorForm::setColumnWidth(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    bool ok = false;
    // The whole text must be an integer: "80" is taken, while "80a" throws before a column has
    // been touched.
    const int width = trimmed.toInt(&ok);
    if (!ok)
        throw TGException(QStringLiteral("'%1' není platné celé číslo.").arg(trimmed));
    for (int r : selectedColumns())
        m_columns[size_t(r)]->width = width;
}

void TDBGridColumnsEditorForm::setAlignment(bool title, int alignment)
{
    if (alignment < 0)
        return;
    for (int r : selectedColumns())
        (title ? m_columns[size_t(r)]->titleAlignment : m_columns[size_t(r)]->alignment) = alignment;
}

// Sets one of four colours, picked by the two flags, on the selected columns. The refill at the
// end brings the new colour onto the button.
void TDBGridColumnsEditorForm::setColor(bool title, bool text, TColor color)
{
    for (int r : selectedColumns()) {
        TExtendedColumn &c = *m_columns[size_t(r)];
        (title ? (text ? c.titleFontColor : c.titleColor) : (text ? c.fontColor : c.color)) = color;
    }
    fillProperties();
}

// Shifts the selected columns by one common distance and lets the others fill the gaps. With A B C
// D E and B, D selected, MoveUp gives shift -1: B goes to 0, D to 2, and A, C, E take 1, 3, 4, so
// the result is B A D C E. MoveLast gives shift 4 - 3 = 1 and A C B E D.
void TDBGridColumnsEditorForm::moveColumns(TMove move)
{
    const QList<int> rows = selectedColumns();
    if (rows.isEmpty())
        return;
    const int count = int(m_columns.size());
    // The shift is measured from the outermost selected rows, so r + shift stays within 0 and
    // count - 1 for the rows between them. At the edge it is 0 and nothing moves.
    int shift = 0;
    switch (move) {
    case MoveFirst: shift = -rows.first(); break;
    case MoveUp: shift = rows.first() != 0 ? -1 : 0; break;
    case MoveDown: shift = rows.last() != count - 1 ? 1 : 0; break;
    case MoveLast: shift = count - 1 - rows.last(); break;
    }
    if (shift == 0)
        return;
    // The selected block moves as one; the others keep their order in the
    // places left.
    std::vector<TExtendedColumn *> order(size_t(count), nullptr);
    std::vector<bool> taken(size_t(count), false);
    QList<int> moved;
    // release leaves a null pointer in m_columns, by which the loop below tells the moved columns
    // from the others.
    for (int r : rows) {
        order[size_t(r + shift)] = m_columns[size_t(r)].release();
        taken[size_t(r + shift)] = true;
        moved << r + shift;
    }
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        if (!m_columns[size_t(i)])
            continue;
        // Cannot run past the end: there are as many free places as columns still to be placed.
        while (taken[next])
            ++next;
        order[next++] = m_columns[size_t(i)].release();
    }
    // The slots are all null by now, so reset takes ownership back without deleting a column.
    for (int i = 0; i < count; ++i)
        m_columns[size_t(i)].reset(order[size_t(i)]);
    // The list is rebuilt from the new order and selects its first row, so the moved rows are
    // selected after it.
    fillColumns();
    selectColumns(moved);
}

// The first selected column that may be changed decides for the rest: if it is writable, the whole
// selection becomes read-only, even columns that already were. Key columns and those whose linked
// column is read-only are passed over and do not decide.
void TDBGridColumnsEditorForm::toggleReadOnly()
{
    bool decided = false;
    bool makeReadOnly = false;
    for (int r : selectedColumns()) {
        TExtendedColumn &c = *m_columns[size_t(r)];
        if (c.isKeyColumn || (c.linkedColumn && c.linkedColumn->readOnly))
            continue;
        if (!decided) {
            makeReadOnly = !c.readOnly;
            decided = true;
        }
        c.readOnly = makeReadOnly;
    }
    // The selection must be read before fillColumns, which rebuilds the list and would lose it.
    const QList<int> rows = selectedColumns();
    fillColumns();
    selectColumns(rows);
}

// Turns round the visibility of the first selected column and gives the result to the whole
// selection, so a mixed selection ends up uniform. The change goes into the current setting's
// container and not into m_columns, hence the test for a container.
void TDBGridColumnsEditorForm::toggleInvisible()
{
    const QList<int> rows = selectedColumns();
    if (rows.isEmpty() || !m_currentSetting)
        return;
    const bool visible = !m_settings.isColumnVisible(m_columns[size_t(rows.first())]->fieldName, m_currentSetting);
    for (int r : rows)
        m_settings.setColumnVisible(m_columns[size_t(r)]->fieldName, m_currentSetting, visible);
    fillColumns();
    selectColumns(rows);
}

// Replaces the working columns by the defaults, makes them visible in the current setting and
// takes the default fonts. The setting keeps its name. Pass ask as false to skip the question.
void TDBGridColumnsEditorForm::restoreDefaultSetting(bool ask)
{
    if (ask && !WarnQuestMsg(QStringLiteral("Všechny nastavené vlastnosti všech sloupců budou ztraceny!\r\nOpravdu si "
                                            "přejete obnovit původni hodnoty vlasností všech sloupců?"),
                             false))
        return;
    m_settings.copyColumns(m_settings.defaultColumns(), m_columns, false);
    if (m_currentSetting)
        for (const auto &c : m_columns)
            m_settings.setColumnVisible(c->fieldName, m_currentSetting, true);
    fillColumns();
    // Must follow fillColumns, which loads the fonts stored in the setting and would overwrite the
    // defaults.
    setFonts(m_settings.defaultTitleFont(), m_settings.defaultFont());
    selectColumns({0});
}

// Changes the working fonts and their samples; they reach the setting with the next
// storeWorkingColumns.
void TDBGridColumnsEditorForm::setFonts(const TGridFont &title, const TGridFont &data)
{
    m_titleFont = title;
    m_dataFont = data;
    showFont(m_titleFontEdit, m_titleFont);
    showFont(m_dataFontEdit, m_dataFont);
}

void TDBGridColumnsEditorForm::showFont(QLineEdit *edit, const TGridFont &font)
{
    // Read before the font changes, since a larger font asks for a taller edit.
    const int height = edit->height();
    edit->setFont(toQFont(font, edit->font()));
    edit->setText(font.name);
    // Shows the start of a name too long for the edit.
    edit->setCursorPosition(0);
    // The edit keeps its design height whatever the font's size.
    edit->setFixedHeight(height);
}

void TDBGridColumnsEditorForm::chooseFont(bool title)
{
    // A reference, so the choice is written straight into the title or data font member.
    TGridFont &font = title ? m_titleFont : m_dataFont;
    bool ok = false;
    // The local variable hides the widget's font(), so it has to be called through this.
    const QFont chosen = QFontDialog::getFont(&ok, toQFont(font, this->font()), this);
    if (!ok)
        return;
    font = fromQFont(chosen, font);
    showFont(title ? m_titleFontEdit : m_dataFontEdit, font);
}

// Switches to another setting without losing edits: they are stored under the old name first, then
// the new setting becomes current and is loaded. Choosing the current name again does nothing.
void TDBGridColumnsEditorForm::chooseSetting(const QString &name)
{
    if (name.isEmpty() || name == m_settings.getCurrentSettingName())
        return;
    storeWorkingColumns();
    m_settings.setCurrentSetting(name);
    restoreWorkingColumns();
    fillSettingNames();
    fillColumns();
}

// Stores the edits of the current setting before the new one is created, then reloads columns and
// names from whatever is current. A blank name throws before something is stored.
void TDBGridColumnsEditorForm::newSetting(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw TGException(QStringLiteral("Nastavení s takovým názvem již existuje. Zadejte jiný název!"));
    storeWorkingColumns();
    m_settings.createSetting(name);
    restoreWorkingColumns();
    fillSettingNames();
    fillColumns();
}

// Only the name changes, so the working columns are not reloaded, but the container pointer is
// replaced by the returned one. Confirming the old name unchanged returns quietly and is no error.
void TDBGridColumnsEditorForm::renameSetting(const QString &name)
{
    if (name == m_settings.getCurrentSettingName())
        return;
    if (name.trimmed().isEmpty())
        throw TGException(QStringLiteral("Nastavení s takovým názvem již existuje. Zadejte jiný název!"));
    m_currentSetting = m_settings.renameCurrentSetting(name);
    fillSettingNames();
    fillColumns();
}

// Asks until a name is accepted or the input is cancelled. The variable name outlives the round,
// so after a refusal the next prompt starts from it and the user can correct the text.
void TDBGridColumnsEditorForm::askSettingName(bool rename)
{
    QString name = rename ? m_settings.getCurrentSettingName() : QStringLiteral("Nové nastavení");
    const QString caption = rename ? QStringLiteral("Změna názvu aktuálního nastavení sloupců")
                                   : QStringLiteral("Vytvoření nového nastavení sloupců");
    while (Input(this, caption, QStringLiteral("Název nastavení:"), 30, name)) {
        try {
            rename ? renameSetting(name) : newSetting(name);
            return;
        } catch (const TGException &) {
            WarnInfoMsg(QStringLiteral("Nastavení s takovým názvem již existuje. Zadejte jiný název!"));
        }
    }
}

// Deletes the current setting after a question, which ask = false skips. The working columns are
// not stored first, as they belong to the setting that goes away.
void TDBGridColumnsEditorForm::deleteSetting(bool ask)
{
    const QString name = m_settings.getCurrentSettingName();
    if (name.isEmpty())
        return;
    if (ask && !WarnQuestMsg(
                   QStringLiteral("Opravdu si přejete zrušit nastavení sloupců s názvem: \"%1\" ?").arg(name), false))
        return;
    m_settings.deleteSetting(name);
    // Keeps a setting current after the last one is deleted; without a name storeWorkingColumns
    // would have nowhere to write.
    if (m_settings.getCurrentSettingName().isEmpty())
        m_settings.createSetting(kDefaultSetting);
    restoreWorkingColumns();
    fillSettingNames();
    fillColumns();
}

// --- rows page ---

QWidget *TDBGridColumnsEditorForm::createRowsPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    auto *tools = new QHBoxLayout;
    // The order matters: the buttons are connected below by their index in made, so made[0] adds a
    // rule, made[1] deletes one and made[2] to made[5] move it.
    const std::pair<const char *, const char *> buttons[] = {
        {"+", "Nový řádek"}, {"×", "Zrušit řádek"}, {"⤒", "Přesunout označený řádek na začátek seznamu"},
        {"↑", "Přesunout označený řádek o jednu pozici nahoru"}, {"↓", "Přesunout označený řádek o jednu pozici dolů"},
        {"⤓", "Přesunout označený řádek na konec seznamu"}};
    QList<QPushButton *> made;
    for (const auto &[text, hint] : buttons) {
        made << tool(QString::fromUtf8(text), QString::fromUtf8(hint), page);
        tools->addWidget(made.last());
    }
    QPushButton *load = tool(QStringLiteral("Načíst..."), QStringLiteral("Načíst nastavení ze souboru"), page);
    QPushButton *save = tool(QStringLiteral("Uložit..."), QStringLiteral("Uložit nastavení do souboru"), page);
    m_saveForAll = tool(QStringLiteral("Uložit pro všechny"), QStringLiteral("Uložit nastavení pro všechny uživatele"),
                        page);
    m_saveForAll->setObjectName(QStringLiteral("A_Row_SaveForAll"));
    // Shown to administrators only, and only when there is a class name to store the rules under.
    m_saveForAll->setVisible(!m_reportsClassName.isEmpty() && TBrowserServices::instance().isAdministrator());
    tools->addSpacing(12);
    tools->addWidget(load);
    tools->addWidget(save);
    tools->addStretch();
    tools->addWidget(m_saveForAll);
    // A caption-less label: a click shows the rules as source text.
    auto *source = new QLabel(QStringLiteral("  "), page);
    source->setObjectName(QStringLiteral("L_Source"));
    source->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter watches for the mouse release and knows the
    // label by its object name.
    source->installEventFilter(this);
    tools->addWidget(source);
    layout->addLayout(tools);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), kRowsetFilter);
        if (!file.isEmpty())
            runGuarded([&] { loadRulesFromFile(file); });
    });
    connect(save, &QPushButton::clicked, this, [this] {
        QString file = QFileDialog::getSaveFileName(this, QString(), QString(), kRowsetFilter);
        if (file.isEmpty())
            return;
        // A name typed as "colours" becomes "colours.rowset", while "colours.txt" is left as it
        // is.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".rowset");
        runGuarded([&] { saveRulesToFile(file); });
    });
    connect(m_saveForAll, &QPushButton::clicked, this, [this] { runGuarded([this] { saveRulesForAll(); }); });
    connect(made[0], &QPushButton::clicked, this, &TDBGridColumnsEditorForm::newRule);
    connect(made[1], &QPushButton::clicked, this, [this] { deleteRule(); });
    connect(made[2], &QPushButton::clicked, this, [this] { moveRule(0); });
    // At the top row this passes -1, which moveRule limits to 0. With no rule selected it passes
    // -2, but moveRule returns before using it.
    connect(made[3], &QPushButton::clicked, this, [this] { moveRule(currentRule() - 1); });
    connect(made[4], &QPushButton::clicked, this, [this] { moveRule(currentRule() + 1); });
    connect(made[5], &QPushButton::clicked, this, [this] { moveRule(m_rows.getRuleCount() - 1); });

    m_rules = new QTableWidget(0, 4, page);
    m_rules->setHorizontalHeaderLabels({QStringLiteral("Popis"), QStringLiteral("Podmínka"), QStringLiteral("Pozadí"),
                                        QStringLiteral("Text")});
    // currentRule reads selectedRows, which lists fully selected rows, so a click on a cell has to
    // select the whole row.
    m_rules->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rules->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are a display; changes are made in the panel below and copied here by writePanel.
    m_rules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rules->verticalHeader()->hide();
    m_rules->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Same size as the pixmap made by swatch, so the samples are shown unscaled.
    m_rules->setIconSize(QSize(40, 14));
    layout->addWidget(m_rules, 1);
    connect(m_rules, &QTableWidget::itemSelectionChanged, this, &TDBGridColumnsEditorForm::fillPanel);

    // The detail panel of the selected rule.
    m_panel = new QWidget(page);
    auto *panel = new QGridLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *top = new QFormLayout;
    m_description = new QLineEdit(m_panel);
    m_description->setObjectName(QStringLiteral("E_Description"));
    top->addRow(QStringLiteral("Popis"), m_description);
    m_ignoreColumns = new QCheckBox(QStringLiteral("Ignorovat nastavení sloupců"), m_panel);
    top->addRow(QString(), m_ignoreColumns);
    panel->addLayout(top, 0, 0, 1, 2);

    auto *limit = new QGroupBox(QStringLiteral("Omezení"), m_panel);
    auto *l = new QVBoxLayout(limit);
    // Radio buttons exclude one another within the same parent, so having separate group boxes
    // keeps the row limit independent of the condition.
    m_allRows = new QRadioButton(QStringLiteral("Všechny řádky"), limit);
    m_evenRows = new QRadioButton(QStringLiteral("Sudé řádky"), limit);
    m_oddRows = new QRadioButton(QStringLiteral("Liché řádky"), limit);
    for (QRadioButton *b : {m_allRows, m_evenRows, m_oddRows})
        l->addWidget(b);
    panel->addWidget(limit, 1, 0);

    auto *colors = new QGroupBox(QStringLiteral("Barvy"), m_panel);
    auto *c = new QGridLayout(colors);
    // The check box says whether the rule sets this colour at all; unticked is stored as -1.
    m_background = new QCheckBox(QStringLiteral("Barva pozadí"), colors);
    m_text = new QCheckBox(QStringLiteral("Barva textu"), colors);
    m_backgroundColor = tool(QString(), QString(), colors);
    m_textColor = tool(QString(), QString(), colors);
    for (QPushButton *b : {m_backgroundColor, m_textColor})
        b->setFixedSize(40, 20);
    c->addWidget(m_background, 0, 0);
    c->addWidget(m_backgroundColor, 0, 1);
    c->addWidget(m_text, 1, 0);
    c->addWidget(m_textColor, 1, 1);
    panel->addWidget(colors, 1, 1);

    auto *condition = new QGroupBox(QStringLiteral("Podmínka"), m_panel);
    auto *k = new QGridLayout(condition);
    m_noCondition = new QRadioButton(QStringLiteral("Bez podmínky"), condition);
    m_valuesCondition = new QRadioButton(QStringLiteral("Rozsah hodnot"), condition);
    m_formulaCondition = new QRadioButton(QStringLiteral("Složitá podmínka"), condition);
    m_field = new QComboBox(condition);
    m_field->setObjectName(QStringLiteral("CB_Field"));
    // The user sees the field's caption; the rule keeps the field's name.
    for (const auto &c : m_columns)
        m_field->addItem(c->field ? c->field->displayLabel() : c->fieldName, c->fieldName);
    m_values = new QLineEdit(condition);
    m_values->setObjectName(QStringLiteral("E_Values"));
    m_formula = new QPlainTextEdit(condition);
    m_formula->setFixedHeight(60);
    k->addWidget(m_noCondition, 0, 0);
    k->addWidget(m_valuesCondition, 1, 0);
    k->addWidget(m_field, 1, 1);
    k->addWidget(m_values, 1, 2);
    k->addWidget(m_formulaCondition, 2, 0);
    k->addWidget(m_formula, 2, 1, 1, 2);
    m_editFormula = tool(QStringLiteral("..."), QStringLiteral("Otevřít vzorec v editoru"), condition);
    k->addWidget(m_editFormula, 2, 3, Qt::AlignTop);
    connect(m_editFormula, &QPushButton::clicked, this, &TDBGridColumnsEditorForm::editFormula);
    panel->addWidget(condition, 2, 0, 1, 2);
    layout->addWidget(m_panel);

    // Every change of the panel goes into the rule at once.
    for (QRadioButton *b : {m_allRows, m_evenRows, m_oddRows, m_noCondition, m_valuesCondition, m_formulaCondition})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Switching a radio button emits toggled twice, once for the button going off and once
            // for the one going on. Writing on the second is enough.
            if (on)
                writePanel();
        });
    for (QCheckBox *b : {m_ignoreColumns, m_background, m_text})
        connect(b, &QCheckBox::toggled, this, &TDBGridColumnsEditorForm::writePanel);
    connect(m_description, &QLineEdit::editingFinished, this, &TDBGridColumnsEditorForm::writePanel);
    connect(m_values, &QLineEdit::editingFinished, this, &TDBGridColumnsEditorForm::writePanel);
    // Unlike activated, currentIndexChanged also comes when fillPanel sets the index, so
    // writePanel depends on m_updating to ignore it.
    connect(m_field, &QComboBox::currentIndexChanged, this, &TDBGridColumnsEditorForm::writePanel);
    connect(m_formula, &QPlainTextEdit::textChanged, this, &TDBGridColumnsEditorForm::writePanel);
    for (QPushButton *b : {m_backgroundColor, m_textColor})
        connect(b, &QPushButton::clicked, this, [this, b] {
            const QColor chosen = QColorDialog::getColor(b->property("color").value<QColor>(), this);
            if (chosen.isValid()) {
                // writePanel reads the colour from the button's property, so the button must be
                // set before it is called.
                setButtonColor(b, chosen);
                writePanel();
            }
        });
    return page;
}

// Index of the selected rule, or -1 when none is selected; callers test for that before they touch
// the manager.
int TDBGridColumnsEditorForm::currentRule() const
{
    const auto rows = m_rules->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Selects a rule, or clears the selection for an index outside the table such as -1. The panel is
// filled explicitly because selecting the row that is already selected emits no signal, although
// the rule behind it may be another one.
void TDBGridColumnsEditorForm::selectRule(int index)
{
    if (index >= 0 && index < m_rules->rowCount())
        m_rules->selectRow(index);
    else
        m_rules->clearSelection();
    fillPanel();
}

// Rebuilds the table from the manager, row i for rule i. The table owns its items and setItem
// deletes the one it replaces, so repeated calls do not pile up items.
void TDBGridColumnsEditorForm::fillRules()
{
    m_rules->setRowCount(m_rows.getRuleCount());
    for (int i = 0; i < m_rows.getRuleCount(); ++i) {
        const TDBGridRowSettingsRec &r = m_rows.rule(i);
        m_rules->setItem(i, 0, new QTableWidgetItem(r.description));
        m_rules->setItem(i, 1, new QTableWidgetItem(m_rows.getRuleSummary(i)));
        auto *bg = new QTableWidgetItem;
        bg->setIcon(swatch(r.backgroundcolor));
        m_rules->setItem(i, 2, bg);
        auto *fg = new QTableWidgetItem;
        fg->setIcon(swatch(r.textcolor));
        m_rules->setItem(i, 3, fg);
    }
}

// Copies the selected rule into the panel and enables the inputs that fit its condition. Without a
// selection the panel is disabled and keeps its old content.
void TDBGridColumnsEditorForm::fillPanel()
{
    const int i = currentRule();
    m_panel->setEnabled(i >= 0);
    if (i < 0)
        return;
    // The setters below emit the signals that lead to writePanel. Without the flag, the first of
    // them would write a half filled panel over the rule.
    m_updating = true;
    const TDBGridRowSettingsRec &r = m_rows.rule(i);
    m_description->setText(r.description);
    m_ignoreColumns->setChecked(r.ignorecolumns);
    (r.rowtype == rrtEVEN ? m_evenRows : r.rowtype == rrtODD ? m_oddRows : m_allRows)->setChecked(true);
    (r.conditiontype == rctVALUES     ? m_valuesCondition
     : r.conditiontype == rctFORMULA ? m_formulaCondition
                                     : m_noCondition)
        ->setChecked(true);
    if (const int field = m_field->findData(r.fieldname); field >= 0)
        m_field->setCurrentIndex(field);
    m_values->setText(r.values);
    m_formula->setPlainText(r.formulastr);
    m_background->setChecked(r.backgroundcolor >= 0);
    m_text->setChecked(r.textcolor >= 0);
    // An unset colour still gives the button a value, white for the background and black for the
    // text. That is the colour the rule gets when the user ticks the box without choosing one.
    setButtonColor(m_backgroundColor, r.backgroundcolor >= 0 ? toQColor(r.backgroundcolor) : QColor(Qt::white));
    setButtonColor(m_textColor, r.textcolor >= 0 ? toQColor(r.textcolor) : QColor(Qt::black));
    m_field->setEnabled(r.conditiontype == rctVALUES);
    m_values->setEnabled(r.conditiontype == rctVALUES);
    m_formula->setEnabled(r.conditiontype == rctFORMULA);
    m_editFormula->setEnabled(r.conditiontype == rctFORMULA);
    m_updating = false;
}

// Writes the whole panel into the selected rule, whichever control was changed, then updates the
// rule's table row. It does nothing while fillPanel is setting the controls or when no rule is
// selected.
void TDBGridColumnsEditorForm::writePanel()
{
    const int i = currentRule();
    if (m_updating || i < 0)
        return;
    TDBGridRowSettingsRec &r = m_rows.rule(i);
    r.description = m_description->text();
    r.ignorecolumns = m_ignoreColumns->isChecked();
    r.conditiontype = m_valuesCondition->isChecked() ? rctVALUES : m_formulaCondition->isChecked() ? rctFORMULA : rctNONE;
    r.rowtype = m_evenRows->isChecked() ? rrtEVEN : m_oddRows->isChecked() ? rrtODD : rrtALL;
    r.fieldname = m_field->currentData().toString();
    r.values = m_values->text();
    // The evaluator belongs to the old formula text and is dropped when the text changes.
    // Comparing first keeps it through edits of other parts of the rule.
    if (r.formulastr != m_formula->toPlainText()) {
        r.formulastr = m_formula->toPlainText();
        r.evaluator.reset();
    }
    // An unticked box stores -1, which swatch draws as an empty cell. A ticked one stores the
    // button's colour: white gives 255 + 255 * 256 + 255 * 65536 = 16777215.
    r.backgroundcolor = m_background->isChecked() ? fromQColor(m_backgroundColor->property("color").value<QColor>()) : -1;
    r.textcolor = m_text->isChecked() ? fromQColor(m_textColor->property("color").value<QColor>()) : -1;
    m_updating = true;
    m_rules->item(i, 0)->setText(r.description);
    m_rules->item(i, 1)->setText(m_rows.getRuleSummary(i));
    m_rules->item(i, 2)->setIcon(swatch(r.backgroundcolor));
    m_rules->item(i, 3)->setIcon(swatch(r.textcolor));
    m_updating = false;
    // Brings the enabled state in line with the new condition; choosing the value range, for
    // example, enables the field and values inputs and disables the formula.
    fillPanel();
}

void TDBGridColumnsEditorForm::newRule()
{
    m_rows.addRule();
    fillRules();
    selectRule(m_rows.getRuleCount() - 1);
}

// Deletes the selected rule after a question, which ask = false skips.
void TDBGridColumnsEditorForm::deleteRule(bool ask)
{
    const int i = currentRule();
    if (i < 0 || (ask && !QuestMsg(QStringLiteral("Opravdu chcete smazat vybraný řádek?"))))
        return;
    m_rows.deleteRule(i);
    fillRules();
    // Keeps the selection near the deleted row. Deleting row 2 of three leaves two rules and
    // selects min(2, 1) = 1; deleting the sole rule gives min(0, -1) = -1, which clears the
    // selection.
    selectRule(std::min(i, m_rows.getRuleCount() - 1));
}

// Moves the selected rule to target and keeps it selected. Targets outside the table are limited,
// so moving row 2 of three down asks for 3 and gets 2.
void TDBGridColumnsEditorForm::moveRule(int target)
{
    const int i = currentRule();
    if (i < 0)
        return;
    // The upper bound is at least 0 here, as a selected rule means there is one; std::clamp needs
    // its bounds in order.
    target = std::clamp(target, 0, m_rows.getRuleCount() - 1);
    m_rows.moveRule(i, target);
    fillRules();
    selectRule(target);
}

// Lets the formula editor work on a copy of the text, so closing it without confirming leaves the
// rule as it was.
void TDBGridColumnsEditorForm::editFormula()
{
    const int i = currentRule();
    if (i < 0)
        return;
    runGuarded([&] {
        QString formula = m_rows.rule(i).formulastr;
        const auto variables = m_rows.createEvaluator();
        if (TFormulaEditorForm::ShowFormulaEditor(this, TBrowserServices::instance().connection(), formula,
                                                  *variables))
            m_formula->setPlainText(formula); // written into the rule by the change
    });
}

void TDBGridColumnsEditorForm::saveRulesToFile(const QString &fileName)
{
    m_rows.saveToFile(fileName, m_reportsClassName);
}

// Replaces the rules by those in the file and selects the first, or none if the file brought no
// rules. The question is skipped when ask is false.
void TDBGridColumnsEditorForm::loadRulesFromFile(const QString &fileName, bool ask)
{
    if (ask && !WarnQuestMsg(QStringLiteral("Současné nastavení bude ztraceno. Přejete si pokračovat?"), false))
        return;
    m_rows.loadFromFile(fileName, m_reportsClassName);
    fillRules();
    selectRule(m_rows.getRuleCount() > 0 ? 0 : -1);
}

// Stores the present rules in the public context, for users in general. The key is made of the
// application ID, the browser's class name and a fixed section name, so an empty class name is
// refused before the user is asked.
void TDBGridColumnsEditorForm::saveRulesForAll(bool ask)
{
    if (m_reportsClassName.isEmpty())
        throw TGException(QStringLiteral("Chyba ve tride TDBGridColumnsEditorForm - nelze ulozit nastaveni!"));
    TBrowserServices &services = TBrowserServices::instance();
    if (ask && !QuestMsg(QStringLiteral("Opravdu chcete uložit současné nastavení pro všechny uživatele?")))
        return;
    auto shared = TGConfigurationContainer::Create();
    shared->setIsUnSortedContainer(true);
    m_rows.storeRules(*shared);
    StorePublicContextBlobContainer(services.connection(), services.applicationID(), m_reportsClassName,
                                    QStringLiteral("BrowserRowColors"), *shared,
                                    QStringLiteral("Společné nastavení uživatelských sloupců"));
}

// Opens the rules as text when the mouse is released over the source label. The object name must
// match the one set in createRowsPage. Returning true ends the handling of that event; others go
// on to the base class.
bool TDBGridColumnsEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == u"L_Source") {
        ShowStringListViewer(QStringLiteral("Nastavení řádků"), m_rows.getRulesSourceText(), true, false);
        return true;
    }
    return TAbstractForm::eventFilter(watched, event);
}

// Stores the working columns and fonts, then the rules if the manager has a container. The form
// closes only when runGuarded reports success, so after a failure it stays open with the edits
// still in it.
void TDBGridColumnsEditorForm::accept()
{
    if (!runGuarded([this] {
            storeWorkingColumns();
            if (TGConfigurationContainer *c = m_rows.container())
                m_rows.storeRules(*c);
        }))
        return;
    TAbstractForm::accept();
}
