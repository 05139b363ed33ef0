/*
 * Fills the tables of a prepared report and reads its texts back. Items refer to fonts, styles and
 * texts by index or offset, so entries are appended here and not moved or removed.
 */
#include "TPreparedReport.h"

#include "ReportUnits.h"

QSizeF TPreparedPage::sizeUnits() const
{
    return {ReportUnits::fromMm(widthMm), ReportUnits::fromMm(heightMm)};
}

TPreparedItem &TPreparedPage::add(const TPreparedItem &item, QStringView text)
{
    items.push_back(item);
    TPreparedItem &added = items.back();
    // The start is taken before the text is appended. The returned reference holds until a later
    // add() makes the vector grow.
    added.textStart = quint32(texts.size());
    added.textLength = quint32(text.size());
    texts.append(text);
    return added;
}

void TPreparedPage::squeeze()
{
    items.shrink_to_fit();
    texts.squeeze();
}

int TPreparedReport::fontIndex(const TReportFont &font)
{
    // Searched from the back, where the font added last stands.
    for (int i = int(fonts.size()) - 1; i >= 0; --i)
        if (fonts[size_t(i)] == font)
            return i;
    fonts.push_back(font);
    return int(fonts.size()) - 1;
}

namespace {

size_t hashOf(const TPreparedStyle &s)
{
    // Gaps and thickness are left out, so equal hashes do not prove equal styles; styleIndex()
    // compares in full.
    return qHashMulti(0, s.name, s.font, int(s.hAlign), int(s.vAlign), s.wordWrap, s.underlines, s.fill.rgba(),
                      s.frame.lines, s.color.rgba(), s.symbology);
}

} // namespace

int TPreparedReport::styleIndex(const TPreparedStyle &style)
{
    const size_t hash = hashOf(style);
    // Entries of one hash stand together in a QMultiHash, so the loop ends at the first other key.
    for (auto it = m_styleIndex.constFind(hash); it != m_styleIndex.cend() && it.key() == hash; ++it)
        if (styles[size_t(it.value())] == style)
            return it.value();
    styles.push_back(style);
    const int index = int(styles.size()) - 1;
    m_styleIndex.insert(hash, index);
    return index;
}

std::vector<const TPreparedItem *> TPreparedReport::textItems(int page) const
{
    std::vector<const TPreparedItem *> items;
    for (const TPreparedItem &item : pages.at(size_t(page)).items)
        if (item.kind == TPreparedItem::Text)
            items.push_back(&item);
    return items;
}

QString TPreparedReport::plainText() const
{
    QStringList lines;
    for (const TPreparedPage &page : pages)
        for (const TPreparedItem &item : page.items)
            if (item.kind == TPreparedItem::Text)
                lines << page.text(item);
    return lines.join(QLatin1Char('\n'));
}
