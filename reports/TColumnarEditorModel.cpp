/*
 * Keeps two lists in step with a columnar report definition: the labels of the fields still on
 * offer and the items already in the report. The constructor builds both from the definition;
 * after that, adding, removing and moving change the item list and the definition's child
 * containers together, since a list item finds its settings by child name. Moves go through
 * reorder, which rearranges the list first and then has syncDefinitionOrder bring the containers
 * into the same order. The panel and its setters use panelItems to pick the affected items and
 * leave both lists as they are.
 */
#include "TColumnarEditorModel.h"
#include "ColumnarKeys.h"

#include "TGConfigurationContainer.h"

#include <algorithm>

using namespace ColumnarDefinition;

TColumnarEditorModel::TColumnarEditorModel(TGConfigurationContainer &definition, std::vector<Field> fields,
                                           bool fieldRights, std::vector<GridColumn> gridColumns)
    : m_def(definition), m_fields(std::move(fields)), m_fieldRights(fieldRights), m_grid(std::move(gridColumns))
{
    // Blob fields are not offered; unreadable ones are left out just when field rights apply. The
    // labels enter in the order of m_fields, which removeItems follows when it puts a label back.
    for (const Field &f : m_fields)
        if (!isBlobType(f.type) && (!m_fieldRights || f.readable))
            m_available << f.label;
    // The index moves on in the body, not in the loop header, because deleting a child brings the
    // next one to the same position.
    for (int i = 0; i < m_def.currentGetCountOfElements();) {
        const TGConfigurationContainer &c = *m_def.currentGetElement(i);
        if (!c.isContainer()) {
            ++i;
            continue;
        }
        const QString name = m_def.currentGetNameOfElement(i);
        const ItemType type = itemType(c);
        if (type == LineBreak) {
            m_items.push_back({lineBreakText(), name, type});
        } else if (type == EmptyColumn) {
            m_items.push_back({emptyColumnText(), name, type});
        } else if (const Field *f = fieldByName(name)) {
            m_items.push_back({f->label, name, type});
            m_available.removeAll(f->label);
        } else {
            // A field column whose field is gone is deleted from the definition itself, so merely
            // creating the model can change it. Going on without raising i looks at the element
            // that has moved into this place.
            m_def.currentDelete(i);
            continue;
        }
        ++i;
    }
}

const TColumnarEditorModel::Field *TColumnarEditorModel::fieldByName(const QString &name) const
{
    for (const Field &f : m_fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const TColumnarEditorModel::Field *TColumnarEditorModel::fieldByLabel(const QString &label) const
{
    for (const Field &f : m_fields)
        if (f.label == label)
            return &f;
    return nullptr;
}

int TColumnarEditorModel::fieldOrder(const QString &name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return int(m_fields.size());
}

// Needs the item's child to exist in the definition: the result of the search is dereferenced at
// once. Code that deletes or renames a child must therefore update m_items too.
TGConfigurationContainer &TColumnarEditorModel::child(const Item &item) const
{
    return *m_def.currentFindElement(item.child);
}

int TColumnarEditorModel::addFields(QList<int> chosen)
{
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (chosen.isEmpty())
        return -1;
    const int first = chosen.front();
    // The labels are collected first, because m_available shrinks as fields are added and the
    // chosen indexes would no longer point at the right entries.
    QStringList labels;
    for (int i : chosen)
        if (i >= 0 && i < m_available.size())
            labels << m_available.at(i);
    for (const QString &label : labels) {
        const Field *f = fieldByLabel(label);
        if (!f)
            continue;
        TGConfigurationContainer *item = m_def.currentFindElement(f->name);
        if (!item) {
            m_def.currentAddItem(f->name, TGConfigurationContainer::Create());
            item = m_def.currentFindElement(f->name);
        }
        item->currentSetInteger(columnarKey("TypeOfReportItem"), FieldColumn, true);
        for (const GridColumn &g : m_grid)
            if (g.field.compare(f->name, Qt::CaseInsensitive) == 0) {
                item->currentSetIntegerDefault(columnarKey("ColumnWidth"), g.width, kColumnWidth);
                item->currentSetIntegerDefault(columnarKey("ColumnAlignment"), g.alignment, 0);
                break;
            }
        m_items.push_back({f->label, f->name, FieldColumn});
        m_available.removeAll(label);
    }
    if (m_available.isEmpty())
        return -1;
    // The next selection falls on the entry that moved into the first chosen place, or on the last
    // one. With five entries, choosing 1 and 3 leaves three and gives min(1, 2) = 1; choosing just
    // 4 leaves four and gives min(4, 3) = 3.
    return qMin(first, int(m_available.size()) - 1);
}

int TColumnarEditorModel::addAllFields()
{
    QList<int> all;
    for (int i = 0; i < m_available.size(); ++i)
        all << i;
    return addFields(all);
}

void TColumnarEditorModel::removeItems(QList<int> chosen)
{
    // Working from the highest index down keeps the lower ones valid while items are erased: for 1
    // and 3, erasing 3 first leaves item 1 in place.
    std::sort(chosen.begin(), chosen.end(), std::greater<int>());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int i : chosen) {
        if (i < 0 || i >= int(m_items.size()))
            continue;
        const Item item = m_items[size_t(i)];
        if (item.type == FieldColumn) {
            // The label goes back before the first available field that stands later in m_fields.
            // With fields A, B, C, D and A and D available, B has order 1; the search passes A
            // (0), stops at D (3) and inserts at 1, giving A, B, D.
            const int order = fieldOrder(item.child);
            int at = 0;
            while (at < m_available.size()) {
                const Field *f = fieldByLabel(m_available.at(at));
                if (f && fieldOrder(f->name) > order)
                    break;
                ++at;
            }
            m_available.insert(at, item.text);
        }
        m_def.currentDeleteItem(item.child);
        m_items.erase(m_items.begin() + i);
    }
}

void TColumnarEditorModel::removeAll()
{
    QList<int> all;
    for (int i = 0; i < int(m_items.size()); ++i)
        all << i;
    removeItems(all);
}

void TColumnarEditorModel::newLine()
{
    // The unique name is what lets child() tell one line break from another, as the text shown in
    // the list is the same for them.
    const QString name = newItemName(m_def, LineBreak);
    m_def.currentAddItem(name, TGConfigurationContainer::Create());
    m_def.currentFindElement(name)->currentSetInteger(columnarKey("TypeOfReportItem"), LineBreak, true);
    m_items.push_back({lineBreakText(), name, LineBreak});
}

void TColumnarEditorModel::newEmptyColumn()
{
    const QString name = newItemName(m_def, EmptyColumn);
    m_def.currentAddItem(name, TGConfigurationContainer::Create());
    m_def.currentFindElement(name)->currentSetInteger(columnarKey("TypeOfReportItem"), EmptyColumn, true);
    m_items.push_back({emptyColumnText(), name, EmptyColumn});
}

void TColumnarEditorModel::syncDefinitionOrder()
{
    // The containers of the definition take the order of the list.
    for (size_t k = 0; k < m_items.size(); ++k) {
        // Finds the position of the k-th container, skipping the report-wide settings among the
        // elements. Earlier passes have already put k containers in place, so the wanted child
        // lies at this slot or after it, and moving it forward does not disturb them.
        int slot = -1, seen = 0;
        for (int i = 0; i < m_def.currentGetCountOfElements(); ++i)
            if (m_def.currentGetElement(i)->isContainer() && seen++ == int(k)) {
                slot = i;
                break;
            }
        const int from = m_def.currentIndexOf(m_items[k].child);
        if (slot >= 0 && from != slot)
            m_def.currentMove(from, slot);
    }
}

// Shifts the selected items by the same distance and lets the others close up around them in their
// old order. Callers must choose the shift so that the targets stay within the list. Example:
// items A to E, selection 1 and 3, shift -1: B goes to 0 and D to 2, then A, C and E take the free
// places 1, 3 and 4, which gives B A D C E.
QList<int> TColumnarEditorModel::reorder(const QList<int> &selectedIn, int shift)
{
    QList<int> selected = selectedIn;
    std::sort(selected.begin(), selected.end());
    if (selected.isEmpty() || shift == 0)
        return selected;
    std::vector<Item> moved;
    std::vector<int> targets;
    std::vector<bool> taken(m_items.size(), false);
    std::vector<std::optional<Item>> result(m_items.size());
    for (int i : selected) {
        const int to = i + shift;
        result[size_t(to)] = m_items[size_t(i)];
        taken[size_t(i)] = true;
    }
    size_t next = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (taken[i])
            continue;
        // With distinct indexes in the selection there are as many free places as unselected
        // items, so this search stops before the end, and afterwards no place is left empty when
        // the results are copied back.
        while (result[next])
            ++next;
        result[next] = m_items[i];
    }
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i] = *result[i];
    syncDefinitionOrder();
    QList<int> now;
    for (int i : selected)
        now << i + shift;
    return now;
}

QList<int> TColumnarEditorModel::moveToTop(QList<int> selected)
{
    std::sort(selected.begin(), selected.end());
    return selected.isEmpty() ? selected : reorder(selected, -selected.front());
}

QList<int> TColumnarEditorModel::moveUp(QList<int> selected)
{
    std::sort(selected.begin(), selected.end());
    return selected.isEmpty() || selected.front() == 0 ? selected : reorder(selected, -1);
}

QList<int> TColumnarEditorModel::moveDown(QList<int> selected)
{
    std::sort(selected.begin(), selected.end());
    return selected.isEmpty() || selected.back() >= int(m_items.size()) - 1 ? selected : reorder(selected, 1);
}

QList<int> TColumnarEditorModel::moveToBottom(QList<int> selected)
{
    std::sort(selected.begin(), selected.end());
    // The last selected item lands on the last place: with six items and selection 1 and 3, the
    // shift is 6 - 1 - 3 = 2 and the result 3 and 5.
    return selected.isEmpty() ? selected : reorder(selected, int(m_items.size()) - 1 - selected.back());
}

std::vector<const TColumnarEditorModel::Item *> TColumnarEditorModel::panelItems(const QList<int> &selected) const
{
    // The pointers lead into m_items and become invalid when the list changes; the setters write
    // to the definition alone, so they can hold them through their loops.
    std::vector<const Item *> out;
    for (int i : selected)
        if (i >= 0 && i < int(m_items.size()) && m_items[size_t(i)].type != LineBreak)
            out.push_back(&m_items[size_t(i)]);
    return out;
}

QString TColumnarEditorModel::titleDefault(const Item &item) const
{
    return item.type == FieldColumn ? item.text : QString();
}

namespace {

// Yields the value the items share, or none when one differs or there are no items: widths 50, 50,
// 70 give none at the third.
template <class T, class Read>
std::optional<T> common(const std::vector<const TColumnarEditorModel::Item *> &items, Read read)
{
    std::optional<T> value;
    for (const auto *item : items) {
        const T v = read(*item);
        if (!value)
            value = v;
        else if (!(*value == v))
            return std::nullopt;
    }
    return value;
}

} // namespace

TColumnarEditorModel::Panel TColumnarEditorModel::panel(const QList<int> &selected) const
{
    Panel p;
    const auto items = panelItems(selected);
    if (items.empty())
        return p;
    p.enabled = true;
    p.title = common<QString>(items, [this](const Item &i) {
        return child(i).currentGetStringDefault(columnarKey("TitleLabel"), titleDefault(i));
    });
    p.titleFont = common<FontKeys>(items, [this](const Item &i) { return readFont(child(i), columnarKey("Title"), defaultTitleFont()); });
    p.titleColor = common<TColor>(items, [this](const Item &i) {
        return TColor(child(i).currentGetIntegerDefault(columnarKey("TitleFontColor"), 0));
    });
    p.titleBackground = common<TColor>(items, [this](const Item &i) {
        return TColor(child(i).currentGetIntegerDefault(columnarKey("TitleBackgroundColor"), qint32(kWhite)));
    });
    p.titleAlignment = common<int>(items, [this](const Item &i) {
        return int(child(i).currentGetIntegerDefault(columnarKey("TitleAlignment"), 0));
    });
    p.width = common<int>(items, [this](const Item &i) {
        return int(child(i).currentGetIntegerDefault(columnarKey("ColumnWidth"), kColumnWidth));
    });
    p.columnAlignment = common<int>(items, [this](const Item &i) {
        return int(child(i).currentGetIntegerDefault(columnarKey("ColumnAlignment"), 0));
    });
    p.columnColor = common<TColor>(items, [this](const Item &i) {
        return TColor(child(i).currentGetIntegerDefault(columnarKey("ColumnFontColor"), 0));
    });
    p.columnFont = common<FontKeys>(items, [this](const Item &i) { return readFont(child(i), columnarKey("Column"), defaultColumnFont()); });
    p.sum = common<bool>(items, [this](const Item &i) { return child(i).currentGetBooleanDefault(columnarKey("ColumnSum"), false); });
    // Fonts compare by name, size and style; the colour has its own list.
    if (p.titleFont)
        p.titleFont->color = 0;
    if (p.columnFont)
        p.columnFont->color = 0;
    p.sumEnabled = std::all_of(items.begin(), items.end(), [this](const Item *i) {
        if (i->type != FieldColumn)
            return false;
        const Field *f = fieldByName(i->child);
        return f && isNumericType(f->type);
    });
    if (selected.size() != int(items.size()))
        p.sumEnabled = false; // a line break in the selection
    return p;
}

void TColumnarEditorModel::setTitle(const QList<int> &selected, const QString &title)
{
    // The default is taken per item: writing the label of one column to a whole selection stores
    // nothing for that column but stores the text for those with another label.
    for (const Item *i : panelItems(selected))
        child(*i).currentSetStringDefault(columnarKey("TitleLabel"), title, titleDefault(*i));
}

void TColumnarEditorModel::setTitleFont(const QList<int> &selected, const FontKeys &font)
{
    // The colour inside the font is not written; setTitleColor looks after that key.
    for (const Item *i : panelItems(selected))
        writeFont(child(*i), columnarKey("Title"), font, defaultTitleFont(), false);
}

void TColumnarEditorModel::setTitleColor(const QList<int> &selected, TColor color)
{
    for (const Item *i : panelItems(selected))
        child(*i).currentSetIntegerDefault(columnarKey("TitleFontColor"), qint32(color), 0);
}

void TColumnarEditorModel::setTitleBackground(const QList<int> &selected, TColor color)
{
    for (const Item *i : panelItems(selected))
        child(*i).currentSetIntegerDefault(columnarKey("TitleBackgroundColor"), qint32(color), qint32(kWhite));
}

void TColumnarEditorModel::setTitleAlignment(const QList<int> &selected, int alignment)
{
    for (const Item *i : panelItems(selected))
        child(*i).currentSetIntegerDefault(columnarKey("TitleAlignment"), alignment, 0);
}

void TColumnarEditorModel::setWidth(const QList<int> &selected, int width)
{
    for (const Item *i : panelItems(selected))
        child(*i).currentSetIntegerDefault(columnarKey("ColumnWidth"), width, kColumnWidth);
}

void TColumnarEditorModel::setColumnAlignment(const QList<int> &selected, int alignment)
{
    for (const Item *i : panelItems(selected))
        child(*i).currentSetIntegerDefault(columnarKey("ColumnAlignment"), alignment, 0);
}

void TColumnarEditorModel::setColumnColor(const QList<int> &selected, TColor color)
{
    for (const Item *i : panelItems(selected))
        child(*i).currentSetIntegerDefault(columnarKey("ColumnFontColor"), qint32(color), 0);
}

void TColumnarEditorModel::setColumnFont(const QList<int> &selected, const FontKeys &font)
{
    for (const Item *i : panelItems(selected))
        writeFont(child(*i), columnarKey("Column"), font, defaultColumnFont(), false);
}

void TColumnarEditorModel::setSum(const QList<int> &selected, bool sum)
{
    for (const Item *i : panelItems(selected))
        if (i->type == FieldColumn)
            child(*i).currentSetBooleanDefault(columnarKey("ColumnSum"), sum, false);
}

int TColumnarEditorModel::marginMillimetres(const QString &text)
{
    // Just the first three characters are read, with the comma turned into a point: "2,5 cm"
    // becomes 2.5 and then 25. Text that is no number gives 0.
    QString number = text.left(3);
    number.replace(u',', u'.');
    bool ok = false;
    const double cm = number.trimmed().toDouble(&ok);
    // The tiny addition keeps a product that falls a hair below a whole number from being cut to
    // the next lower millimetre.
    return ok ? int(cm * 10 + 1e-9) : 0;
}

QString TColumnarEditorModel::marginText(int millimetres, QChar decimalSeparator)
{
    return QStringLiteral("%1%2%3 cm").arg(millimetres / 10).arg(decimalSeparator).arg(millimetres % 10);
}
