#pragma once
// User variables of a script: the definitions inside the script container
// (VariableDefinitions, one child container per variable named by its
// identifier) and the user values beside it (one typed element per variable
// whose user set a value). What the definition and value dialogs do with their
// input lives here, apart from the windows.
//
// A definition holds Description (String), DefaultValue (its element type,
// Boolean, Integer, Float, String or DateTime, is the variable's type),
// MinValue and MaxValue (optional, Integer and Float only) and Remark (String,
// only when not empty). Numbers and dates are read and shown in the user's
// regional settings.

#include "TGConfigurationContainer.h"

#include <QString>

inline const QString kVariableDefinitions = QStringLiteral("VariableDefinitions");
inline const QString kDescription = QStringLiteral("Description");
inline const QString kDefaultValue = QStringLiteral("DefaultValue");
inline const QString kMinValue = QStringLiteral("MinValue");
inline const QString kMaxValue = QStringLiteral("MaxValue");
inline const QString kRemark = QStringLiteral("Remark");

// Boolean, Integer, Float, String or DateTime: the types a variable can have.
bool isUserVariableType(TGElementType type);
// A new element of the same type and value (a value element, not a container).
TGConfigurationContainer::Ptr copyValueElement(const TGConfigurationContainer &element);

// "Container", "Boolean", "Integer", "Float", "String", "DateTime",
// "BinaryObject", or "<Unknown>" for another code.
QString elementTypeName(int typeCode);
// The element's value as text (the container's conversion); empty for none.
QString elementText(const TGConfigurationContainer *element);
// "min - max", "min - ", " - max" or empty, by the bounds the definition has.
QString rangeText(const TGConfigurationContainer &definition);

// A failure of the dialogs' input, with the field to focus.
class EUserVariableInputError : public TGException {
public:
    enum Field { None, Identifier, Description, Value };
    EUserVariableInputError(const QString &message, Field field) : TGException(message), m_field(field) {}
    Field field() const { return m_field; }

private:
    Field m_field;
};

// What the definition dialog holds.
struct TVariableDefinitionInput {
    TGElementType type = etBoolean;
    QString identifier;
    QString description;
    QString defaultText;    // the text box (not Boolean)
    bool defaultTrue = false; // the Boolean choice
    QString minText;
    QString maxText;
    QString remark;
};

// The fields of an existing definition (type from DefaultValue; Boolean when it has none).
TVariableDefinitionInput loadVariableDefinition(const TGConfigurationContainer &definitions, const QString &identifier);

// Stores a definition from the dialog's input: a new one (editedIdentifier
// empty) or the one named editedIdentifier, renamed when the identifier was
// changed. Raises EUserVariableInputError with the dialog's messages; on a
// failed conversion a new definition is removed again. Answers the stored
// identifier.
QString storeVariableDefinition(TGConfigurationContainer &definitions, const TVariableDefinitionInput &input,
                                const QString &editedIdentifier);

// Stores the user's value of a variable from the value dialog: for a Boolean
// the choice (also when it equals the default); for another type the text,
// an empty text removing the value. Integer and Float values are checked
// against the bounds. Raises EUserVariableInputError "Chybně zadaná hodnota!\r<cause>".
void storeUserValue(TGConfigurationContainer &values, const TGConfigurationContainer &definition,
                    const QString &identifier, const QString &text, bool choiceTrue);
// What the value dialog shows first: for a Boolean whether the user value, or
// else the default, is true; for another type the user value as text or empty.
bool userValueChoice(const TGConfigurationContainer *values, const TGConfigurationContainer &definition,
                     const QString &identifier);
QString userValueText(const TGConfigurationContainer *values, const QString &identifier);
