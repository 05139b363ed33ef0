#include "TPreparedReport.h"

#include "ReportUnits.h"

QSizeF TPreparedPage::sizeUnits() const
{
    return {ReportUnits::fromMm(widthMm), ReportUnits::fromMm(heightMm)};
}

int TPreparedReport::fontIndex(const TReportFont &font)
{
    for (int i = int(fonts.size()) - 1; i >= 0; --i)
        if (fonts[size_t(i)] == font)
            return i;
    fonts.push_back(font);
    return int(fonts.size()) - 1;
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
    for (int p = 0; p < pageCount(); ++p)
        for (const TPreparedItem *item : textItems(p))
            lines << item->text;
    return lines.join(QLatin1Char('\n'));
}
