/*
 * Walks an object tree from the root down and replaces texts by their translations. For each
 * object it first rewrites the string properties the rules allow, then runs the registered
 * handlers for texts that are not properties, such as tabs or tree nodes, and then descends into
 * the children. Handlers live in one shared list that other code can extend. The source texts are
 * not kept, so a second run looks up what the first one wrote.
 */
#include "TranslateComponent.h"
#include "GTranslate.h"

#include <QComboBox>
#include <QListWidget>
#include <QMetaProperty>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

namespace {
struct ClassHandler {
    // Compared with the class chain in exact case, unlike the names in the rules.
    QString className;
    // Used only to ask the rules whether the items are excluded; no property of this name need
    // exist.
    QString itemsProperty;
    TClassTranslationHandler handler;
};

std::vector<ClassHandler> &classHandlers();

QString translated(const QString &text, const TTranslateFunction &translate)
{
    // An empty text is not handed to the translation function, so it stays empty whatever the
    // function does with one.
    return text.isEmpty() ? text : translate(text);
}

void translateListWidget(QObject *object, const TTranslateFunction &translate)
{
    // The cast is unchecked. It holds because translateObject calls a handler only for objects
    // whose class chain contains the class it was registered for.
    auto *list = static_cast<QListWidget *>(object);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setText(translated(list->item(i)->text(), translate));
}

void translateComboBox(QObject *object, const TTranslateFunction &translate)
{
    // Under the default rules this does not run, as Items of QComboBox is excluded; it serves
    // callers that pass rules without that exclusion.
    auto *combo = static_cast<QComboBox *>(object);
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, translated(combo->itemText(i), translate));
}

void translateTabs(QObject *object, const TTranslateFunction &translate)
{
    auto *tabs = static_cast<QTabWidget *>(object);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setTabText(i, translated(tabs->tabText(i), translate));
        tabs->setTabToolTip(i, translated(tabs->tabToolTip(i), translate));
    }
}

void translateToolBox(QObject *object, const TTranslateFunction &translate)
{
    auto *box = static_cast<QToolBox *>(object);
    for (int i = 0; i < box->count(); ++i)
        box->setItemText(i, translated(box->itemText(i), translate));
}

// Column and row captions of a table; its cells are data and stay.
void translateTableHeaders(QObject *object, const TTranslateFunction &translate)
{
    auto *table = static_cast<QTableWidget *>(object);
    for (int column = 0; column < table->columnCount(); ++column)
        if (QTableWidgetItem *header = table->horizontalHeaderItem(column))
            header->setText(translated(header->text(), translate));
    // A header without an item of its own shows just its number, so there is nothing to translate.
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem *header = table->verticalHeaderItem(row))
            header->setText(translated(header->text(), translate));
}

std::vector<ClassHandler> &classHandlers()
{
    // Created on the first call rather than as a global, so that handlers can be registered during
    // program start, as customTranslationHandler does, whatever the order in which globals are
    // built.
    static std::vector<ClassHandler> handlers = {
        {QStringLiteral("QTableWidget"), QStringLiteral("Columns"), translateTableHeaders},
        {QStringLiteral("QListWidget"), QStringLiteral("Items"), translateListWidget},
        {QStringLiteral("QComboBox"), QStringLiteral("Items"), translateComboBox},
        {QStringLiteral("QTabWidget"), QStringLiteral("Tabs"), translateTabs},
        {QStringLiteral("QToolBox"), QStringLiteral("Items"), translateToolBox},
    };
    return handlers;
}

void translateObject(QObject *object, const TTranslateFunction &translate, const TTranslationRules &rules)
{
    // Built once for the object and used for all its properties and handlers, as each rule
    // question needs it.
    const QStringList chain = TTranslationRules::classChain(object);
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A property must be both readable and writable for the text to make the round trip; those
        // marked as not stored are left out too.
        if (!property.isReadable() || !property.isWritable() || !property.isStored())
            continue;
        const int type = property.metaType().id();
        if (type != QMetaType::QString && type != QMetaType::QStringList)
            continue;
        if (rules.isPropertyIgnored(chain, QString::fromLatin1(property.name())))
            continue;
        if (type == QMetaType::QString) {
            const QString value = property.read(object).toString();
            const QString result = translated(value, translate);
            // Writing only a changed text spares the object a needless setter call, with the
            // repainting or signals that may follow.
            if (result != value)
                property.write(object, result);
        } else {
            const QStringList values = property.read(object).toStringList();
            QStringList results;
            // Translated entry by entry, empty ones included, so the list keeps its length and
            // order.
            for (const QString &value : values)
                results.append(translated(value, translate));
            if (results != values)
                property.write(object, results);
        }
    }
    // Every matching handler runs, not just the first, so an object can be served by one for its
    // own class and one for a base class. A handler must not register another from here: growing
    // the list would invalidate this loop.
    for (const ClassHandler &h : classHandlers())
        if (chain.contains(h.className) && !rules.isPropertyIgnored(chain, h.itemsProperty))
            h.handler(object, translate);
}

// The tree-view handler is in place as long as the program runs.
const TCustomTranslationHandler customTranslationHandler;
} // namespace

void registerClassTranslationHandler(const QString &className, const QString &itemsProperty,
                                     TClassTranslationHandler handler)
{
    // Appended without a look for an earlier entry: a second handler for the same class runs after
    // the first and sees its results.
    classHandlers().push_back({className, itemsProperty, std::move(handler)});
}

void TranslateComponent(QObject *root, const TTranslateFunction &translate, const TTranslationRules &rules)
{
    if (!root)
        return;
    // An ignored class is left out with everything inside it.
    if (rules.isClassIgnored(TTranslationRules::classChain(root)))
        return;
    translateObject(root, translate, rules);
    // Setting a text may replace inner objects of a control: visit only those still alive.
    QList<QPointer<QObject>> children;
    // The list is copied first, because translating one child may add or remove others while the
    // loop runs.
    for (QObject *child : root->children())
        children.append(child);
    for (const QPointer<QObject> &child : children)
        if (child)
            TranslateComponent(child, translate, rules);
}

void TranslateComponent(QObject *root)
{
    // Without a catalogue every text stays as it is: no need to walk the form.
    if (!catalogueInUse())
        return;
    // The rules are left to the default argument, the program's global ones.
    TranslateComponent(root, [](const QString &text) { return gtr(text); });
}

TCustomTranslationHandler::TCustomTranslationHandler()
{
    // Each instance built adds another entry, and with two of them every node would be translated
    // twice. The one constant above is enough.
    registerClassTranslationHandler(QStringLiteral("QTreeWidget"), QStringLiteral("Items"),
                                    &TCustomTranslationHandler::translateTreeView);
}

void TCustomTranslationHandler::translateTreeView(QObject *treeView, const TTranslateFunction &translate)
{
    auto *tree = static_cast<QTreeWidget *>(treeView);
    // The header is an item of its own that the iterator below does not visit.
    if (QTreeWidgetItem *header = tree->headerItem())
        for (int column = 0; column < header->columnCount(); ++column)
            header->setText(column, translated(header->text(column), translate));
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        for (int column = 0; column < (*it)->columnCount(); ++column)
            (*it)->setText(column, translated((*it)->text(column), translate));
}
