/*
 * Reads and edits user-defined lists held as nested configuration containers: a list keeps its
 * settings under fixed names and its parameters in a child container, whose order is the order of
 * the parameters. Setting a statement also scans it for ":NAME" and adds the parameters not yet
 * there. Edits change the container in memory, and StoreDefinitions has to be called to write the
 * whole set back. Running a list is a separate path: bindUserListStatement takes a container of
 * entered values and matches it to the data set's own parameters by name.
 */
#include "TUserBrowserDefinition.h"

#include "GTranslate.h"
#include "PublicVariables.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"

#include <QSet>

namespace {

const QString kVariable = QStringLiteral("UserDefinedBrowsers");
const QString kSQL = QStringLiteral("SQL");
const QString kCaption = QStringLiteral("Caption");
const QString kReadOnly = QStringLiteral("ReadOnly");
const QString kParams = QStringLiteral("Params");
const QString kColumnType = QStringLiteral("Type");
const QString kLookupSQL = QStringLiteral("LookupSQL");
const QString kWidth = QStringLiteral("Width");

// Gives the list's parameter container and creates it on first use. So even a reader such as
// GetParamCount may add an empty "Params" child, which is why the parameter methods take a list
// that is not const.
TGConfigurationContainer *params(TGConfigurationContainer *list)
{
    if (!list)
        return nullptr;
    if (TGConfigurationContainer *p = list->currentFindElement(kParams))
        return p;
    auto p = TGConfigurationContainer::Create();
    // Parameters are addressed and moved by position, so the container must keep the order they
    // were added in.
    p->setIsUnSortedContainer(true);
    // The move leaves p empty, so the pointer is fetched from the list, which now owns the
    // container.
    return list->currentGetElement(list->currentAddItem(kParams, std::move(p)));
}

// The range check of the parameter methods: with 3 parameters, -1 and 3 both give none, and
// callers test just for that.
TGConfigurationContainer *param(TGConfigurationContainer *list, int index)
{
    TGConfigurationContainer *p = params(list);
    return p && index >= 0 && index < p->currentGetCountOfElements() ? p->currentGetElement(index) : nullptr;
}

// Both positions must exist already. ParamUp and ParamDown rely on this at the ends: with 3
// parameters, ParamDown on index 2 asks for position 3 and gets false, with nothing moved.
bool moveChild(TGConfigurationContainer *c, int from, int to)
{
    if (!c || from < 0 || to < 0 || from >= c->currentGetCountOfElements() || to >= c->currentGetCountOfElements())
        return false;
    c->currentMove(from, to);
    return true;
}

// ASCII letters, digits and the underscore. A letter with a diacritic ends the name, so ":Příjem"
// yields the parameter "P".
bool isNameChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

} // namespace

// A list that cannot be read is no error here: a TGException ends in an empty container. Other
// exceptions pass to the caller.
std::unique_ptr<TGConfigurationContainer> TUserBrowserDefinition::LoadDefinitions(TConnection *connection,
                                                                                  const QString &applicationID)
{
    auto definitions = TGConfigurationContainer::Create();
    definitions->setIsUnSortedContainer(true);
    if (connection && connection->connected()) {
        try {
            TryLoadPublicBlobContainer(connection, applicationID, kVariable, *definitions);
        } catch (const TGException &) {
            // A fresh container, so that nothing a failed read may have put into the first one
            // reaches the caller.
            definitions = TGConfigurationContainer::Create();
            definitions->setIsUnSortedContainer(true);
        }
    }
    return definitions;
}

// Replaces the variable with the whole container. Unlike loading, it catches nothing, so the
// caller hears of a failed write.
void TUserBrowserDefinition::StoreDefinitions(TConnection *connection, const QString &applicationID,
                                              const TGConfigurationContainer &definitions)
{
    StorePublicBlobContainer(connection, applicationID, kVariable, definitions,
                             QStringLiteral("Browsers defined by user"));
}

QString TUserBrowserDefinition::GetSQL(const TGConfigurationContainer *list)
{
    return list ? list->currentGetStringDefault(kSQL, {}) : QString();
}

// Parameters are added and never removed here: changing the text from ":Od" to ":Do" leaves both,
// and Od keeps its settings until DeleteParam is called.
void TUserBrowserDefinition::SetSQL(TGConfigurationContainer *list, const QString &sql,
                                    const QStringList &applicationParameters)
{
    if (!list)
        return;
    list->currentSetStringDefault(kSQL, sql, {});
    AddParameteresFromSQL(list, sql, applicationParameters);
}

QString TUserBrowserDefinition::GetCaption(const TGConfigurationContainer *list)
{
    return list ? list->currentGetStringDefault(kCaption, {}) : QString();
}

void TUserBrowserDefinition::SetCaption(TGConfigurationContainer *list, const QString &caption)
{
    if (list)
        list->currentSetStringDefault(kCaption, caption, {});
}

// A list that does not have the setting counts as read-only. SetReadOnly passes the same default,
// and the two must stay alike.
bool TUserBrowserDefinition::GetReadOnly(const TGConfigurationContainer *list)
{
    return list ? list->currentGetBooleanDefault(kReadOnly, true) : true;
}

void TUserBrowserDefinition::SetReadOnly(TGConfigurationContainer *list, bool readOnly)
{
    if (list)
        list->currentSetBooleanDefault(kReadOnly, readOnly, true);
}

int TUserBrowserDefinition::GetParamCount(TGConfigurationContainer *list)
{
    TGConfigurationContainer *p = params(list);
    return p ? p->currentGetCountOfElements() : 0;
}

QString TUserBrowserDefinition::GetParamName(TGConfigurationContainer *list, int index)
{
    TGConfigurationContainer *p = params(list);
    return p && index >= 0 && index < p->currentGetCountOfElements() ? p->currentGetNameOfElement(index) : QString();
}

// A bad index gives an untouched structure: empty name, type pkDate. Control is not stored, so it
// is null here in any case.
TUserBrowserParameterDefinition TUserBrowserDefinition::GetParam(TGConfigurationContainer *list, int index)
{
    TUserBrowserParameterDefinition d;
    const TGConfigurationContainer *p = param(list, index);
    if (!p)
        return d;
    d.Name = GetParamName(list, index);
    d.Type = p->currentGetIntegerDefault(kColumnType, TUserBrowserParameterDefinition::pkDate);
    d.Caption = p->currentGetStringDefault(kCaption, {});
    d.LookupSQL = p->currentGetStringDefault(kLookupSQL, {});
    d.Width = p->currentGetIntegerDefault(kWidth, 0);
    return d;
}

// Name and Control of the structure are ignored: this method cannot rename a parameter.
void TUserBrowserDefinition::SetParam(TGConfigurationContainer *list, int index,
                                      const TUserBrowserParameterDefinition &d)
{
    TGConfigurationContainer *p = param(list, index);
    if (!p)
        return;
    // The defaults here must match those in GetParam, or a value equal to a default could be read
    // back as another.
    p->currentSetIntegerDefault(kColumnType, d.Type, TUserBrowserParameterDefinition::pkDate);
    p->currentSetStringDefault(kCaption, d.Caption, {});
    p->currentSetStringDefault(kLookupSQL, d.LookupSQL, {});
    p->currentSetIntegerDefault(kWidth, d.Width, 0);
}

TUserBrowserParameterDefinitions TUserBrowserDefinition::GetParams(TGConfigurationContainer *list)
{
    TUserBrowserParameterDefinitions all;
    for (int i = 0; i < GetParamCount(list); ++i)
        all << GetParam(list, i);
    return all;
}

// Answers the parameter's index, new or old. Names are compared without regard to case: with
// "Datum" at 0, adding "DATUM" answers 0 and leaves its caption and type alone.
int TUserBrowserDefinition::AddParameter(TGConfigurationContainer *list, const QString &name)
{
    if (!list)
        throw TUserBrowserDefinitionException(QStringLiteral("Chyba v metodě TUserBrowserDefinition.AddParameter!"));
    TGConfigurationContainer *p = params(list);
    for (int i = 0; i < p->currentGetCountOfElements(); ++i)
        if (p->currentGetNameOfElement(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    auto item = TGConfigurationContainer::Create();
    // The name serves as the first caption. No type is set, so GetParam reports pkDate until
    // SetParam changes it.
    item->currentSetStringDefault(kCaption, name, {});
    return p->currentAddItem(name, std::move(item));
}

// One pass over the text: "D >= :Od and D < :Do and E > :OD" gives Od and Do. A colon with no name
// character after it gives nothing.
QStringList TUserBrowserDefinition::ParameterNames(const QString &sql)
{
    QStringList names;
    QSet<QString> seen;
    for (int i = 0; i < sql.size(); ++i) {
        if (sql[i] != u':')
            continue;
        int j = i + 1;
        while (j < sql.size() && isNameChar(sql[j]))
            ++j;
        if (j > i + 1) {
            const QString name = sql.mid(i + 1, j - i - 1);
            // Upper case serves the comparison alone; the answer keeps the spelling of the first
            // use.
            if (!seen.contains(name.toUpper())) {
                seen.insert(name.toUpper());
                names << name;
            }
        }
        // Goes on at the character that ended the name, since it may be the next colon: ":Od:Do"
        // gives both names.
        i = j - 1;
    }
    return names;
}

// Names the program supplies itself are passed over, so the user is not asked for them. A missing
// list raises here, while SetSQL returns before it gets this far.
void TUserBrowserDefinition::AddParameteresFromSQL(TGConfigurationContainer *list, const QString &sql,
                                                   const QStringList &applicationParameters)
{
    if (!list)
        throw TUserBrowserDefinitionException(
            QStringLiteral("Chyba v metodě TUserBrowserDefinition.AddParameteresFromSQL!"));
    for (const QString &name : ParameterNames(sql))
        if (!applicationParameters.contains(name, Qt::CaseInsensitive))
            AddParameter(list, name);
}

void TUserBrowserDefinition::DeleteParam(TGConfigurationContainer *list, int index)
{
    if (param(list, index))
        params(list)->currentDelete(index);
}

bool TUserBrowserDefinition::MoveParam(TGConfigurationContainer *list, int from, int to)
{
    return moveChild(params(list), from, to);
}

bool TUserBrowserDefinition::MoveDefinition(TGConfigurationContainer &definitions, int from, int to)
{
    return moveChild(&definitions, from, to);
}

// The order follows TKind, so 1 (pkDate) gives "Datum". A new kind needs a text here and a higher
// bound in the check below.
QString TUserBrowserDefinition::TypeName(int kind)
{
    static const char *names[] = {"Text", "Datum", "Celé číslo", "Zaškrtávátko", "Nový řádek", "Oddělovač"};
    return kind >= 0 && kind < 6 ? gtr(QString::fromUtf8(names[kind])) : QString();
}

void bindUserListStatement(TDataSet &dataSet, const QString &sql, const TGConfigurationContainer &values)
{
    // Set before the text, because the loop below needs the parameters the data set finds in it.
    dataSet.setParamCheck(true);
    dataSet.setSQL(sql);
    for (TParameter &p : dataSet.parameters()) {
        int at = -1;
        // Stops at the first value whose name matches, so ":OD" takes the value named "Od".
        for (int i = 0; i < values.currentGetCountOfElements() && at < 0; ++i)
            if (values.currentGetNameOfElement(i).compare(p.name, Qt::CaseInsensitive) == 0)
                at = i;
        // A nested container is not a value and counts as missing. The statement is already set by
        // then, so after this exception the data set must not be opened as if it were fully bound.
        if (at < 0 || values.currentGetTypeOfElement(at) == etContainer)
            throw TUserBrowserDefinitionException(QStringLiteral("Chyba při přiřazení hodnoty parametru: \"%1\", "
                                                                 "hodnota parametru s takovým názvem neexistuje.")
                                                      .arg(p.name));
        const TGConfigurationContainer &e = *values.currentGetElement(at);
        // The type the value is stored with decides how it is bound, not the type in the list's
        // parameter definition. Types not named here go as text.
        switch (values.currentGetTypeOfElement(at)) {
        case etBoolean: p.setValue(e.readAsBoolean()); break;
        case etInteger: p.setValue(e.readAsInteger()); break;
        case etFloat: p.setValue(e.readAsFloat()); break;
        case etDateTime: p.setValue(dateTimeToQDateTime(e.readAsDateTime())); break;
        case etBinaryObject: p.setValue(e.binaryValue()); break;
        default: p.setValue(e.readAsString()); break;
        }
    }
}
