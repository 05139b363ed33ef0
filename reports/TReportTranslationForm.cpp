/*
 * Shows a report's texts and their translations in a grid and lets the user edit them, in the cell
 * or in a separate text dialog. The translation table is the master copy: edits pass from the cell
 * editor through the grid item into the table, and showCell then writes the table's value back to
 * the grid. Grid column 0 holds the source, so language n stands in column n + 1. Text still in an
 * open editor is not yet in the table, hence commitEditor runs before loading, saving and the text
 * dialog. The report body is written only by save().
 */
#include "TReportTranslationForm.h"

#include "GMessags.h"
#include "TGConfigurationContainer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const int kDefaultRowHeight = 17;
const int kTranslationColumnWidth = 300;
const int kButtonWidth = 16;
const QColor kOddRowColor(187, 221, 255);
const QString kFileFilter = QStringLiteral("Ccf soubor (*.ccf);;Všechny soubory (*)");

// Both dialogs take their texts from this one translation context.
QString trTranslationForm(const char *text)
{
    return QCoreApplication::translate("TReportTranslationForm", text);
}

// In-place editing that starts from the source text of an empty translation,
// keeps line breaks of texts that have them, and marks the current cell with
// the "..." button of the text dialog.
class TranslationDelegate : public QStyledItemDelegate {
public:
    // The grid becomes the parent and so deletes the delegate; the table is only referenced and
    // belongs to the form.
    TranslationDelegate(TReportTranslationTable &table, QTableWidget *grid)
        : QStyledItemDelegate(grid), m_table(table), m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A line edit cannot hold line breaks, so rows whose source text has them get a multi-line
        // editor.
        if (m_table.isMultiLine(index.row()))
            return new QPlainTextEdit(parent);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Confirming the offered source text unchanged does no harm: setTranslation stores a text
        // equal to its source as an empty translation.
        const QString text = m_table.editText(index.row(), index.column() - 1);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            memo->setPlainText(text);
        else
            editor->setProperty("text", text);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Writing to the model makes the grid emit itemChanged, and the form's handler for it
        // passes the text to the table.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            model->setData(index, memo->toPlainText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() == 0 || index != m_grid->currentIndex())
            return;
        painter->save();
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter->setPen(dotted);
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to stay within the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        const QRect button = buttonRect(option.rect);
        QStyleOptionButton face;
        face.rect = button;
        face.text = QStringLiteral("...");
        face.state = QStyle::State_Enabled | QStyle::State_Raised;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &face, painter);
        painter->restore();
    }
    // The strip at the right edge of the cell, used both for painting and for the hit test in
    // eventFilter, so the two must stay in step. A cell from x = 0 to 299 gives a button from 284
    // to 299.
    static QRect buttonRect(const QRect &cell)
    {
        return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
    }

private:
    TReportTranslationTable &m_table;
    QTableWidget *m_grid;
};

QPushButton *toolButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon, const QString &text,
                        const QString &hint)
{
    auto *b = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Otherwise Enter in the dialog could press a tool button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Keeps references to the settings and the body, so both must outlive the form. The table reads
// the body before any widget exists, and fillGrid comes last because it needs the finished grid.
TReportTranslationForm::TReportTranslationForm(QWidget *owner, TGConfigurationContainer &settings,
                                               TGConfigurationContainer &body, const QString &title,
                                               const QString &description)
    : TAbstractStatusSavingForm(owner, &settings, QString(), {}), m_settings(settings), m_body(body),
      m_table(body, title, description)
{
    setObjectName(QStringLiteral("TReportTranslationForm"));
    setWindowTitle(trTranslationForm("Překlad sestavy"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QLabel(title, this);
    top->setObjectName(QStringLiteral("TopPanel"));
    QFont bold = top->font();
    bold.setBold(true);
    top->setFont(bold);
    layout->addWidget(top);

    auto *tools = new QHBoxLayout;
    // Connects a button so that errors raised by its action are shown to the user. The action is
    // captured by value because the parameter is gone by the time of the click.
    const auto add = [&](QPushButton *b, std::function<void()> action) {
        tools->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, action] { runShowingEveryError(action); });
    };
    add(toolButton(this, QStringLiteral("A_NewLang"), QStyle::SP_FileDialogNewFolder, QString(),
                   trTranslationForm("Přidá sloupec pro nový překlad")),
        [this] { newLanguage(); });
    add(toolButton(this, QStringLiteral("A_RenameLang"), QStyle::SP_FileDialogDetailedView, QString(),
                   trTranslationForm("Přejmenování aktuálního sloupce")),
        [this] { renameLanguage(); });
    add(toolButton(this, QStringLiteral("A_DeleteLang"), QStyle::SP_TrashIcon, QString(),
                   trTranslationForm("Zrušení aktuálního sloupce s překladem")),
        [this] { deleteLanguage(); });
    add(toolButton(this, QStringLiteral("A_Load"), QStyle::SP_DialogOpenButton, QString(),
                   trTranslationForm("Načte řetězce ze souboru")),
        [this] { loadFile(); });
    add(toolButton(this, QStringLiteral("A_Save"), QStyle::SP_DialogSaveButton, QString(),
                   trTranslationForm("Uloží přeložené řetězce do souboru")),
        [this] { saveFile(); });
    tools->addStretch();
    layout->addLayout(tools);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("StringGrid"));
    m_grid->setItemDelegate(new TranslationDelegate(m_table, m_grid));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // Dragging a header changes only the visual order; the logical column numbers stay, so column
    // - 1 still gives the language.
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setDefaultSectionSize(kTranslationColumnWidth);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight + 4);
    // Mouse presses arrive at the viewport and keys at the grid itself, so eventFilter has to
    // watch both.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    // Changes made by fillGrid and showCell arrive here too and are skipped through m_filling;
    // only the user's edits go on to the table. The cell is then shown again because the table may
    // store something else than was typed: a text equal to the source becomes empty.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_filling || item->column() == 0)
            return;
        const int row = item->row(), language = item->column() - 1;
        m_table.setTranslation(row, language, item->text());
        showCell(row, language);
    });
    // The frame and the "..." button are painted for the current cell only, so a move has to
    // repaint both the cell left and the cell entered.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { m_grid->viewport()->update(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(trTranslationForm("&Uložit"), this);
    ok->setObjectName(QStringLiteral("A_OK"));
    ok->setToolTip(trTranslationForm("Uložit sestavu a návrat zpět"));
    ok->setShortcut(Qt::Key_F12);
    ok->setAutoDefault(false);
    auto *cancelButton = new QPushButton(trTranslationForm("&Storno"), this);
    cancelButton->setObjectName(QStringLiteral("A_Cancel"));
    cancelButton->setToolTip(trTranslationForm("Návrat zpět bez uložení změn"));
    cancelButton->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { runShowingEveryError([this] { save(); }); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    resize(820, 520);
    fillGrid();
}

TReportTranslationForm::~TReportTranslationForm() = default;

bool TReportTranslationForm::editReportTranslation(QWidget *owner, TGConfigurationContainer &settings,
                                                   TGConfigurationContainer &body, const QString &title,
                                                   const QString &description)
{
    TReportTranslationForm form(owner, settings, body, title, description);
    return form.exec() == QDialog::Accepted;
}

// Rebuilds the whole grid from the table; needed whenever columns are added, renamed or removed,
// or many cells change at once.
void TReportTranslationForm::fillGrid()
{
    m_filling = true;
    // Read before clear(), which drops the current cell. With no current cell the row falls back
    // to 0 and the column stays -1 until it is bounded below.
    const int row = qMax(0, m_grid->currentRow());
    const int column = m_grid->currentColumn();
    m_grid->clear();
    m_grid->setRowCount(m_table.rowCount());
    m_grid->setColumnCount(1 + m_table.languageCount());
    QStringList headers{trTranslationForm("Originál")};
    for (int l = 0; l < m_table.languageCount(); ++l)
        headers << m_table.languageCode(l);
    m_grid->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < m_table.rowCount(); ++r) {
        // The title and description rows have fixed keys that mean nothing to the user, so a label
        // and the real text are shown instead.
        QString shown = m_table.key(r);
        if (m_table.isTitleRow(r))
            shown = trTranslationForm("(titulek) ") + m_table.source(r);
        else if (m_table.isDescriptionRow(r))
            shown = trTranslationForm("(popis) ") + m_table.source(r);
        auto *item = new QTableWidgetItem(shown);
        // Enabled alone: the source text can be neither selected nor edited.
        item->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(r, 0, item);
        // Four lines of 17 give 68 pixels, against 21 for an ordinary row.
        if (m_table.isMultiLine(r))
            m_grid->setRowHeight(r, 4 * kDefaultRowHeight);
        for (int l = 0; l < m_table.languageCount(); ++l)
            showCell(r, l);
    }
    m_filling = false;
    // Puts the current cell back within the new size and never on the source column. With column 3
    // current and two languages left, column 2 is chosen; -1 becomes 1.
    if (m_table.rowCount() > 0 && m_table.languageCount() > 0)
        m_grid->setCurrentCell(qMin(row, m_table.rowCount() - 1),
                               qBound(1, column, m_table.languageCount()));
}

// Brings one grid cell in line with the table: text, flags and background.
void TReportTranslationForm::showCell(int row, int language)
{
    const bool hasCode = !m_table.languageCode(language).isEmpty();
    // The former value is restored at the end, not simply set to false: fillGrid calls this in a
    // loop and must stay in filling mode until it is done.
    const bool filling = m_filling;
    m_filling = true;
    QTableWidgetItem *item = m_grid->item(row, language + 1);
    if (!item) {
        item = new QTableWidgetItem;
        m_grid->setItem(row, language + 1, item);
    }
    item->setText(m_table.translation(row, language));
    // Only cells of a language can be chosen and edited.
    item->setFlags(hasCode ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled);
    // Rows with an odd index are tinted; a column without a code stays plain, which shows that it
    // is not in use.
    if (hasCode && row % 2 == 1)
        item->setBackground(kOddRowColor);
    else
        item->setBackground(QBrush());
    m_filling = filling;
}

void TReportTranslationForm::commitEditor()
{
    // Leaving the cell gives the text of its in-place editor to the table.
    const QModelIndex current = m_grid->currentIndex();
    // Without an open editor there is nothing to hand over, and the current cell is left alone.
    if (!current.isValid() || !m_grid->indexWidget(current))
        return;
    // Losing the current index makes the view commit and close the editor, which runs setModelData
    // and the itemChanged handler. The second call makes the same cell current again.
    m_grid->setCurrentIndex(QModelIndex());
    m_grid->setCurrentIndex(current);
}

int TReportTranslationForm::currentLanguage() const
{
    // With no current cell at all the result is -2, so callers test for a value below 0 and not
    // for -1.
    return m_grid->currentColumn() - 1;
}

void TReportTranslationForm::newLanguage()
{
    QString code;
    if (!Input(this, trTranslationForm("Sestava - nový překlad"), trTranslationForm("Zadejte kód jazyka pro překlad"), 0, code))
        return;
    // A code that already exists gives its present column, so the user is just taken there. An
    // empty code raises before the grid is touched.
    const int column = m_table.addLanguage(code);
    fillGrid();
    m_grid->setCurrentCell(qMax(0, m_grid->currentRow()), column + 1);
}

void TReportTranslationForm::renameLanguage()
{
    const int language = currentLanguage();
    // A column without a code is only the table's placeholder, so there is nothing to rename.
    if (language < 0 || m_table.languageCode(language).isEmpty())
        return;
    QString code = m_table.languageCode(language);
    if (!Input(this, trTranslationForm("Změna kódu překladu"), trTranslationForm("Zadejte nový kód jazyka pro překlad"), 0, code))
        return;
    // Raises for an empty code or one used by another column; the grid then stays as it was.
    m_table.renameLanguage(language, code);
    fillGrid();
}

void TReportTranslationForm::deleteLanguage()
{
    const int language = currentLanguage();
    if (language < 0 || m_table.languageCode(language).isEmpty())
        return;
    if (!WarnQuestMsg(trTranslationForm("Opravdu chcete zrušit překlad s kódem %1?").arg(m_table.languageCode(language)), false))
        return;
    // Removes the language from the table only; the body loses it when save() runs.
    m_table.deleteLanguage(language);
    fillGrid();
}

QString TReportTranslationForm::fileSetting() const
{
    return m_settings.currentGetStringDefault(QStringLiteral("JmenoSouboru"), QString());
}

void TReportTranslationForm::storeFileSetting(const QString &fileName)
{
    m_settings.currentSetStringDefault(QStringLiteral("JmenoSouboru"), fileName, QString());
}

void TReportTranslationForm::loadFile(const QString &fileName)
{
    QString file = fileName;
    if (file.isEmpty())
        file = QFileDialog::getOpenFileName(this, QString(), fileSetting(), kFileFilter);
    if (file.isEmpty())
        return;
    // Stored before the file is read, so the dialog starts from this name next time even when
    // loading fails.
    storeFileSetting(file);
    // Typed text goes into the table first; the file's entry for the same text then replaces it.
    commitEditor();
    m_table.loadFile(file);
    fillGrid();
}

void TReportTranslationForm::saveFile(const QString &fileName)
{
    QString file = fileName;
    if (file.isEmpty()) {
        file = QFileDialog::getSaveFileName(this, QString(), fileSetting(), kFileFilter);
        // A name typed without an extension gets one: "texty" becomes "texty.ccf", while
        // "texty.txt" is kept. A name passed by the caller is taken as it is.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".ccf");
    }
    if (file.isEmpty())
        return;
    storeFileSetting(file);
    // Brings the text of an open editor into the table, which is what gets written.
    commitEditor();
    m_table.saveFile(file);
}

void TReportTranslationForm::editCurrentText()
{
    const int row = m_grid->currentRow(), language = currentLanguage();
    if (row < 0 || language < 0 || m_table.languageCode(language).isEmpty())
        return;
    // The dialog then starts from what was just typed in the cell, not from the older stored text.
    commitEditor();
    QString text = m_table.editText(row, language);
    if (!TTextTranslationForm::editTextTranslation(this, *m_settings.setContext(QStringLiteral("EditTextForm"), true),
                                                   m_table.source(row), text))
        return;
    m_table.setTranslation(row, language, text);
    // Confirming the dialog counts as a change even when the text is the same, so cancel() will
    // ask before discarding.
    m_table.setModified(true);
    showCell(row, language);
}

void TReportTranslationForm::save()
{
    commitEditor();
    // Stored before accept(): if this raises, the dialog stays open and the edits are still in the
    // table.
    m_table.storeInto(m_body);
    accept();
}

void TReportTranslationForm::cancel()
{
    if (m_table.modified() && !WarnQuestMsg(trTranslationForm("Opravdu chcete zahodit provedené změny?"), false))
        return;
    reject();
}

void TReportTranslationForm::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape at once; going through cancel() brings the question about
    // unsaved changes first.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    TAbstractStatusSavingForm::keyPressEvent(event);
}

bool TReportTranslationForm::eventFilter(QObject *watched, QEvent *event)
{
    // m_grid is null until the constructor has created it, and the viewport test below would
    // dereference it.
    if (!m_grid)
        return TAbstractStatusSavingForm::eventFilter(watched, event);
    // While a cell is edited in place its editor has the keys.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F5) {
            runShowingEveryError([this] { editCurrentText(); });
            return true;
        }
        // An emptied cell means no translation, so the report shows the source text again. In a
        // column without a code the cells are empty anyway and nothing changes.
        if (key->key() == Qt::Key_Delete && currentLanguage() >= 0) {
            m_table.setTranslation(m_grid->currentRow(), currentLanguage(), QString());
            showCell(m_grid->currentRow(), currentLanguage());
            return true;
        }
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex current = m_grid->currentIndex();
        // Only the current cell has a button, so a first click elsewhere just selects that cell.
        // The mouse position and visualRect are both in viewport coordinates and can be compared
        // directly.
        if (mouse->button() == Qt::LeftButton && current.isValid() && current.column() > 0 &&
            TranslationDelegate::buttonRect(m_grid->visualRect(current)).contains(mouse->position().toPoint())) {
            runShowingEveryError([this] { editCurrentText(); });
            // The press is consumed, so the grid does not handle the same click as well.
            return true;
        }
    }
    return TAbstractStatusSavingForm::eventFilter(watched, event);
}

// "Překlad textu"

TTextTranslationForm::TTextTranslationForm(QWidget *owner, TGConfigurationContainer &settings,
                                           const QString &source, const QString &translation)
    : TAbstractStatusSavingForm(owner, &settings, QString(), {})
{
    setObjectName(QStringLiteral("TTextTranslationForm"));
    setWindowTitle(trTranslationForm("Překlad textu"));
    auto *layout = new QVBoxLayout(this);
    auto *original = new QGroupBox(trTranslationForm("  Originál  "), this);
    auto *originalLayout = new QVBoxLayout(original);
    m_original = new QPlainTextEdit(source, original);
    m_original->setObjectName(QStringLiteral("M_Original"));
    m_original->setReadOnly(true);
    originalLayout->addWidget(m_original);
    layout->addWidget(original);
    m_translation = new QPlainTextEdit(translation, this);
    m_translation->setObjectName(QStringLiteral("M_Preklad"));
    layout->addWidget(m_translation);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(trTranslationForm("&OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("B_OK"));
    buttons->addButton(trTranslationForm("&Storno"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("B_Storno"));
    // The buttons only close the dialog; editTextTranslation reads the text afterwards.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 360);
    // Without this the read-only original, created first, would come first in the focus order.
    m_translation->setFocus();
}

// One function object for the whole process. While it is empty the real dialog is shown; once
// assigned it stays in force until it is emptied again.
std::function<bool(const QString &, QString &)> &TTextTranslationForm::hook()
{
    static std::function<bool(const QString &, QString &)> replacement;
    return replacement;
}

QString TTextTranslationForm::translation() const
{
    return m_translation->toPlainText();
}

bool TTextTranslationForm::editTextTranslation(QWidget *owner, TGConfigurationContainer &settings,
                                               const QString &source, QString &translation)
{
    // The replacement may change the translation directly, and its answer is returned as the
    // result.
    if (hook())
        return hook()(source, translation);
    TTextTranslationForm form(owner, settings, source, translation);
    // After a cancel the caller's text is left untouched.
    if (form.exec() != QDialog::Accepted)
        return false;
    translation = form.translation();
    return true;
}
