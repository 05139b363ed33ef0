/*
 * Edits one filter container directly, through a grid with one condition per field or through a
 * condition tree in m_designer. Handlers of the grid page write each change into m_filter at once,
 * while the tree is loaded and written back only when pages switch or the filter is saved.
 * m_currentRow and m_currentPage remember what was shown last, so a range can be checked before
 * its row or page is left. m_busy mutes the handlers while the code itself changes widgets, and
 * must be false again before a handler is called on purpose.
 */
#include "TEditFilterForm.h"

#include "GMessags.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TConditionTreeDesigner.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TEditFilterForm::TEditFilterForm(QWidget *owner, TGConfigurationContainer *filter, TDataSet *dataSet,
                                 const QString &filterName, bool maySave, const TGConfigurationContainer *parameters)
    : TAbstractDBForm(owner), m_filter(filter), m_dataSet(dataSet), m_parameters(parameters)
{
    refreshFilterCaptions();
    setWindowTitle(gtr("Podmínky filtru"));
    setProperty("helpContext", 2110);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(gtr("Filtr :"), this));
    auto *name = new QLabel(filterName, this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    top->addWidget(name, 1);
    m_save = new QPushButton(gtr("&Uložit"), this);
    m_save->setToolTip(gtr("Uložit filtr"));
    m_save->setEnabled(maySave);
    auto *cancel = new QPushButton(gtr("&Storno"), this);
    cancel->setToolTip(gtr("Návrat bez uložení změn"));
    top->addWidget(m_save);
    top->addWidget(cancel);
    layout->addLayout(top);
    connect(m_save, &QPushButton::clicked, this, [this] { runGuarded([this] { save(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_pages = new QTabWidget(this);
    auto *simple = new QWidget(m_pages);
    auto *simpleLayout = new QVBoxLayout(simple);
    m_grid = new QTableWidget(0, 3, simple);
    m_grid->setHorizontalHeaderLabels({gtr("Pole"), QString(), gtr("Podmínka")});
    m_grid->setColumnWidth(0, 200);
    // The hidden column carries the field name that fieldNameOf() reads back; the visible label
    // alone would not lead to the data set field or to its entry in the filter.
    m_grid->setColumnHidden(1, true);
    m_grid->setColumnWidth(2, 350);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    simpleLayout->addWidget(m_grid, 1);
    auto *panel = new QWidget(simple);
    auto *grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(gtr("Podmínka pole:"), panel), 0, 0);
    m_fieldLabel = new QLabel(panel);
    m_fieldLabel->setFont(bold);
    grid->addWidget(m_fieldLabel, 0, 1, 1, 3);
    const char *captions[] = {"Bez omezení", "Bez zadané hodnoty", "Libovolná neprázdná hodnota", "Rozsah hodnot ..."};
    auto *group = new QButtonGroup(panel);
    // The index of each button is also the stored TypPodminky value: 0 no restriction, 1 NULL, 2
    // !NULL, 3 range. Reordering the captions would change the meaning of saved filters.
    for (int i = 0; i < 4; ++i) {
        m_types[i] = new QRadioButton(gtr(captions[i]), panel);
        group->addButton(m_types[i], i);
        grid->addWidget(m_types[i], 1 + i, 0);
        connect(m_types[i], &QRadioButton::clicked, this, [this, i] { typeClicked(i); });
    }
    m_from = new QLineEdit(panel);
    m_to = new QLineEdit(panel);
    m_list = new QLineEdit(panel);
    grid->addWidget(new QLabel(gtr("Od"), panel), 4, 1);
    grid->addWidget(m_from, 4, 2);
    grid->addWidget(new QLabel(gtr("Do"), panel), 4, 3);
    grid->addWidget(m_to, 4, 4);
    grid->addWidget(new QLabel(gtr("Výčet"), panel), 5, 1);
    grid->addWidget(m_list, 5, 2, 1, 3);
    // textEdited reports typing only, not setText(), so filling these boxes from code does not
    // start another round of rangeEdited().
    connect(m_from, &QLineEdit::textEdited, this, [this] { rangeEdited(false); });
    connect(m_to, &QLineEdit::textEdited, this, [this] { rangeEdited(false); });
    connect(m_list, &QLineEdit::textEdited, this, [this] { rangeEdited(true); });
    simpleLayout->addWidget(panel);
    m_pages->addTab(simple, gtr("Jednoduchý filtr"));
    m_designer = new TConditionTreeDesigner(dataSet, parameters, m_pages);
    m_pages->addTab(m_designer, gtr("Složitý filtr"));
    layout->addWidget(m_pages, 1);
    resize(660, 520);

    // The tree page is chosen only for a filter that has elements but no SimpleFilter among them.
    // An empty filter therefore opens on the simple page.
    const bool tree = filter->currentIndexOf(FilterKeys::SimpleFilter) < 0 && filter->currentGetCountOfElements() > 0;
    buildSimplePage();
    if (tree) {
        m_designer->load(*m_filter);
        // The page signal is not connected yet, so pageChanging() does not run here and
        // m_currentPage has to be set by hand.
        m_pages->setCurrentIndex(1);
        m_currentPage = 1;
    }
    connect(m_pages, &QTabWidget::currentChanged, this, &TEditFilterForm::pageChanging);
    // The grid has already moved when this runs, but m_currentRow still names the row being left,
    // and that is the one validated. If the check fails, the selection goes back under m_busy so
    // that the return move is not validated again. Moves between columns of one row are ignored.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (m_busy || row == previous)
            return;
        if (!runGuarded([this] { validateCurrentRow(); })) {
            m_busy = true;
            m_grid->setCurrentCell(previous, 0);
            m_busy = false;
            return;
        }
        showRow(row);
    });
}

QString TEditFilterForm::GetFilterSQLCondition(TDataSet &dataSet, const TGConfigurationContainer &filter,
                                               const TGConfigurationContainer *parameters,
                                               const TFilterSQLContext &context)
{
    // The leading :: selects the free function; without it the call would find this member again
    // and recurse without end.
    return ::GetFilterSQLCondition(dataSet, filter, parameters, context);
}

QString TEditFilterForm::fieldNameOf(int row) const
{
    const QTableWidgetItem *item = m_grid->item(row, 1);
    return item ? item->text() : QString();
}

// Finds the entry of a row's field under SimpleFilter. Without create it answers null when either
// level is absent and leaves the filter untouched, which the display code relies on. With create
// both levels are added as needed and looked up again, so the result is the stored element; null
// then remains only for a row without a name.
TGConfigurationContainer *TEditFilterForm::fieldContainer(int row, bool create)
{
    const QString name = fieldNameOf(row);
    if (name.isEmpty())
        return nullptr;
    TGConfigurationContainer *simple = m_filter->currentFindElement(FilterKeys::SimpleFilter);
    if (!simple && create) {
        m_filter->currentAddItem(FilterKeys::SimpleFilter, TGConfigurationContainer::Create());
        simple = m_filter->currentFindElement(FilterKeys::SimpleFilter);
    }
    if (!simple)
        return nullptr;
    TGConfigurationContainer *field = simple->currentFindElement(name);
    if (!field && create) {
        simple->currentAddItem(name, TGConfigurationContainer::Create());
        field = simple->currentFindElement(name);
    }
    return field;
}

// Rebuilds the rows from the offered fields and the conditions now in m_filter; without a data set
// the grid stays empty. A range condition shows its text, such as 10..20, and the two null tests
// show fixed words.
void TEditFilterForm::buildSimplePage()
{
    m_busy = true;
    m_grid->setRowCount(0);
    for (const QString &name : m_dataSet ? TFilterTree::offeredFields(*m_dataSet) : QStringList()) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        m_grid->setItem(row, 0, new QTableWidgetItem(m_dataSet->fieldByName(name).displayLabel()));
        m_grid->setItem(row, 1, new QTableWidgetItem(name));
        QString text;
        if (const TGConfigurationContainer *f = fieldContainer(row, false)) {
            switch (f->currentGetIntegerDefault(FilterKeys::TypPodminky, 0)) {
            case 1: text = QStringLiteral("NULL"); break;
            case 2: text = QStringLiteral("!NULL"); break;
            case 3: text = f->currentGetStringDefault(FilterKeys::RozsahHodnotVycet, QString()); break;
            default: break;
            }
        }
        m_grid->setItem(row, 2, new QTableWidgetItem(text));
    }
    m_busy = false;
    if (m_grid->rowCount() > 0) {
        m_grid->setCurrentCell(0, 0);
        // During construction the cell signal is not connected yet, so the first row must be shown
        // by a direct call.
        showRow(0);
    }
}

void TEditFilterForm::showRow(int row)
{
    m_currentRow = row;
    if (row < 0)
        return;
    m_busy = true;
    m_fieldLabel->setText(m_grid->item(row, 0)->text());
    const TGConfigurationContainer *f = fieldContainer(row, false);
    // The clamp keeps the index within the four buttons: a stored 7 is treated as 3 and a stored
    // -2 as 0.
    const int type = f ? std::clamp(f->currentGetIntegerDefault(FilterKeys::TypPodminky, 0), 0, 3) : 0;
    m_types[type]->setChecked(true);
    if (type == 3) {
        const QString range = f->currentGetStringDefault(FilterKeys::RozsahHodnotVycet, QString());
        m_list->setText(range);
        // m_busy is released first because rangeEdited() returns at once while it is set. That
        // call splits the range into the two boxes; for an empty stored range it removes the entry
        // and selects the first button.
        m_busy = false;
        rangeEdited(true);
        return;
    }
    m_from->clear();
    m_to->clear();
    m_list->clear();
    m_busy = false;
}

void TEditFilterForm::typeClicked(int type)
{
    if (m_busy || m_currentRow < 0)
        return;
    m_busy = true;
    switch (type) {
    case 0:
        // No restriction is expressed by the absence of the field's entry, not by a stored zero.
        if (TGConfigurationContainer *simple = m_filter->currentFindElement(FilterKeys::SimpleFilter))
            simple->currentDeleteItem(fieldNameOf(m_currentRow));
        m_grid->item(m_currentRow, 2)->setText(QString());
        m_from->clear();
        m_to->clear();
        m_list->clear();
        break;
    case 1:
    case 2:
        fieldContainer(m_currentRow, true)->currentSetInteger(FilterKeys::TypPodminky, type, true);
        m_grid->item(m_currentRow, 2)->setText(type == 1 ? QStringLiteral("NULL") : QStringLiteral("!NULL"));
        m_from->clear();
        m_to->clear();
        m_list->clear();
        break;
    default:
        fieldContainer(m_currentRow, true)->currentSetInteger(FilterKeys::TypPodminky, 3, true);
        // Focus moves to the first box only if the user is not already in one of the three.
        if (!m_from->hasFocus() && !m_to->hasFocus() && !m_list->hasFocus())
            m_from->setFocus();
        break;
    }
    m_busy = false;
}

// Keeps the two bounds and the list text in step, then stores the list text as the condition.
// Bounds 5 and 9 give 5..9, and a lone lower bound 5 gives 5.. with the upper side open.
void TEditFilterForm::rangeEdited(bool fromList)
{
    if (m_busy || m_currentRow < 0)
        return;
    m_busy = true;
    if (fromList) {
        const QString text = m_list->text();
        // The semicolon is tested first, so 1..3;7 counts as a list and empties both bounds.
        // Otherwise 5..9 splits into 5 and 9, and a plain 7 goes into the lower box while the
        // stored text stays 7.
        if (text.contains(u';')) {
            m_from->clear();
            m_to->clear();
        } else if (text.contains(QLatin1String(".."))) {
            m_from->setText(text.section(QStringLiteral(".."), 0, 0));
            m_to->setText(text.section(QStringLiteral(".."), 1));
        } else {
            m_from->setText(text);
            m_to->clear();
        }
    } else {
        const QString joined = m_from->text().isEmpty() && m_to->text().isEmpty()
            ? QString()
            : m_from->text() + QStringLiteral("..") + m_to->text();
        m_list->setText(joined);
    }
    const QString range = m_list->text();
    m_grid->item(m_currentRow, 2)->setText(range);
    // Erasing the last character equals choosing no restriction: the entry is deleted and the
    // first button is checked.
    if (range.isEmpty()) {
        m_types[0]->setChecked(true);
        if (TGConfigurationContainer *simple = m_filter->currentFindElement(FilterKeys::SimpleFilter))
            simple->currentDeleteItem(fieldNameOf(m_currentRow));
    } else {
        m_types[3]->setChecked(true);
        TGConfigurationContainer *f = fieldContainer(m_currentRow, true);
        f->currentSetInteger(FilterKeys::TypPodminky, 3, true);
        f->currentSetString(FilterKeys::RozsahHodnotVycet, range, true);
    }
    m_busy = false;
}

// Checks the stored range of the row shown last; rows of other types pass without a check. It
// returns nothing, so a failure has to leave as an exception, and callers run it inside
// runGuarded().
void TEditFilterForm::validateCurrentRow()
{
    if (m_currentRow < 0 || !m_dataSet)
        return;
    const TGConfigurationContainer *f = fieldContainer(m_currentRow, false);
    if (!f || f->currentGetIntegerDefault(FilterKeys::TypPodminky, 0) != 3)
        return;
    const QString range = f->currentGetStringDefault(FilterKeys::RozsahHodnotVycet, QString());
    const TField &field = m_dataSet->fieldByName(fieldNameOf(m_currentRow));
    QString table, column;
    TDBFieldKind kind = TDBFieldKind::Unknown;
    if (const TDBStructure *s = TBrowserServices::instance().structure()) {
        s->getTableAndFieldNameFromField(&field, table, column);
        kind = s->getFieldType(table, column);
    }
    // A field without an origin is addressed by its table and column, for example T.C for table T
    // and column C.
    const QString columnText = field.origin().trimmed().isEmpty() ? table + u'.' + column : field.origin();
    // The resulting condition is not used; the call is made only so that a range that cannot be
    // translated fails here.
    TBrowserServices::instance().restrictionToSQLCondition(columnText, range, kind);
}

// The tab has already switched when this runs, while m_currentPage still names the page being
// left. A bad range on the simple page sends the user back there, and m_currentPage is updated
// only after the check has passed.
void TEditFilterForm::pageChanging(int index)
{
    if (m_busy)
        return;
    if (m_currentPage == 0) {
        if (!runGuarded([this] { validateCurrentRow(); })) {
            m_busy = true;
            m_pages->setCurrentIndex(0);
            m_busy = false;
            return;
        }
    } else {
        // Changes to the tree live in the designer until this write, so it must come before the
        // simple page is rebuilt from m_filter.
        m_designer->write(*m_filter);
    }
    m_currentPage = index;
    if (index == 0)
        buildSimplePage();
    else
        m_designer->load(*m_filter);
}

void TEditFilterForm::save()
{
    if (!m_save->isEnabled())
        return;
    // An exception from the range check skips accept(), so the dialog stays open with the entered
    // values.
    if (m_pages->currentIndex() == 0) {
        validateCurrentRow();
        m_filter->currentDeleteItem(FilterKeys::Line0);
    } else {
        // Clearing also drops SimpleFilter; if it stayed, the constructor would open the saved
        // tree on the simple page next time.
        m_filter->currentClear();
        m_designer->write(*m_filter);
    }
    accept();
}
