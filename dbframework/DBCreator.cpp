// The creator's statements for tables, columns, primary keys, indexes, drops,
// renames and the copying of rows, on each platform.

#include "DBCreator.h"

#include "DBCreatorDetail.h"
#include "DatabaseCollation.h"
#include "GStrUtil.h"
#include "RestructuringUI.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <QMap>

using namespace DBCreatorDetail;

namespace DBCreatorDetail {

// The reader's own message stays in front so the cause is not lost; the table's name and the
// caller's closing line follow it. Only a TGException is turned into an EDatabseCreator here.
int tableNumber(const TGConfigurationContainer &definition, const QString &table, const QString &closingLine)
{
    try {
        return definition.currentGetInteger(QStringLiteral("Number"));
    } catch (const TGException &e) {
        throw EDatabseCreator(e.message() + CR
                              + QStringLiteral("Tabulka: \"%1\" namá v definici struktury databáze definováno číslo!")
                                    .arg(table)
                              + CR + closingLine);
    }
}

// Answers a reference into the definition, not a copy, so the definition must outlive its use.
// Callers may count on at least one element, because a missing and an empty "Fields" both raise;
// elements that are not containers are still among them and each caller skips those.
const TGConfigurationContainer &tableFields(const TGConfigurationContainer &definition, const QString &table)
{
    const TGConfigurationContainer *fields = child(&definition, QStringLiteral("Fields"));
    const QString reason = QStringLiteral("Tabulka: \"%1\" nemá definovaná žádná pole!").arg(table) + CR
                           + QStringLiteral("Tuto tabulku nelze vygenerovat!");
    if (!fields)
        throw EDatabseCreator(QStringLiteral("Element \"Fields\" not found") + CR + reason);
    if (fields->currentGetCountOfElements() == 0)
        throw EDatabseCreator(reason);
    return *fields;
}

// Both parentheses act as separators: "varchar(30)" gives the word VARCHAR and the parameters
// "30", "BLOB(0,1)" gives BLOB and "0,1", and a type without parentheses leaves the parameters
// empty. Only the word is put in upper case, so it can be compared exactly afterwards.
void splitTypeText(const QString &typeText, QString &word, QString &parameters)
{
    static const TCharSet parentheses = charSet(u"()");
    word = ExtractWord(1, typeText, parentheses).toUpper();
    parameters = ExtractWord(2, typeText, parentheses);
}

// Text that is empty or no whole number counts as 0, so callers treat 0 as "not given": " 30 "
// gives 30, "x" gives 0.
int readTypeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace DBCreatorDetail

namespace {


// The gate for a field's type: getFieldDefinitionSQL refuses a word that is not listed. A listed
// word needs no rule in translateType; without one it reaches the database as written. A new type
// word has to be added here first.
const QStringList &recognisedTypeWords()
{
    static const QStringList words{
        QStringLiteral("SMALLINT"), QStringLiteral("BIGINT"),    QStringLiteral("INT"),      QStringLiteral("INTEGER"),
        QStringLiteral("NUMBER"),   QStringLiteral("DECIMAL"),   QStringLiteral("NUMERIC"),  QStringLiteral("FLOAT"),
        QStringLiteral("CHARACTER"), QStringLiteral("CHAR"),     QStringLiteral("VARCHAR"),  QStringLiteral("VARCHAR2"),
        QStringLiteral("NVARCHAR"), QStringLiteral("NCHAR"),     QStringLiteral("DATETIME"), QStringLiteral("DATE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("MONEY"),    QStringLiteral("BOOLEAN"),  QStringLiteral("MEMO"),
        QStringLiteral("BLOB"),     QStringLiteral("TIME"),      QStringLiteral("CLOB"),     QStringLiteral("BIT"),
        QStringLiteral("AUTOINC"),  QStringLiteral("BYTES")};
    return words;
}

// The words that must carry a size above 0. NUMBER, DECIMAL and the like are not among them, so
// their parameters pass on unchecked.
bool isSizedWord(const QString &word)
{
    static const QStringList sized{QStringLiteral("CHARACTER"), QStringLiteral("CHAR"), QStringLiteral("VARCHAR"),
                                   QStringLiteral("BYTES"), QStringLiteral("NVARCHAR"), QStringLiteral("NCHAR"),
                                   QStringLiteral("VARCHAR2")};
    return sized.contains(word);
}

// VARCHAR, NCHAR and NVARCHAR are left out on purpose of the rules below: they keep their text,
// except that Oracle's branch names VARCHAR itself.
bool isCharWord(const QString &word)
{
    return word == QLatin1String("CHAR") || word == QLatin1String("CHARACTER");
}

// The platform's type for a type text (rules tried in order, the first that
// applies wins; none leaves the text as written). translatedWord becomes TEXT
// where Jet turns CHAR into TEXT(n).
QString translateType(TDBPlatformCode platform, const QString &text, const QString &word, int size,
                      QString &translatedWord)
{
    // The size is 0 for words outside isSizedWord; the rules that write n apply only to CHAR,
    // CHARACTER and VARCHAR, whose size has been checked by then.
    const QString n = QString::number(size);
    switch (platform) {
    case dbpJet:
        // The BLOB rules compare the whole text because the second number decides the result:
        // BLOB(0,0) is binary, BLOB(0,1) is long text. The date and character rules need only the
        // word.
        if (text == u"BLOB(0,0)") return QStringLiteral("IMAGE");
        if (text == u"BLOB(0,1)") return QStringLiteral("MEMO");
        if (text == u"BLOB") return QStringLiteral("IMAGE");
        if (word == u"DATE" || word == u"TIMESTAMP") return QStringLiteral("DATETIME");
        if (isCharWord(word)) {
            translatedWord = QStringLiteral("TEXT");
            return QStringLiteral("TEXT(%1)").arg(n);
        }
        return text;
    case dbpSQLServer:
        if (text == u"BLOB(0,1)") return QStringLiteral("TEXT");
        if (text == u"BLOB(0,0)" || text == u"BLOB") return QStringLiteral("IMAGE");
        if (word == u"TIMESTAMP" || word == u"DATE") return QStringLiteral("DATETIME");
        // The length is carried over while the type becomes a Unicode one: CHAR(20) is written as
        // NVARCHAR(20).
        if (isCharWord(word)) return QStringLiteral("NVARCHAR(%1)").arg(n);
        return text;
    case dbpInterBase:
        if (isCharWord(word)) return QStringLiteral("VARCHAR(%1)").arg(n);
        return text;
    case dbpOracle:
        if (text == u"INTEGER" || text == u"SMALLINT" || text == u"INT") return QStringLiteral("NUMBER(9)");
        if (text == u"BIGINT") return QStringLiteral("NUMBER(18)");
        if (text == u"BLOB(0,1)") return QStringLiteral("CLOB");
        // A bare BLOB needs no rule here: it falls through to the end and keeps its name, which
        // Oracle knows.
        if (text == u"BLOB(0,0)") return QStringLiteral("BLOB");
        // Oracle's DATE holds the time of day too, to the second, so it can stand for both words.
        if (word == u"TIMESTAMP" || word == u"DATETIME") return QStringLiteral("DATE");
        if (isCharWord(word) || word == u"VARCHAR") return QStringLiteral("VARCHAR2(%1)").arg(n);
        return text;
    case dbpSybaseASA:
        if (text == u"BLOB(0,1)") return QStringLiteral("LONG VARCHAR");
        if (text == u"BLOB(0,0)" || text == u"BLOB") return QStringLiteral("LONG BINARY");
        if (word == u"DATETIME" || word == u"DATE") return QStringLiteral("TIMESTAMP");
        if (isCharWord(word)) return QStringLiteral("VARCHAR(%1)").arg(n);
        return text;
    case dbpSQLite:
        // Texts as VARCHAR, binary as BLOB, large texts as TEXT; dates keep
        // their words and are stored in the text form of the data layer.
        if (text == u"BLOB(0,0)" || text == u"BLOB") return QStringLiteral("BLOB");
        if (text == u"BLOB(0,1)") return QStringLiteral("TEXT");
        if (word == u"BYTES") return QStringLiteral("BLOB");
        if (isCharWord(word)) return QStringLiteral("VARCHAR(%1)").arg(n);
        return text;
    }
    // Each case above returns by itself; this line serves only a platform code that none of them
    // names.
    return text;
}

} // namespace

// ---- construction ------------------------------------------------------------

TDatabaseCreator::TDatabaseCreator(TConnection *connection, const QString &applicationID, TRestructuringUI *ui)
    : m_connection(connection), m_applicationID(applicationID), m_ui(ui ? ui : &headlessRestructuringUI())
{
}

// Leaves m_connection null and fixes the platform instead, so platform() and execute() work
// without a database. Methods that query the connection directly, such as rowCount, need a creator
// made with the other constructor.
TDatabaseCreator::TDatabaseCreator(TDBPlatformCode platform, const QString &applicationID,
                                   std::function<void(const QString &)> sink)
    : m_applicationID(applicationID), m_ui(&headlessRestructuringUI()), m_platform(platform), m_sink(std::move(sink))
{
}

// The constructor is private and std::make_unique could not reach it, hence the plain new. The
// sink is kept as long as the creator, so whatever it captures by reference must live that long.
std::unique_ptr<TDatabaseCreator> TDatabaseCreator::forPlatform(TDBPlatformCode platform, const QString &applicationID,
                                                                std::function<void(const QString &)> sink)
{
    return std::unique_ptr<TDatabaseCreator>(new TDatabaseCreator(platform, applicationID, std::move(sink)));
}

TDatabaseCreator::~TDatabaseCreator() = default;

// A platform given at construction wins; otherwise it is worked out from the connection at every
// call and not remembered.
TDBPlatformCode TDatabaseCreator::platform() const
{
    if (m_platform)
        return *m_platform;
    return getDBPlatform(TDBConnectionInfo(*m_connection));
}

// The single way out for the statements that change the database here, which is what lets a sink
// collect them. Errors of the connection pass through unchanged; the callers add the SQL text to
// them.
void TDatabaseCreator::execute(const QString &sql)
{
    if (m_sink) {
        m_sink(sql);
        return;
    }
    m_connection->executeDirect(sql);
}

// Without a connection there is nothing to ask, so a collecting creator answers false, as if the
// database were empty. Otherwise the listed names are compared without regard to case or to blanks
// around them; the name passed in is not trimmed.
bool TDatabaseCreator::tableExists(const QString &table)
{
    if (m_sink)
        return false;
    const QStringList names = m_connection->tableNames();
    for (const QString &name : names)
        if (name.trimmed().compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The name goes into the statement unquoted, so it must be a plain identifier. count(*) yields one
// row even for an empty table, so the field is read without testing for the end; a missing table
// raises.
int TDatabaseCreator::rowCount(const QString &table)
{
    TDataSet q(m_connection);
    q.setSQL(QStringLiteral("select count(*) from ") + table);
    q.open();
    const int count = q.field(0)->asInteger();
    q.close();
    return count;
}

// ---- names -------------------------------------------------------------------

QString TDatabaseCreator::getPrimaryKeyName(int tableNumber, const QString &tableName)
{
    // A dot would make the database read the constraint's name as a qualified one: table 7 named
    // APP.ORDERS gives PK7_APP_ORDERS.
    QString name = tableName;
    name.replace(u'.', u'_');
    // The number stands before the name so that cutting takes only the tail of the name: table 120
    // named CUSTOMER_ORDER_ITEM_HISTORY gives PK120_CUSTOMER_ORDER_ITEM, exactly 25 characters.
    // Names that become equal this way are caught by checkObjectNames.
    return cut(QStringLiteral("PK%1_").arg(tableNumber) + name, 25);
}

QString TDatabaseCreator::getIndexName(int tableNumber, const QString &indexName)
{
    return cut(QStringLiteral("I%1_").arg(tableNumber) + indexName, 25);
}

// ---- columns -----------------------------------------------------------------

QString TDatabaseCreator::getFieldDefinitionSQL(const QString &table, const QString &field,
                                                const TGConfigurationContainer &definition, bool &primary) const
{
    // A missing flag counts as false. The Primary flag is only reported to the caller, who writes
    // the key for the whole table; NOT NULL comes from Required alone.
    const bool required = definition.currentGetBooleanDefault(QStringLiteral("Required"), false);
    primary = definition.currentGetBooleanDefault(QStringLiteral("Primary"), false);
    const QString collation = definition.currentGetStringDefault(QStringLiteral("Collation"), QString()).trimmed();
    const QString characterSet = definition.currentGetStringDefault(QStringLiteral("CharacterSet"), QString()).trimmed();
    QString type = definition.currentGetStringDefault(QStringLiteral("Type"), QString());
    // Throws at every call, so the code after each check can rely on the condition it tested.
    const auto fail = [&](const QString &reason) { throw EDatabseCreator(reason + CR + kTableClosing); };
    if (type.isEmpty())
        fail(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\" není zadán typ!").arg(table, field));

    QString word, parameters;
    splitTypeText(type, word, parameters);
    if (!recognisedTypeWords().contains(word))
        fail(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\" nelze rozeznat typ!").arg(table, field));
    // Only the text is replaced, the word stays MEMO. translateType then picks its rule for
    // BLOB(0,1) by the text: MEMO again on Jet, TEXT on SQLite, CLOB on Oracle.
    if (word == u"MEMO")
        type = QStringLiteral("BLOB(0,1)");

    static const TCharSet comma = charSet(u",");
    int size = 0;
    if (isSizedWord(word)) {
        // Only the first parameter counts as the size. A missing or unreadable one is read as 0
        // and refused, so CHAR without parentheses raises here instead of reaching the database as
        // CHAR(0).
        size = quint16(readTypeNumber(ExtractWord(1, parameters, comma)));
        if (size == 0)
            fail(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\" je chybně zadaná velikost u typu \"%3\" !")
                     .arg(table, field, word));
    }
    // The second parameter is the kind: BLOB(0,1) gives 1, a bare BLOB gives 0 and passes,
    // BLOB(0,6) is refused.
    if (word == u"BLOB" && quint16(readTypeNumber(ExtractWord(2, parameters, comma))) > 5)
        fail(QStringLiteral("U tabulky \"%1\" v definici pole \"%2\". Nelze rozeznat druh typu BLOB").arg(table, field));

    const TDBPlatformCode code = platform();
    QString translatedWord = word;
    const QString translated = translateType(code, type, word, size, translatedWord);

    QString sql = field + u' ' + translated;
    // Jet stores text as Unicode, and this clause lets it pack the characters. The translated word
    // is tested because CHAR(20) has become TEXT(20) by now; long text is known only by its
    // translated form, MEMO.
    if (code == dbpJet && (translatedWord == u"TEXT" || translated == u"MEMO"))
        sql += QStringLiteral(" WITH COMPRESSION");
    // The order of the clauses is Firebird's grammar: the character set belongs to the type and
    // must follow it directly, while COLLATE comes after NOT NULL.
    if (code == dbpInterBase && !characterSet.isEmpty())
        sql += QStringLiteral(" CHARACTER SET ") + characterSet;
    if (required)
        sql += QStringLiteral(" NOT NULL");
    if (code == dbpInterBase && !collation.isEmpty())
        sql += QStringLiteral(" COLLATE ") + collation;
    return sql;
}

// ---- tables ------------------------------------------------------------------

QString TDatabaseCreator::getCreateTableSQL(const QString &table, const TGConfigurationContainer &definition,
                                            bool withForeignKeys, bool *hasPrimaryKey) const
{
    // Number and fields are read before any text is built, so a definition lacking either raises
    // at once. With number 7, a required primary ID INTEGER and NAME CHAR(20), SQLite gets: CREATE
    // TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20), CONSTRAINT PK7_T PRIMARY KEY (ID)).
    const int number = tableNumber(definition, table, kTableClosing);
    const QString tableSpace = definition.currentGetStringDefault(QStringLiteral("TableSpace"), QString());
    const TGConfigurationContainer &fields = tableFields(definition, table);

    QString sql = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + CR;
    QStringList key;
    for (int i = 0; i < fields.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *field = fields.currentGetElement(i);
        if (!field->isContainer())
            continue;
        if (i > 0)
            sql += QStringLiteral(", ");
        bool primary = false;
        const QString name = fields.currentGetNameOfElement(i);
        sql += getFieldDefinitionSQL(table, name, *field, primary) + CR;
        // The key's columns follow the order of the fields in the definition.
        if (primary)
            key << name;
    }
    // Written as a constraint of the table rather than of a column, so several fields can form one
    // key and the key gets a name that renameTable can work out again.
    if (!key.isEmpty())
        sql += QStringLiteral(", CONSTRAINT ") + getPrimaryKeyName(number, table) + QStringLiteral(" PRIMARY KEY (")
               + key.join(u',') + u')' + CR;
    // SQLite can neither add nor drop a constraint: the keys are declared here.
    if (withForeignKeys && platform() == dbpSQLite) {
        if (const TGConfigurationContainer *keys = child(&definition, QStringLiteral("ForeignKeys")))
            for (int i = 0; i < keys->currentGetCountOfElements(); ++i) {
                const TGConfigurationContainer *k = keys->currentGetElement(i);
                if (!k->isContainer())
                    continue;
                const QString clause = getForeignKeySQL(table, number, *k, keys->currentGetNameOfElement(i));
                // An empty clause must add no comma either, or the statement would be malformed.
                if (!clause.isEmpty())
                    sql += QStringLiteral(", ") + clause + CR;
            }
    }
    sql += u')';
    if (platform() == dbpOracle && !tableSpace.isEmpty())
        sql += QStringLiteral(" TABLESPACE ") + tableSpace;
    if (hasPrimaryKey)
        *hasPrimaryKey = !key.isEmpty();
    return sql;
}

// Always asks for the foreign keys; createTableWith is the variant that can leave them out. The
// flag has an effect on SQLite only.
bool TDatabaseCreator::createTable(const QString &table, const TGConfigurationContainer &definition, bool withIndexes)
{
    return createTableWith(table, definition, withIndexes, true);
}

// Errors are caught by reference and passed on with a bare throw, so their type survives while
// each level adds to the message: the inner one the statement, the outer one the table. The table
// must exist before its indexes and triggers; if one of those fails, this method does not drop the
// table again.
bool TDatabaseCreator::createTableWith(const QString &table, const TGConfigurationContainer &definition,
                                       bool withIndexes, bool withForeignKeys)
{
    try {
        bool hasKey = false;
        const QString sql = getCreateTableSQL(table, definition, withForeignKeys, &hasKey);
        try {
            execute(sql);
        } catch (TGException &e) {
            e.setMessage(QStringLiteral("Chyba při vytváření tabulky SQL výrazem:") + CR + CR + sql + CR + CR
                         + e.message());
            throw;
        }
        if (withIndexes)
            createTableIndexes(table, definition);
        if (platform() == dbpInterBase)
            createStoredNameKeys(table, definition);
        return hasKey;
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při vytváření tabulky: '") + table + u'\'' + CR + e.message());
        throw;
    }
}

// Collects pairs of key field and text field, with the text field's length at the same position in
// a second list; the two lists must grow together. Fields without "OrderKeyOf" are passed over.
void TDatabaseCreator::createStoredNameKeys(const QString &table, const TGConfigurationContainer &definition)
{
    const TGConfigurationContainer &fields = tableFields(definition, table);
    std::vector<std::pair<QString, QString>> keys;
    std::vector<int> lengths;
    for (int i = 0; i < fields.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *field = fields.currentGetElement(i);
        const QString of = field->isContainer() ? field->currentGetStringDefault(QStringLiteral("OrderKeyOf"), QString())
                                                : QString();
        if (of.trimmed().isEmpty())
            continue;
        const TGConfigurationContainer *text = child(&fields, of.trimmed());
        QString word, parameters;
        // The length comes from the text field's type: VARCHAR(60) gives 60. When the named field
        // is not in the definition, the parameters stay empty and the length is 0.
        if (text)
            splitTypeText(text->currentGetStringDefault(QStringLiteral("Type"), QString()), word, parameters);
        keys.emplace_back(fields.currentGetNameOfElement(i), of.trimmed());
        lengths.push_back(readTypeNumber(parameters));
    }
    for (const QString &sql : storedNameKeyStatements(table, keys, lengths)) {
        try {
            execute(sql);
        } catch (TGException &e) {
            e.setMessage(QStringLiteral("Chyba při vytváření klíčů řazení tabulky SQL výrazem:") + CR + sql + CR + CR
                         + e.message());
            throw;
        }
    }
}

QString TDatabaseCreator::getCreateIndexSQL(const QString &table, const QString &indexName,
                                            const TGConfigurationContainer &definition) const
{
    // The columns are one plain value, a comma-separated list; a missing element and a container
    // are refused alike.
    const TGConfigurationContainer *fields = definition.currentFindElement(QStringLiteral("indexFields"));
    if (!fields || fields->isContainer())
        throw EDatabseCreator(
            QStringLiteral("U tabulky \"%1\" v definici indexu \"%2\" chybí pole indexu!").arg(table, indexName) + CR
            + kTableClosing);
    QString columns = fields->readAsString();
    const bool unique = definition.currentGetBooleanDefault(QStringLiteral("Unique"), false);
    const bool descending = definition.currentGetBooleanDefault(QStringLiteral("Descending"), false);
    // Only Firebird knows CREATE DESC INDEX; the others order each column.
    const bool descIndex = descending && platform() == dbpInterBase;
    if (descending && !descIndex) {
        // DESC holds for one column only, so it is repeated: "A,B" becomes "A DESC, B DESC".
        // Firebird keeps "A,B" and takes the direction from the word before INDEX.
        QStringList parts = columns.split(u',');
        for (QString &part : parts)
            part = part.trimmed() + QStringLiteral(" DESC");
        columns = parts.join(QStringLiteral(", "));
    }
    // UNIQUE has to stand before DESC in Firebird's statement.
    return QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString())
           + (descIndex ? QStringLiteral("DESC ") : QString()) + QStringLiteral("INDEX ") + indexName
           + QStringLiteral(" ON ") + table + QStringLiteral(" (") + columns + u')';
}

// Returns before the number is read when the table has no "Indexes". The indexes run one by one in
// the order of the definition, and the first refused one ends the loop; those already made stay.
void TDatabaseCreator::createTableIndexes(const QString &table, const TGConfigurationContainer &definition)
{
    const TGConfigurationContainer *indexes = child(&definition, QStringLiteral("Indexes"));
    if (!indexes)
        return;
    int number = 0;
    try {
        number = definition.currentGetInteger(QStringLiteral("Number"));
    } catch (const TGException &e) {
        throw EDatabseCreator(e.message() + CR + QStringLiteral("Chyba při vytváření indexu tabulky SQL výrazem") + CR
                              + QStringLiteral("Tabulka: \"%1\" namá v definici struktury databáze definováno číslo!")
                                    .arg(table));
    }
    for (int i = 0; i < indexes->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *index = indexes->currentGetElement(i);
        if (!index->isContainer())
            continue;
        const QString sql = getCreateIndexSQL(table, getIndexName(number, indexes->currentGetNameOfElement(i)), *index);
        try {
            execute(sql);
        } catch (TGException &e) {
            e.setMessage(QStringLiteral("Chyba při vytváření indexu tabulky SQL výrazem:") + CR + sql + CR + CR
                         + e.message());
            throw;
        }
    }
}

// The server is asked once and the answer kept for the life of the creator. A collecting creator
// cannot ask and gets an empty text.
QString TDatabaseCreator::getOracleVersion()
{
    if (platform() != dbpOracle)
        return QString();
    if (m_oracleVersion.isEmpty() && !m_sink) {
        const QString sql = QStringLiteral("SELECT VERSION FROM V$INSTANCE");
        try {
            TDataSet q(m_connection);
            q.setSQL(sql);
            q.setReadOnly(true);
            q.open();
            m_oracleVersion = q.fieldByName(QStringLiteral("VERSION")).asString();
        } catch (TGException &e) {
            e.setMessage(QStringLiteral("Get oracle version error!\rSQL command:\r\r") + sql + CR + CR + e.message());
            throw;
        }
    }
    return m_oracleVersion;
}

void TDatabaseCreator::dropTable(const QString &table, bool raiseErrors)
{
    QString sql = QStringLiteral("DROP TABLE ") + table;
    // CASCADE CONSTRAINTS also removes the foreign keys of other tables that point here, which
    // would otherwise block the drop. The part before the first dot decides on PURGE, which
    // bypasses the recycle bin: "10.2.0" gives "10" and adds it, an empty version does not. The
    // version is asked outside the try, so its failure raises even when raiseErrors is false.
    if (platform() == dbpOracle)
        sql += getOracleVersion().section(u'.', 0, 0) == u"10" ? QStringLiteral(" CASCADE CONSTRAINTS PURGE")
                                                               : QStringLiteral(" CASCADE CONSTRAINTS");
    try {
        execute(sql);
    } catch (TGException &e) {
        // Drops any refusal of the statement silently, not only that of a missing table; a caller
        // who must know whether the table is gone has to pass true.
        if (!raiseErrors)
            return;
        e.setMessage(QStringLiteral("Chyba při rušení tabulky SQL výrazem:") + CR + sql + CR + CR + e.message());
        throw;
    }
}

void TDatabaseCreator::renameTable(int tableNumber, const QString &oldName, bool renamePrimaryKey,
                                   const QString &newName)
{
    // Both key names are built from the same number, so the old one matches only if the table was
    // made under this number and name. renamePrimaryKey should be true only when the table has a
    // key.
    const QString oldKey = getPrimaryKeyName(tableNumber, oldName);
    const QString newKey = getPrimaryKeyName(tableNumber, newName);
    switch (platform()) {
    case dbpSQLServer:
        execute(QStringLiteral("EXEC sp_rename '%1','%2'").arg(oldName, newName));
        if (renamePrimaryKey)
            execute(QStringLiteral("EXEC sp_rename '%1','%2'").arg(oldKey, newKey));
        return;
    case dbpOracle:
        execute(QStringLiteral("ALTER TABLE  %1 RENAME TO %2").arg(oldName, newName));
        if (renamePrimaryKey) {
            // The table already bears its new name at this point, so the statement must use that
            // one. Oracle names the constraint and the index behind it separately, hence two
            // renames.
            execute(QStringLiteral("ALTER TABLE  %1 RENAME CONSTRAINT %2 TO %3").arg(newName, oldKey, newKey));
            execute(QStringLiteral("ALTER INDEX %1 RENAME TO %2").arg(oldKey, newKey));
        }
        return;
    default:
        // Raised before any statement has run, so the table is untouched.
        throw EDatabseCreator(QStringLiteral("Přejmenování tabulek není na aktuální databázové platformě podporováno!"));
    }
}

// SELECT * pairs the columns by position, so both tables need the same columns in the same order.
// The rows are added to those the target already holds.
void TDatabaseCreator::copyTableRows(const QString &source, const QString &target)
{
    execute(QStringLiteral("INSERT INTO ") + target + QStringLiteral(" SELECT * FROM ") + source);
}

// ---- names that stay distinct ------------------------------------------------

void TDatabaseCreator::checkObjectNames(const TGConfigurationContainer &structure, TDBPlatformCode platform)
{
    // Every name the database keeps for the definition, upper case, with what it names.
    QMap<QString, QStringList> owners;
    // Upper case makes names that differ only in case meet, as they do in a database that folds
    // unquoted names.
    const auto add = [&](const QString &name, const QString &what) { owners[name.toUpper()] << what; };
    for (int t = 0; t < structure.currentGetCountOfElements(); ++t) {
        const TGConfigurationContainer *table = structure.currentGetElement(t);
        if (!table->isContainer())
            continue;
        const QString tableName = structure.currentGetNameOfElement(t);
        const TGConfigurationContainer *numberElement = table->currentFindElement(QStringLiteral("Number"));
        // Without a number no name can be formed, so the table is passed over here; tableNumber
        // raises for it when its statement is built.
        if (!numberElement || numberElement->isContainer())
            continue;
        const int number = numberElement->readAsInteger();
        bool hasKey = false;
        if (const TGConfigurationContainer *fields = child(table, QStringLiteral("Fields")))
            for (int i = 0; i < fields->currentGetCountOfElements(); ++i)
                hasKey = hasKey
                         || (fields->currentGetElement(i)->isContainer()
                             && fields->currentGetElement(i)->currentGetBooleanDefault(QStringLiteral("Primary"), false));
        // One name per table, however many fields form the key.
        if (hasKey)
            add(getPrimaryKeyName(number, tableName), QStringLiteral("primární klíč tabulky \"%1\"").arg(tableName));
        if (const TGConfigurationContainer *indexes = child(table, QStringLiteral("Indexes")))
            for (int i = 0; i < indexes->currentGetCountOfElements(); ++i)
                add(getIndexName(number, indexes->currentGetNameOfElement(i)),
                    QStringLiteral("index \"%1\" tabulky \"%2\"").arg(indexes->currentGetNameOfElement(i), tableName));
        if (const TGConfigurationContainer *keys = child(table, QStringLiteral("ForeignKeys")))
            for (int i = 0; i < keys->currentGetCountOfElements(); ++i) {
                const QString keyName = keys->currentGetNameOfElement(i);
                const TGConfigurationContainer *key = keys->currentGetElement(i);
                const QString what = QStringLiteral("cizí klíč \"%1\" tabulky \"%2\"").arg(keyName, tableName);
                add(getForeignKeyName(number, keyName), what);
                if (!key->isContainer())
                    continue;
                const int updateRule = key->currentGetIntegerDefault(QStringLiteral("UpdateRule"), 1);
                // The rule defaults to 1, which needs no trigger; only 0 and 2 add a trigger's
                // name beside that of the key.
                if (platform == dbpOracle && (updateRule == 0 || updateRule == 2))
                    add(cut(QStringLiteral("T_FK%1_").arg(number) + keyName, 25), QStringLiteral("trigger: ") + what);
                // Either flag reserves all three trigger names, and these are cut to 35 characters
                // instead of 25.
                if (platform == dbpSQLServer
                    && (key->currentGetBooleanDefault(QStringLiteral("GenerateTriggerForUpdate"), false)
                        || key->currentGetBooleanDefault(QStringLiteral("GenerateTriggerForDelete"), false)))
                    for (const char *prefix : {"T_FKM_DEL_", "T_FKM_UPD_", "T_FKD_"})
                        add(cut(QLatin1String(prefix) + QString::number(number) + u'_' + keyName, 35),
                            QStringLiteral("trigger: ") + what);
            }
    }
    QStringList collisions;
    // All collisions are gathered before raising, so one run shows every name to be changed; the
    // map lists them in alphabetical order.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            collisions << QStringLiteral("%1: %2").arg(it.key(), it->join(QStringLiteral(", ")));
    if (!collisions.isEmpty())
        throw EDatabseCreator(QStringLiteral("V definici struktury databáze mají po zkrácení názvů stejný název tyto "
                                             "objekty databáze:")
                              + CR + collisions.join(CR) + CR
                              + QStringLiteral("Názvy je potřeba v definici změnit, databázi nelze vygenerovat!"));
}
