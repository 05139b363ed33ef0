#pragma once
// Translates a form: every text property of the form and of all objects under
// it, through the catalogue, except what the rules exclude (an excluded class
// with everything inside it). Item texts that are
// not properties (tabs, list items, tree nodes) are translated by handlers
// registered per class.

#include "TTranslationRules.h"

#include <QString>
#include <functional>

class QObject;

using TTranslateFunction = std::function<QString(const QString &)>;
using TClassTranslationHandler = std::function<void(QObject *, const TTranslateFunction &)>;

// The handler translates the items of objects of the class and its descendants.
// The pseudo-property names the items for the rules ("Items" of combo boxes is
// excluded that way).
void registerClassTranslationHandler(const QString &className, const QString &itemsProperty,
                                     TClassTranslationHandler handler);

void TranslateComponent(QObject *root, const TTranslateFunction &translate,
                        const TTranslationRules &rules = TTranslationRules::global());
// Through the catalogue of the current language.
void TranslateComponent(QObject *root);

// Teaches the translation the node texts of tree views: the column captions,
// then every node, from the first through all following ones in tree order,
// every column.
class TCustomTranslationHandler {
public:
    TCustomTranslationHandler();
    static void translateTreeView(QObject *treeView, const TTranslateFunction &translate);
};
