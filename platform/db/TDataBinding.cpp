/*
 * Keeps a control's data set and field name in a child QObject, found again by object name and
 * type, so a plain QObject can be bound, asked and cleared with no registry beside it.
 */
#include "TDataBinding.h"

#include "TDataSet.h"

#include <QObject>

namespace {

const QString kTagName = QStringLiteral("__dataBinding__");

// A child object of the control that carries the binding and goes with it.
class TDataBindingTag : public QObject {
public:
    explicit TDataBindingTag(QObject *control) : QObject(control) { setObjectName(kTagName); }
    TDataBindingInfo info;
};

TDataBindingTag *tagOf(const QObject *control)
{
    for (QObject *child : control->children())
        if (child->objectName() == kTagName)
            if (auto *tag = dynamic_cast<TDataBindingTag *>(child))
                return tag;
    return nullptr;
}

} // namespace

void setDataBinding(QObject *control, TDataSet *dataSet, const QString &fieldName)
{
    TDataBindingTag *tag = tagOf(control);
    if (!tag)
        tag = new TDataBindingTag(control);
    tag->info = {dataSet, fieldName};
}

void clearDataBinding(QObject *control)
{
    // Deleting a null pointer does nothing, so an unbound control may be cleared; deleting the
    // child also takes it off the control's list.
    delete tagOf(control);
}

bool dataBindingOf(const QObject *control, TDataBindingInfo &binding)
{
    const TDataBindingTag *tag = control ? tagOf(control) : nullptr;
    if (!tag)
        return false;
    binding = tag->info;
    return true;
}
