/*
 * Keeps three lists of exclusions (classes, class and property pairs, properties of any class) and
 * answers whether an object's class or property falls under them. Questions are put with a class
 * chain, the names from an object's own class up to QObject, so a rule for a base class also
 * covers its descendants. The default rules fill the shared instance on its first use.
 */
#include "TTranslationRules.h"

#include <QMetaObject>
#include <QObject>

void TTranslationRules::ignoreClass(const QString &className)
{
    m_classes.append(className);
}

void TTranslationRules::ignoreProperty(const QString &className, const QString &propertyName)
{
    // Duplicates are kept; they change no answer, since the search stops at the first match.
    m_properties.emplace_back(className, propertyName);
}

void TTranslationRules::ignorePropertyEverywhere(const QString &propertyName)
{
    m_everywhere.append(propertyName);
}

QStringList TTranslationRules::classChain(const QObject *object)
{
    QStringList chain;
    // The object must not be null. A class declared without Q_OBJECT has no name of its own here
    // and appears under its nearest base that has one.
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass())
        chain.append(QString::fromLatin1(meta->className()));
    return chain;
}

bool TTranslationRules::isClassIgnored(const QStringList &chain) const
{
    // One match anywhere in the chain is enough: with QTextEdit ignored, a QTextBrowser is ignored
    // too.
    for (const QString &name : chain)
        if (m_classes.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

bool TTranslationRules::isPropertyIgnored(const QStringList &chain, const QString &propertyName) const
{
    if (m_everywhere.contains(propertyName, Qt::CaseInsensitive))
        return true;
    // Both halves must match: the pair QLineEdit and text excludes the text of a line edit and its
    // descendants, but not the text of a QLabel.
    for (const auto &[className, property] : m_properties)
        if (property.compare(propertyName, Qt::CaseInsensitive) == 0 && chain.contains(className, Qt::CaseInsensitive))
            return true;
    return false;
}

TTranslationRules &TTranslationRules::global()
{
    // Filled once, on the first call, so it is ready even for callers that run during program
    // start. The caller gets the instance itself, and rules added through it hold for later
    // translations.
    static TTranslationRules rules = [] {
        TTranslationRules r;
        addDefaultTranslationRules(r);
        return r;
    }();
    return rules;
}

void addDefaultTranslationRules(TTranslationRules &rules)
{
    // A component's name is never a word of the interface.
    rules.ignorePropertyEverywhere(QStringLiteral("objectName"));
    // Qt properties that hold code rather than words.
    for (const char *p : {"styleSheet", "windowFilePath", "inputMask", "displayFormat"})
        rules.ignorePropertyEverywhere(QString::fromLatin1(p));

    // These rules take effect only for objects whose chain contains the named class; for others
    // they match nothing. Their order is free.
    rules.ignoreProperty(QStringLiteral("TAction"), QStringLiteral("Category"));
    rules.ignoreProperty(QStringLiteral("TControl"), QStringLiteral("HelpKeyword"));
    rules.ignoreProperty(QStringLiteral("TControl"), QStringLiteral("ImeName"));
    rules.ignoreProperty(QStringLiteral("TNotebook"), QStringLiteral("Pages"));
    rules.ignoreProperty(QStringLiteral("TComboBox"), QStringLiteral("Items"));
    rules.ignoreProperty(QStringLiteral("TEdit"), QStringLiteral("Text"));
    for (const char *p : {"DefaultExpression", "FieldName", "KeyFields", "DisplayName", "LookupKeyFields",
                          "LookupResultField", "Origin"})
        rules.ignoreProperty(QStringLiteral("TField"), QString::fromLatin1(p));
    rules.ignoreProperty(QStringLiteral("TFieldDef"), QStringLiteral("Name"));
    for (const char *c : {"TDBComboBox", "TDBEdit", "TDBImage", "TDBListBox", "TDBMemo", "TDBRadioGroup",
                          "TDBRichEdit", "TDBText"})
        rules.ignoreProperty(QString::fromLatin1(c), QStringLiteral("DataField"));
    for (const char *p : {"DataField", "ValueChecked", "ValueUnchecked"})
        rules.ignoreProperty(QStringLiteral("TDBCheckBox"), QString::fromLatin1(p));
    for (const char *p : {"DataField", "KeyField", "ListField"})
        rules.ignoreProperty(QStringLiteral("TDBLookupControl"), QString::fromLatin1(p));
    rules.ignoreProperty(QStringLiteral("TColumn"), QStringLiteral("FieldName"));
    for (const char *c : {"TFont", "TRichEdit", "TParam", "TADOConnection", "TADOQuery", "TADOTable", "TADODataSet"})
        rules.ignoreClass(QString::fromLatin1(c));

    // The same rules for the Qt controls that stand for those classes: the
    // items and the typed text of combo boxes, the text of line edits, and
    // rich text editors as a whole.
    rules.ignoreProperty(QStringLiteral("QComboBox"), QStringLiteral("Items"));
    // Unlike Items, which only names the item handler in TranslateComponent.cpp, this is a real Qt
    // property and has to be excluded separately.
    rules.ignoreProperty(QStringLiteral("QComboBox"), QStringLiteral("currentText"));
    rules.ignoreProperty(QStringLiteral("QLineEdit"), QStringLiteral("text"));
    // A class rule goes further than a property rule: TranslateComponent then skips the object's
    // children as well.
    rules.ignoreClass(QStringLiteral("QTextEdit"));
    // The inner text machinery of text editors: their text is the editor's.
    rules.ignoreClass(QStringLiteral("QWidgetTextControl"));
    rules.ignoreClass(QStringLiteral("QTextDocument"));
}
