#pragma once
// What the translation of a form never touches: whole classes, and properties
// of classes (descendants included). Names are compared without regard to case,
// so that the rules hold for properties written "DataField" or "dataField".

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QObject;

class TTranslationRules {
public:
    void ignoreClass(const QString &className);
    void ignoreProperty(const QString &className, const QString &propertyName);
    void ignorePropertyEverywhere(const QString &propertyName);

    // The classes of the object, from its own up to QObject.
    static QStringList classChain(const QObject *object);

    bool isClassIgnored(const QStringList &classChain) const;
    bool isPropertyIgnored(const QStringList &classChain, const QString &propertyName) const;
    bool isClassIgnored(const QObject *object) const { return isClassIgnored(classChain(object)); }
    bool isPropertyIgnored(const QObject *object, const QString &propertyName) const
    {
        return isPropertyIgnored(classChain(object), propertyName);
    }

    // The program's rules, in place from the start.
    static TTranslationRules &global();

private:
    QStringList m_classes;
    std::vector<std::pair<QString, QString>> m_properties;
    QStringList m_everywhere;
};

// The program's rules: the framework's classes and properties that hold names,
// keys and code rather than words, and their Qt counterparts.
void addDefaultTranslationRules(TTranslationRules &rules);
