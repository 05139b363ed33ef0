#include "ScriptEventSources.h"

#include <QHash>

namespace {

// By the source's name in upper case: categories compare without regard to case.
QHash<QString, QString> &captions()
{
    static QHash<QString, QString> known;
    return known;
}

} // namespace

void setEventSourceCaption(const QString &source, const QString &caption)
{
    if (!source.trimmed().isEmpty() && !caption.trimmed().isEmpty())
        captions().insert(source.trimmed().toUpper(), caption.trimmed());
}

QString eventSourceLabel(const QString &category)
{
    const QString caption = captions().value(category.trimmed().toUpper());
    return caption.isEmpty() || caption == category.trimmed() ? category
                                                              : QStringLiteral("%1 (%2)").arg(caption, category.trimmed());
}
