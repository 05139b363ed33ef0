/*
 * Converts script variables between typed container elements and the text or Boolean choice a
 * dialog holds, and checks input before it is stored. Definitions and user values are separate
 * containers joined by the variable's identifier, and the element type of DefaultValue decides how
 * both are parsed, compared and shown. The reading functions answer with empty or initial input
 * when an element is absent. The two store functions turn conversion failures into
 * EUserVariableInputError, and both finish converting before they replace old data, so refused
 * input changes nothing.
 */
#include "ScriptUserVariables.h"

#include "ContainerValueText.h"

namespace {

using Ptr = TGConfigurationContainer::Ptr;

const QString kDefinitionValueError = QStringLiteral("Hondota není očekávaného typu!");
const QString kValueError = QStringLiteral("Chybně zadaná hodnota!");
const QString kOutOfRange = QStringLiteral("Zadaná hodnota je mimo povolený rozsah!");

// A number of the variable's type from text (Integer or Float).
Ptr numberElement(TGElementType type, const QString &text)
{
    // Every type other than Integer is parsed as Float here, so a caller must let only these two
    // types through.
    if (type == etInteger)
        return TGConfigurationContainer::CreateInteger(parseInteger(text));
    return TGConfigurationContainer::CreateFloat(parseFloat(text));
}

const TGConfigurationContainer *definitionOf(const TGConfigurationContainer &definitions, const QString &identifier)
{
    // A missing identifier and an element that is not a container both give null, so callers need
    // a single test.
    const TGConfigurationContainer *d = definitions.currentFindElement(identifier);
    return d && d->isContainer() ? d : nullptr;
}

} // namespace

bool isUserVariableType(TGElementType type)
{
    // This is a range test over the enumeration, so it holds only while the allowed types stand
    // together there. A type inserted between etBoolean and etDateTime would be accepted as well.
    return type >= etBoolean && type <= etDateTime;
}

Ptr copyValueElement(const TGConfigurationContainer &e)
{
    // The value is read and created anew, so the caller owns the result and the source container
    // keeps its own element. Binary objects are copied too, although no variable can have that
    // type; a container ends in the default branch and raises.
    switch (e.type()) {
    case etBoolean: return TGConfigurationContainer::CreateBoolean(e.readAsBoolean());
    case etInteger: return TGConfigurationContainer::CreateInteger(e.readAsInteger());
    case etFloat: return TGConfigurationContainer::CreateFloat(e.readAsFloat());
    case etString: return TGConfigurationContainer::CreateString(e.readAsString());
    case etDateTime: return TGConfigurationContainer::CreateDateTime(e.readAsDateTime());
    case etBinaryObject: {
        const QByteArray bytes = e.binaryValue();
        return TGConfigurationContainer::CreateBinaryObject(bytes.constData(), qint32(bytes.size()));
    }
    default: throw TGContainerException(QStringLiteral("Kontejner nelze kopírovat jako hodnotu!"));
    }
}

QString elementTypeName(int typeCode)
{
    static const char *const names[] = {"Container", "Boolean", "Integer", "Float", "String", "DateTime",
                                        "BinaryObject"};
    // Code 0 gives "Container" and 6 gives "BinaryObject"; -1 or 7 must stop here, before the
    // table is indexed. A further name in the table needs a higher limit too.
    if (typeCode < 0 || typeCode > 6)
        return QStringLiteral("<Unknown>");
    return QString::fromLatin1(names[typeCode]);
}

QString elementText(const TGConfigurationContainer *element)
{
    // A container or binary object yields the same empty text as a missing element, so callers
    // cannot tell these cases apart by the result.
    if (!element || element->isContainer() || element->isBinaryObject())
        return QString();
    return element->readAsString();
}

QString rangeText(const TGConfigurationContainer &definition)
{
    const TGConfigurationContainer *min = definition.currentFindElement(kMinValue);
    const TGConfigurationContainer *max = definition.currentFindElement(kMaxValue);
    // Without this exit a definition with no bounds would show as a lone separator.
    if (!min && !max)
        return QString();
    return elementText(min) + QStringLiteral(" - ") + elementText(max);
}

TVariableDefinitionInput loadVariableDefinition(const TGConfigurationContainer &definitions, const QString &identifier)
{
    TVariableDefinitionInput in;
    in.identifier = identifier;
    const TGConfigurationContainer *d = definitionOf(definitions, identifier);
    if (!d)
        return in;
    in.description = d->currentGetStringDefault(kDescription, QString());
    in.remark = d->currentGetStringDefault(kRemark, QString());
    // With no usable DefaultValue the input keeps the initial values of the structure: Boolean and
    // false. Otherwise only one of defaultTrue and defaultText is filled, by type, and the other
    // stays initial.
    if (const TGConfigurationContainer *v = d->currentFindElement(kDefaultValue); v && isUserVariableType(v->type())) {
        in.type = v->type();
        if (v->isBoolean())
            in.defaultTrue = v->readAsBoolean();
        else
            in.defaultText = v->readAsString();
    }
    in.minText = elementText(d->currentFindElement(kMinValue));
    in.maxText = elementText(d->currentFindElement(kMaxValue));
    return in;
}

QString storeVariableDefinition(TGConfigurationContainer &definitions, const TVariableDefinitionInput &in,
                                const QString &editedIdentifier)
{
    const QString identifier = in.identifier.trimmed();
    if (identifier.isEmpty())
        throw EUserVariableInputError(QStringLiteral("Identifikátor proměnné musí být zadán!"),
                                      EUserVariableInputError::Identifier);
    if (in.description.trimmed().isEmpty())
        throw EUserVariableInputError(QStringLiteral("Popis musí být zadán!"), EUserVariableInputError::Description);
    const bool isNew = editedIdentifier.isEmpty();
    // An edited definition must not collide with itself: saving "A" as "A" passes, while renaming
    // "A" to an existing "B" is refused. The identifier was trimmed above, so " A " counts as "A".
    if ((isNew || identifier != editedIdentifier) && definitions.currentFindElement(identifier))
        throw EUserVariableInputError(QStringLiteral("Uživatelská proměnná s daným identifikátorem již existuje!"),
                                      EUserVariableInputError::Identifier);

    // The values are converted before anything changes, so that a refused
    // input leaves the definition as it was.
    Ptr value, min, max;
    try {
        switch (in.type) {
        case etBoolean: value = TGConfigurationContainer::CreateBoolean(in.defaultTrue); break;
        case etInteger:
        case etFloat:
            value = numberElement(in.type, in.defaultText);
            // A blank bound leaves its pointer null, so no element is written and the range stays
            // open on that side. A blank default has no such exception and goes to the parser.
            if (!in.minText.trimmed().isEmpty())
                min = numberElement(in.type, in.minText);
            if (!in.maxText.trimmed().isEmpty())
                max = numberElement(in.type, in.maxText);
            break;
        case etString: value = TGConfigurationContainer::CreateString(in.defaultText); break;
        case etDateTime: value = TGConfigurationContainer::CreateDateTime(parseDateTime(in.defaultText.trimmed())); break;
        default: throw TGException(QStringLiteral("Nastaven chybný typ uživatelské proměnné!"));
        }
    } catch (const TGException &e) {
        throw EUserVariableInputError(kDefinitionValueError + u'\r' + e.message(), EUserVariableInputError::Value);
    }

    // An edited definition that is no longer there is created afresh under the new identifier
    // instead of failing.
    TGConfigurationContainer *target = isNew ? nullptr : definitions.currentFindElement(editedIdentifier);
    if (!target || !target->isContainer()) {
        definitions.currentAddItem(identifier, TGConfigurationContainer::Create());
        target = definitions.currentFindElement(identifier);
    } else if (identifier != editedIdentifier) {
        definitions.currentRenameItem(editedIdentifier, identifier);
    }
    // All five elements are removed first, so nothing the new input lacks survives. An Integer
    // variable with MinValue 1 that becomes a String, for example, ends up with no MinValue.
    for (const QString &name : {kDescription, kDefaultValue, kMinValue, kMaxValue, kRemark})
        target->currentDeleteItem(name);
    target->currentSetString(kDescription, in.description, true);
    // The value cannot be null here, because each case of the switch above either sets it or
    // raises.
    target->currentAddItem(kDefaultValue, std::move(value));
    if (min)
        target->currentAddItem(kMinValue, std::move(min));
    if (max)
        target->currentAddItem(kMaxValue, std::move(max));
    if (!in.remark.isEmpty())
        target->currentSetString(kRemark, in.remark, true);
    return identifier;
}

void storeUserValue(TGConfigurationContainer &values, const TGConfigurationContainer &definition,
                    const QString &identifier, const QString &text, bool choiceTrue)
{
    try {
        const TGConfigurationContainer *fallback = definition.currentFindElement(kDefaultValue);
        // Raised inside the try, so this failure also reaches the caller as
        // EUserVariableInputError under the common first line.
        if (!fallback || !isUserVariableType(fallback->type()))
            throw TGException(QStringLiteral("Nastaven chybný typ uživatelské proměnné!"));
        const TGElementType type = fallback->type();
        Ptr value;
        if (type == etBoolean) {
            value = TGConfigurationContainer::CreateBoolean(choiceTrue);
        } else if (type == etString ? text.isEmpty() : text.trimmed().isEmpty()) {
            // For a String only a truly empty text comes here, so a single space is kept as a
            // value; for numbers and dates any blank text does. With the entry gone, the default
            // applies again when the script runs.
            values.currentDeleteItem(identifier);
            return;
        } else if (type == etInteger || type == etFloat) {
            value = numberElement(type, text);
            const TGConfigurationContainer *min = definition.currentFindElement(kMinValue);
            const TGConfigurationContainer *max = definition.currentFindElement(kMaxValue);
            // The bounds themselves are allowed and a missing bound does not restrict: with 1 and
            // 10 as bounds, 10 is stored and 11 refused. Integers are compared as integers,
            // without a detour through floating point.
            const bool below = min && (type == etInteger ? value->readAsInteger() < min->readAsInteger()
                                                         : value->readAsFloat() < min->readAsFloat());
            const bool above = max && (type == etInteger ? value->readAsInteger() > max->readAsInteger()
                                                         : value->readAsFloat() > max->readAsFloat());
            if (below || above)
                throw TGException(kOutOfRange);
        } else if (type == etString) {
            value = TGConfigurationContainer::CreateString(text);
        } else {
            value = TGConfigurationContainer::CreateDateTime(parseDateTime(text));
        }
        // The former value goes only now, when the new one has been parsed and checked. It is
        // deleted rather than overwritten because it may be of another type.
        values.currentDeleteItem(identifier);
        values.currentAddItem(identifier, std::move(value));
    } catch (const TGException &e) {
        throw EUserVariableInputError(kValueError + u'\r' + e.message(), EUserVariableInputError::Value);
    }
}

bool userValueChoice(const TGConfigurationContainer *values, const TGConfigurationContainer &definition,
                     const QString &identifier)
{
    // A user value that is not Boolean, such as one stored before the variable changed its type,
    // is passed over and the default decides.
    if (const TGConfigurationContainer *v = values ? values->currentFindElement(identifier) : nullptr;
        v && v->isBoolean())
        return v->readAsBoolean();
    const TGConfigurationContainer *fallback = definition.currentFindElement(kDefaultValue);
    return fallback && fallback->isBoolean() && fallback->readAsBoolean();
}

QString userValueText(const TGConfigurationContainer *values, const QString &identifier)
{
    // Unlike userValueChoice, this does not fall back to the default: a missing container or entry
    // gives an empty text.
    return elementText(values ? values->currentFindElement(identifier) : nullptr);
}
