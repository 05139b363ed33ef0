/*
 * Keeps the definition of a database's tables and fields in one container tree and answers
 * questions about it. The tree starts empty and is filled by setDefinition or loadFromContainer;
 * until then isLoaded answers false and the lookups find no tables. Lookups by name go through
 * findTable and findField, which give null for anything missing. On top of them, the calls by
 * index, the field count and the field type raise, while titles, flags and default values fall
 * back to a plain answer. Column type texts are turned into a field kind and size by
 * parseFieldType alone.
 */
#include "TDBStructure.h"

#include "DBMaintenance.h"
#include "GStrUtil.h"
#include "ProgramLayout.h"
#include "TGConfigurationContainer.h"
#include "TSystemTables.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Keys of the definition tree, which is nested as table, then "Fields", then field, then its
// properties such as "Title" and "Type". A table also holds "Title", "Number" and "System" beside
// its "Fields".
const QString kFields = QStringLiteral("Fields");
const QString kTitle = QStringLiteral("Title");
const QString kType = QStringLiteral("Type");

// The reason brings its own separator, a space or a carriage return, because it is joined directly
// to the method prefix. Being noreturn lets callers use a pointer after their null check and end a
// function without a return value.
[[noreturn]] void fail(const char *method, const QString &separatorAndReason)
{
    throw TGException(methodErrorPrefix(QString::fromLatin1(method)) + separatorAndReason);
}

// Text that is no whole number, or one too large for int, counts as 0, the same as a missing part:
// " 30 " gives 30, while "" and "x" give 0. parseFieldType relies on this for types written
// without parentheses.
int readNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The system tables' definition, built once on its own container.
const TGConfigurationContainer &systemDefinition()
{
    // The static is initialised on the first call, and the language makes that safe between
    // threads. Should building it throw, the static stays uninitialised and the next call tries
    // again.
    static const std::unique_ptr<TGConfigurationContainer> definition = [] {
        auto ccf = std::make_unique<TGConfigurationContainer>();
        TSystemTables::addSystemTablesDefinition(*ccf);
        return ccf;
    }();
    return *definition;
}

// Accepts a null parent so that lookups can be chained without a check at each level, as findField
// does. An element that exists but holds a plain value counts as missing, so callers may treat a
// non-null result as a container.
const TGConfigurationContainer *structureChild(const TGConfigurationContainer *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    const TGConfigurationContainer *child = parent->currentFindElement(name);
    return child && child->isContainer() ? child : nullptr;
}

} // namespace

// Nothing is read from the connection here; the definition and the replica kind have to be
// supplied by later calls.
TDBStructure::TDBStructure(TConnection *connection, const QString &applicationID)
    : m_connection(connection), m_applicationID(applicationID), m_definition(std::make_unique<TGConfigurationContainer>())
{
}

TDBStructure::~TDBStructure() = default;

// Replaces only table definitions: the replica kind, the time stamps and the restructuring state
// keep their values. Lookups read the object's own container, not the one passed in.
void TDBStructure::setDefinition(const TGConfigurationContainer &tables)
{
    tables.currentCopyTo(*m_definition, true);
}

// Pointers obtained earlier from findTable or findField must not be used after this, since they
// point into the container emptied here. The same holds for loadFromContainer.
void TDBStructure::clear()
{
    m_definition->currentClear();
    m_replicaType = 0;
    m_databaseVersionTimeStamp = 0;
    m_restructuringUncompleted = -1;
    m_uncompleteRestructuringApplicationCode.clear();
}

// One element at the top of the tree is enough; whether it is a valid table is not checked.
bool TDBStructure::isLoaded() const
{
    return m_definition->currentGetCountOfElements() > 0;
}

// Without an open connection the kind becomes 0 rather than keeping the value read earlier, so
// call this after connecting.
void TDBStructure::readReplicaType()
{
    // SQLite keeps the kind in its header, where the replica dialogs write it.
    m_replicaType = m_connection && m_connection->connected() ? getJetReplicaType(*m_connection) : 0;
}

// The counterpart of loadFromContainer: the key names and the nesting must stay the same in both.
// Whatever the target's current level held before is dropped.
void TDBStructure::storeToContainer(TGConfigurationContainer &container) const
{
    container.currentClear();
    TGConfigurationContainer *copy = container.setContext(QStringLiteral("dbStructureCCF"), true);
    m_definition->currentCopyTo(*copy, true);
    // Leaves the "dbStructureCCF" part again before the single values are written.
    // loadFromContainer looks for them beside that part; written inside it, they would also turn
    // up among the tables of the copied definition.
    container.setContext(QString(), false);
    container.currentSetInteger(QStringLiteral("FMDBReplicaType"), m_replicaType, true);
    container.currentSetDateTime(QStringLiteral("FDatabaseVersionTimeStamp"), m_databaseVersionTimeStamp, true);
    container.currentSetDateTime(QStringLiteral("FReportsVersionTimeStamp"), m_reportsVersionTimeStamp, true);
    container.currentSetInteger(QStringLiteral("FRestructuringUncompleted"), m_restructuringUncompleted, true);
    container.currentSetString(QStringLiteral("FUncompleteRestructuringApplicationCode"),
                               m_uncompleteRestructuringApplicationCode, true);
}

void TDBStructure::loadFromContainer(const TGConfigurationContainer &container)
{
    m_definition->currentClear();
    // A container without this part leaves the definition empty instead of raising, so isLoaded
    // then answers false.
    if (const TGConfigurationContainer *copy = structureChild(&container, QStringLiteral("dbStructureCCF")))
        copy->currentCopyTo(*m_definition, true);
    m_replicaType = container.currentGetInteger(QStringLiteral("FMDBReplicaType"));
    m_databaseVersionTimeStamp = container.currentGetDateTime(QStringLiteral("FDatabaseVersionTimeStamp"));
    m_reportsVersionTimeStamp = container.currentGetDateTime(QStringLiteral("FReportsVersionTimeStamp"));
    m_restructuringUncompleted = container.currentGetInteger(QStringLiteral("FRestructuringUncompleted"));
    m_uncompleteRestructuringApplicationCode =
        container.currentGetString(QStringLiteral("FUncompleteRestructuringApplicationCode"));
}

QString TDBStructure::definitionFilePath(const QString &extension)
{
    return programLayout().shippedFile(extension);
}

// A missing file, one that fails to load and one without a stamp all give 0, so a caller cannot
// tell these cases apart and must read 0 as "no version known".
TDateTime TDBStructure::getVersionTimeStampOfFile(const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        return 0;
    try {
        TGConfigurationContainer file;
        file.loadFromFile(fileName);
        return file.currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0);
    } catch (const std::exception &) {
        return 0;
    }
}

TDateTime TDBStructure::getSDFVersionTimeStamp()
{
    return getVersionTimeStampOfFile(definitionFilePath(QStringLiteral(".sdf")));
}

TDateTime TDBStructure::getRDFVersionTimeStamp()
{
    return getVersionTimeStampOfFile(definitionFilePath(QStringLiteral(".rdf")));
}

const TGConfigurationContainer *TDBStructure::findTable(const QString &table) const
{
    return structureChild(m_definition.get(), table);
}

// Each step passes null on, so an unknown table, a table without "Fields" and an unknown field all
// end in the same null.
const TGConfigurationContainer *TDBStructure::findField(const QString &table, const QString &field) const
{
    return structureChild(structureChild(findTable(table), kFields), field);
}

// Counts every top-level element, including one that is no container, for which getTableByIndex
// then raises. Valid indexes run from 0 to this count minus 1.
int TDBStructure::getCountOfTables() const
{
    return m_definition->currentGetCountOfElements();
}

void TDBStructure::getTableByIndex(int index, QString &name, QString &title, int &number, bool &system) const
{
    const char *method = "TDBStructure.getTableByIndex";
    if (index < 0 || index >= getCountOfTables())
        fail(method, QStringLiteral(" Index tabulky mimo rozsah!"));
    const TGConfigurationContainer *table = m_definition->currentGetElement(index);
    if (!table->isContainer())
        fail(method, QStringLiteral(" Prvek s indexem: %1 v ccf kontejneru se strukturou databáze není kontejner "
                                    "s definicí tabulky!")
                         .arg(index));
    // The name is handed out before the checks below because their messages need it. When one of
    // them raises, the caller's name has already changed while title, number and system have not.
    name = m_definition->currentGetNameOfElement(index);
    if (table->currentIndexOf(kTitle) < 0)
        fail(method, QStringLiteral(" Tabulka: \"%1\" namá v definici struktury databáze definován titulek!").arg(name));
    if (table->currentIndexOf(QStringLiteral("Number")) < 0)
        fail(method, QStringLiteral(" Tabulka: \"%1\" namá v definici struktury databáze definováno číslo!").arg(name));
    title = table->currentGetString(kTitle);
    number = table->currentGetInteger(QStringLiteral("Number"));
    // Unlike the title and the number, this flag is optional: a table without it is an ordinary
    // one.
    system = table->currentGetBooleanDefault(QStringLiteral("System"), false);
}

bool TDBStructure::tableExists(const QString &table) const
{
    return findTable(table) != nullptr;
}

// The loaded definition decides first: a table found there without the "System" flag is not a
// system table, even if the built-in definition lists it. The built-in one is asked only for
// tables not found, which also gives an answer before any definition is loaded.
bool TDBStructure::isSystemTable(const QString &table) const
{
    try {
        if (const TGConfigurationContainer *found = findTable(table))
            return found->currentGetBooleanDefault(QStringLiteral("System"), false);
        return structureChild(&systemDefinition(), table) != nullptr;
    } catch (const std::exception &) {
        return false;
    }
}

// The table's own name stands in when the table or its title is missing, so the result can go
// straight into a message or a heading.
QString TDBStructure::getTableTitle(const QString &table) const
{
    try {
        if (const TGConfigurationContainer *found = findTable(table))
            return found->currentGetStringDefault(kTitle, table);
    } catch (const std::exception &) {
    }
    return table;
}

QString TDBStructure::getFieldTitle(const QString &table, const QString &field) const
{
    try {
        if (const TGConfigurationContainer *found = findField(table, field))
            return found->currentGetStringDefault(kTitle, field);
    } catch (const std::exception &) {
    }
    return field;
}

// Raises for an unknown table, where getTableFields answers with an empty list. A "Fields" part
// that exists but is empty gives 0.
int TDBStructure::getCountOfFields(const QString &table) const
{
    const TGConfigurationContainer *fields = structureChild(findTable(table), kFields);
    if (!fields)
        fail("TDBStructure.getCountOfFields",
             QStringLiteral(" Tabulka: \"%1\" v definici struktury databáze neexistuje, nebo nemá definovaná žádná "
                            "pole!")
                 .arg(table));
    return fields->currentGetCountOfElements();
}

void TDBStructure::getFieldByIndex(const QString &table, int index, QString &name, QString &title, TDBFieldKind &kind,
                                   int &size, bool &required, bool &primary) const
{
    const char *method = "TDBStructure.getFieldByIndex";
    const TGConfigurationContainer *fields = structureChild(findTable(table), kFields);
    if (!fields)
        fail(method, QStringLiteral(" Tabulka: \"%1\" v definici struktury databáze neexistuje, nebo nemá definovaná "
                                    "žádná pole!")
                         .arg(table));
    if (index < 0 || index >= fields->currentGetCountOfElements())
        fail(method, QStringLiteral(" Index pole tabulky: \"%1\" mimo rozsah!").arg(table));
    const TGConfigurationContainer *field = fields->currentGetElement(index);
    if (!field->isContainer())
        fail(method, QStringLiteral(" Prvek s indexem: %1 v ccf kontejneru se seznamem sloupců tabulky: \"%2\" není "
                                    "kontejner s definicí pole!")
                         .arg(index)
                         .arg(table));
    name = fields->currentGetNameOfElement(index);
    if (field->currentIndexOf(kTitle) < 0)
        fail(method, QStringLiteral(" Pole: \"%1\" Tabulky: \"%2\" namá v definici struktury databáze definován "
                                    "titulek!")
                         .arg(name, table));
    title = field->currentGetString(kTitle);
    try {
        // Thrown inside the try on purpose, so that a missing type gets the same method prefix and
        // field name as a type that cannot be parsed.
        if (field->currentIndexOf(kType) < 0)
            throw TGException(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\" není zadán typ!").arg(table, name));
        // The result is kept in a local first, so kind and size change together or, when parsing
        // raises, not at all.
        const TDBFieldTypeInfo info = parseFieldType(table, name, field->currentGetString(kType));
        kind = info.kind;
        size = info.size;
    } catch (const TGException &e) {
        fail(method, QStringLiteral(" Chyba při analýze definice pole: \"%1\" .\r").arg(name) + e.message());
    }
    required = field->currentGetBooleanDefault(QStringLiteral("Required"), false);
    primary = field->currentGetBooleanDefault(QStringLiteral("Primary"), false);
}

// The list is cleared first, so an unknown table yields an empty list and no leftovers. Names come
// in the order of the definition. Entries that are no containers are listed too, unless only
// primary fields are wanted.
void TDBStructure::getTableFields(const QString &table, QStringList &fields, bool primaryOnly) const
{
    fields.clear();
    const TGConfigurationContainer *list = structureChild(findTable(table), kFields);
    if (!list)
        return;
    for (int i = 0; i < list->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *field = list->currentGetElement(i);
        if (primaryOnly && !(field->isContainer() && field->currentGetBooleanDefault(QStringLiteral("Primary"), false)))
            continue;
        fields << list->currentGetNameOfElement(i);
    }
}

void TDBStructure::getPrimaryKeyFields(QStringList &fields, const QString &table) const
{
    getTableFields(table, fields, true);
}

// The whole type text is parsed although only the kind is returned, so a bad size raises here as
// well: "VARCHAR" without a length fails instead of answering String.
TDBFieldKind TDBStructure::getFieldType(const QString &table, const QString &field) const
{
    const char *method = "TDBStructure.getFieldType";
    const TGConfigurationContainer *found = findField(table, field);
    if (!found)
        fail(method, QStringLiteral("\rTabulka: \"%1\", nebo pole: \"%2\" v definici struktury databáze neexistují!")
                         .arg(table, field));
    if (found->currentIndexOf(kType) < 0)
        fail(method, QStringLiteral("\rPole: \"%1\" tabulky: \"%2\" namá v definici struktury databáze definován typ!")
                         .arg(field, table));
    try {
        return parseFieldType(table, field, found->currentGetString(kType)).kind;
    } catch (const TGException &e) {
        fail(method, QStringLiteral(" Chyba při analýze typu pole.\r") + e.message());
    }
}

// False means either optional or unknown; use tableExists or findField where the difference
// matters.
bool TDBStructure::isFieldRequired(const QString &table, const QString &field) const
{
    try {
        if (const TGConfigurationContainer *found = findField(table, field))
            return found->currentGetBooleanDefault(QStringLiteral("Required"), false);
    } catch (const std::exception &) {
    }
    return false;
}

// An empty text stands for no default value as well as for an unknown table or field.
QString TDBStructure::getFieldDefaultValue(const QString &table, const QString &field) const
{
    try {
        if (const TGConfigurationContainer *found = findField(table, field))
            return found->currentGetStringDefault(QStringLiteral("DefaultValue"), QString());
    } catch (const std::exception &) {
    }
    return QString();
}

// Splits at the parentheses, then at the comma. "VARCHAR(30)" gives the name VARCHAR, size 30 and
// subtype 0; "BLOB(10,4)" gives size 10 and subtype 4, hence ParadoxOle with size 10. Upper and
// lower case are equal. An unrecognised name raises, so Unknown is never returned.
TDBFieldTypeInfo TDBStructure::parseFieldType(const QString &table, const QString &field, const QString &typeText)
{
    static const TCharSet parentheses = charSet(u"()");
    static const TCharSet comma = charSet(u",");
    const QString typeName = ExtractWord(1, typeText, parentheses);
    const QString sizePart = ExtractWord(2, typeText, parentheses);
    int size = readNumber(ExtractWord(1, sizePart, comma));
    const int subType = readNumber(ExtractWord(2, sizePart, comma));
    const QString name = typeName.toUpper();

    TDBFieldKind kind = TDBFieldKind::Unknown;
    if (name == u"SMALLINT")
        kind = TDBFieldKind::Smallint;
    else if (name == u"INTEGER" || name == u"INT")
        kind = TDBFieldKind::Integer;
    else if (name == u"BIGINT")
        kind = TDBFieldKind::Largeint;
    else if (name == u"DECIMAL")
        kind = TDBFieldKind::BCD;
    else if (name == u"NUMERIC" || name == u"FLOAT")
        kind = TDBFieldKind::Float;
    else if (name == u"CHARACTER" || name == u"CHAR" || name == u"VARCHAR" || name == u"VARCHAR2"
             || name == u"NVARCHAR" || name == u"NVARCHAR2")
        kind = TDBFieldKind::String;
    else if (name == u"DATE")
        kind = TDBFieldKind::Date;
    else if (name == u"TIME")
        kind = TDBFieldKind::Time;
    else if (name == u"TIMESTAMP" || name == u"DATETIME")
        kind = TDBFieldKind::DateTime;
    else if (name == u"BOOLEAN")
        kind = TDBFieldKind::Boolean;
    else if (name == u"MONEY")
        kind = TDBFieldKind::Currency;
    else if (name == u"AUTOINC")
        kind = TDBFieldKind::AutoInc;
    else if (name == u"BYTES")
        kind = TDBFieldKind::Bytes;
    else if (name == u"MEMO")
        kind = TDBFieldKind::Memo;
    else if (name == u"BLOB") {
        // Only BLOB uses the second number; in "DECIMAL(10,2)" the 2 is read but has no effect. A
        // plain "BLOB" has subtype 0 and becomes Blob.
        switch (subType) {
        case 0:
        case 2: kind = TDBFieldKind::Blob; break;
        case 1: kind = TDBFieldKind::Memo; break;
        case 3: kind = TDBFieldKind::FmtMemo; break;
        case 4: kind = TDBFieldKind::ParadoxOle; break;
        case 5: kind = TDBFieldKind::Graphic; break;
        default:
            throw TGException(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\". Nelze rozeznat druh typu BLOB")
                                  .arg(table, field));
        }
    } else
        throw TGException(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\" nelze rozeznat typ!").arg(table, field));

    // The size is settled by the kind, not by the type name, so "MEMO" and "BLOB(0,1)" both end as
    // Memo with size 1.
    switch (kind) {
    case TDBFieldKind::String:
    case TDBFieldKind::Bytes:
    case TDBFieldKind::ParadoxOle:
        if (size < 1)
            throw TGException(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\" je chybně zadaná velikost u typu "
                                             "\"%3\" !")
                                  .arg(table, field, typeName));
        break;
    case TDBFieldKind::Memo:
        if (size == 0)
            size = 1;
        break;
    default:
        // The remaining kinds carry no size, so a number given in the definition is dropped:
        // "DECIMAL(10,2)" returns BCD with size 0.
        size = 0;
        break;
    }
    return {kind, size};
}
