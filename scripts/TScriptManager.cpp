/*
 * Runs scripts with their variables and maintains the containers they are stored in, including
 * password, import, export and user values. A run goes from the stored row to the script and value
 * containers, from these to the source and the effective variables, and then through the manager's
 * single engine, which is cleared, filled, compiled and executed. The PWD element decides whether
 * the source is kept plain or masked, so a password has to be stored before the source. A failed
 * run reaches the caller as TGException under a common heading, while EAbort passes on as a quiet
 * end.
 */
#include "TScriptManager.h"

#include "ContainerBlob.h"
#include "EventLog.h"
#include "GMessags.h"
#include "ScriptBindings.h"
#include "PasswordHash.h"
#include "ScriptLock.h"
#include "ScriptMessageText.h"
#include "ScriptUserVariables.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDelayedWaitingWindow.h"
#include "GSysUtil.h"
#include "GTranslate.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSourceCode = QStringLiteral("SourceCode");
const QString kCryptedSourceCode = QStringLiteral("CryptedSourceCode");
const QString kPWD = QStringLiteral("PWD");
const QString kScriptCategoryName = QStringLiteral("ScriptCategoryName");
const QString kComment = QStringLiteral("Comment");

const QString kSaveValuesError = QStringLiteral("Chyba při ukládání hodnot uživatelských proměnných do databáze!");

// The element's value as the script type that publishes it.
bool scriptVariable(const TGConfigurationContainer &e, QString &typeName, TScriptValue &value)
{
    // Containers and binary objects have no script type here: the result is false, the outputs
    // stay untouched and the caller publishes nothing for them.
    switch (e.type()) {
    case etBoolean: typeName = QStringLiteral("Boolean"); value = e.readAsBoolean(); return true;
    case etInteger: typeName = QStringLiteral("Integer"); value = int(e.readAsInteger()); return true;
    case etFloat: typeName = QStringLiteral("Extended"); value = e.readAsFloat(); return true;
    case etString: typeName = QStringLiteral("String"); value = e.readAsString(); return true;
    case etDateTime: typeName = QStringLiteral("TDateTime"); value = TScriptValue::dateTime(e.readAsDateTime()); return true;
    default: return false;
    }
}

// While a script runs, the windows stay responsive: after a short while the
// waiting window with Storno shows, and Storno stops the script.
class RunWatch {
public:
    explicit RunWatch(TScriptEngine &engine) : m_engine(engine)
    {
        // The engine calls this function during the run. A stop is only requested here; the run
        // ends when the engine raises its own exception, which RunSource then recognises.
        m_engine.setPulse([this] {
            if (m_window.pulse())
                m_engine.requestStop();
        });
    }
    // The function holds this object's address and the engine outlives the watch, so it must be
    // taken out here; a later run would otherwise call into a destroyed window.
    ~RunWatch() { m_engine.setPulse({}); }

private:
    TScriptEngine &m_engine;
    TDelayedWaitingWindow m_window;
};

// Runs body; a failure cancels the row's edit and passes on.
template <class F>
void withManagerRow(TDataSet &row, F body)
{
    // Exceptions of every type are caught, so no failure leaves the row in edit. The rethrow keeps
    // the original type, on which the TGException handler in SaveUserVariableValues depends.
    try {
        body();
    } catch (...) {
        if (row.isEditing())
            row.cancel();
        throw;
    }
}

} // namespace

TScriptManager::TScriptManager(TConnection *connection, const QString &applicationID, const QString &userName,
                               TScriptVariablesHook variablesHook, QObject *parent)
    : QObject(parent), m_store(connection, applicationID), m_userName(userName),
      m_variablesHook(std::move(variablesHook))
{
    registerScriptBindings();
    m_engine.setParent(&TScriptUnit::global());
}

TScriptManager::~TScriptManager() = default;

QString TScriptManager::notFoundMessage(const QString &category, const QString &name)
{
    return QStringLiteral("Skript s názvem \"%1\" v kategorii \"%2\" nenalezen!").arg(name, category);
}

TScriptKey TScriptManager::requireKey(const QString &category, const QString &name) const
{
    const std::optional<TScriptKey> key = m_store.find(category, name);
    if (!key)
        throw TGException(notFoundMessage(category, name));
    return *key;
}

// --- running ---

void TScriptManager::RunScript(const QString &category, const QString &name)
{
    const std::unique_ptr<TDataSet> row = m_store.openRow(requireKey(category, name));
    // The row can disappear between the search for its key and its opening, so an empty result is
    // reported like a key that was not found.
    if (row->isEmpty())
        throw TGException(notFoundMessage(category, name));
    const TField &scriptField = row->fieldByName(QStringLiteral("ScriptCCF"));
    // A row without a script container has nothing to run and ends without an error.
    if (scriptField.isNull())
        return;
    TGConfigurationContainer script, values;
    loadFromBlobField(script, scriptField);
    loadFromBlobField(values, row->fieldByName(QStringLiteral("UserVarValuesCCF")));
    // Both containers are filled by now, so the row need not stay open while the script runs,
    // perhaps for long or against the same table.
    row->close();
    RunScriptFromContainers(&script, &values);
}

void TScriptManager::RunScriptFromContainers(const TGConfigurationContainer *script,
                                             const TGConfigurationContainer *values)
{
    std::unique_ptr<TGConfigurationContainer> effective;
    QString source;
    // Without a script container an empty source is run with no user variables. The effective
    // values are owned here and passed on as a plain pointer, so they must live until RunSource
    // returns.
    if (script) {
        effective = GetUserVariableValues(*script, values);
        source = LoadSourceCode(*script);
    }
    RunSource(source, effective.get());
}

void TScriptManager::RunSource(const QString &source, const TGConfigurationContainer *values)
{
    // A transaction the script began and left open when it failed (or was
    // stopped) is rolled back; one that was open before belongs to the caller.
    TConnection *db = connection();
    const bool callersTransaction = db && db->inTransaction();
    auto rollBackScriptsTransaction = [&] {
        if (db && !callersTransaction && db->inTransaction()) {
            try {
                db->rollback();
            } catch (const TGException &) {
                // the failure of the script is what the user must see
            }
        }
    };
    try {
        // The engine is reused from run to run, so the former source and variables must go first.
        // The variables are added before compiling because the compiler has to know the names the
        // script uses.
        m_engine.clear();
        m_engine.setSource(source);
        m_engine.setParent(&TScriptUnit::global());
        AddScriptVariables(values);
        // A compile error is raised inside the try, so it also passes through the TGException
        // handler below and gets the run-error heading above its text and position.
        if (!m_engine.compile())
            throw TGException(
                gtr("%1 na %2!").arg(scriptMessageText(m_engine.errorMessage()), m_engine.errorPosition()));
        // The watch starts only after a successful compile. On leaving the block the script's
        // objects are freed first and the pulse is removed second, both before a handler below
        // runs, so a rollback takes place when those objects are already gone.
        const RunWatch watch(m_engine);
        // What the script made and left goes when the run ends, stopped or not,
        // and its memory back to the system.
        struct FreeObjects {
            TScriptEngine &engine;
            ~FreeObjects() { engine.freeScriptObjects(); }
        } freeObjects{m_engine};
        m_engine.execute();
    } catch (const EAbort &) {
        // Abort is passed on unchanged and without a message. This handler must stay ahead of the
        // general ones, which would turn a silent stop into a reported error.
        rollBackScriptsTransaction();
        throw;
    } catch (const EScriptRuntimeError &e) {
        rollBackScriptsTransaction();
        // The user's own Storno is no failure of the script: it is said so, and the run ends quietly.
        if (m_engine.stopRequested() && e.exceptionClassName() == u"EScriptTerminated"
            && e.message() == u"Script stopped") {
            // The stop request, the exception class and the text must all agree to get here. A
            // genuine script error that strikes after Storno was pressed fails that test and is
            // reported below as an error.
            InfoMsg(scriptMessageText(e.message()) + u'.');
            throw EAbort(QString());
        }
        throw TGException(gtr(kScriptRunError) + u'\r' + scriptMessageText(e.message()));
    } catch (const TGException &e) {
        rollBackScriptsTransaction();
        throw TGException(gtr(kScriptRunError) + u'\r' + scriptMessageText(e.message()));
    } catch (const std::exception &e) {
        rollBackScriptsTransaction();
        throw TGException(gtr(kScriptRunError) + u'\r' + scriptMessageText(QString::fromUtf8(e.what())));
    }
}

void TScriptManager::AddScriptVariables(const TGConfigurationContainer *values)
{
    m_engine.addObject(QStringLiteral("connection"), connection());
    if (m_variablesHook) {
        TGConfigurationContainer published;
        // The hook fills a container of its own, which then takes the same path as the user
        // variables, so elements of types that scriptVariable refuses are left out here too.
        m_variablesHook(published);
        AddContainerVariables(published);
    }
    if (values)
        AddContainerVariables(*values);
}

void TScriptManager::AddContainerVariables(const TGConfigurationContainer &container)
{
    for (int i = 0; i < container.currentGetCountOfElements(); ++i) {
        QString typeName;
        TScriptValue value;
        if (scriptVariable(*container.currentGetElement(i), typeName, value))
            m_engine.addVariable(container.currentGetNameOfElement(i), typeName, value);
    }
}

// --- the script container ---

std::unique_ptr<TGConfigurationContainer> TScriptManager::GetUserVariableValues(
    const TGConfigurationContainer &script, const TGConfigurationContainer *values)
{
    const TGConfigurationContainer *definitions = script.currentFindElement(kVariableDefinitions);
    // Null means that the script has no block of definitions at all; a block without usable
    // definitions gives an empty container instead. RunSource accepts both.
    if (!definitions || !definitions->isContainer())
        return nullptr;
    auto result = TGConfigurationContainer::Create();
    for (int i = 0; i < definitions->currentGetCountOfElements(); ++i) {
        const QString name = definitions->currentGetNameOfElement(i);
        const TGConfigurationContainer *definition = definitions->currentGetElement(i);
        // The definitions lead the loop, so a stored user value whose variable no longer exists is
        // not published. A definition without a usable DefaultValue has no type and is skipped.
        const TGConfigurationContainer *fallback =
            definition->isContainer() ? definition->currentFindElement(kDefaultValue) : nullptr;
        if (!fallback || !isUserVariableType(fallback->type()))
            continue;
        const TGConfigurationContainer *user = values ? values->currentFindElement(name) : nullptr;
        // A user value counts only while its type equals that of the default. If the default is
        // the Integer 5 and the stored value is still the String "7", the script gets 5.
        const TGConfigurationContainer &chosen = user && user->type() == fallback->type() ? *user : *fallback;
        result->currentAddItem(name, copyValueElement(chosen));
    }
    return result;
}

QString TScriptManager::LoadSourceCode(const TGConfigurationContainer &script)
{
    if (IsLocked(script)) {
        // A locked script that has no masked source yet gives an empty text, and unmasking is not
        // tried on empty bytes.
        const QByteArray masked = script.currentGetBinaryObjectDefault(kCryptedSourceCode);
        return masked.isEmpty() ? QString() : ScriptLock::unmaskSource(masked);
    }
    return script.currentGetStringDefault(kSourceCode, QString());
}

void TScriptManager::StoreSourceCode(TGConfigurationContainer &script, const QString &text)
{
    // The form follows the lock as it stands now. To set or remove a password, load the source,
    // call StorePassword and then store the source again; otherwise LoadSourceCode looks for the
    // element that was not written. The other form is deleted each time, so a locked script keeps
    // no plain text beside the masked one.
    if (IsLocked(script)) {
        script.currentDeleteItem(kSourceCode);
        script.currentSetBinaryObject(kCryptedSourceCode, ScriptLock::maskSource(text), true);
    } else {
        script.currentDeleteItem(kCryptedSourceCode);
        if (text.isEmpty())
            script.currentDeleteItem(kSourceCode);
        else
            script.currentSetString(kSourceCode, text, true);
    }
}

void TScriptManager::StorePassword(TGConfigurationContainer &script, const QString &text)
{
    // The old password goes in any case, so an empty text simply unlocks the script.
    script.currentDeleteItem(kPWD);
    if (!text.isEmpty())
        script.currentSetBinaryObject(kPWD, PasswordHash::hash(text), true);
}

bool TScriptManager::IsLocked(const TGConfigurationContainer &script)
{
    return script.currentFindElement(kPWD) != nullptr;
}

bool TScriptManager::PasswordMatches(const TGConfigurationContainer &script, const QString &typed)
{
    const TGConfigurationContainer *pwd = script.currentFindElement(kPWD);
    // A script without a password accepts whatever was typed, an empty text included.
    if (!pwd)
        return true;
    // The type of the stored element selects the comparison. A PWD element of another type matches
    // nothing, so such a script stays locked.
    if (pwd->isBinaryObject())
        return ScriptLock::binaryPasswordMatches(pwd->binaryValue(), typed);
    if (pwd->isString())
        return ScriptLock::textPasswordMatches(pwd->readAsString(), typed);
    return false;
}

bool TScriptManager::HasLegacyPassword(const TGConfigurationContainer &script)
{
    const TGConfigurationContainer *pwd = script.currentFindElement(kPWD);
    // True for a password kept as text and for binary data that PasswordHash does not recognise as
    // its own; false when there is no password.
    return pwd && !(pwd->isBinaryObject() && PasswordHash::isHash(pwd->binaryValue()));
}

// --- the store ---

bool TScriptManager::ScriptExists(const QString &category, const QString &name)
{
    TWaitCursor wait;
    return m_store.exists(category, name);
}

void TScriptManager::GetCategoryNames(QStringList &list)
{
    TWaitCursor wait;
    list = m_store.categoryNames();
}

bool TScriptManager::DeleteScript(const QString &category, const QString &name)
{
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zrušit skript s názvem \"%1\" v kategorii \"%2\"?").arg(name, category),
                  false))
        return false;
    // A script that vanished while the question was open leaves nothing to remove and raises no
    // error.
    if (const std::optional<TScriptKey> key = m_store.find(category, name))
        m_store.remove(*key);
    DB_AddRecordToLog(connection(), applicationID(), m_userName,
                      QStringLiteral("Zrušen skript s názvem \"%1\" v kategorii \"%2\".").arg(name, category),
                      kScriptManagerLogCategory);
    return true;
}

void TScriptManager::ImportScriptFromFile(const QString &fileName)
{
    TWaitCursor wait;
    TGConfigurationContainer script;
    script.loadFromFile(fileName);
    const QString category = script.currentGetString(kScriptCategoryName);
    // Only the last suffix is cut off: "Report.v2.NES" gives the name "Report.v2".
    const QString name = QFileInfo(fileName).completeBaseName();
    // A file named only ".NES" names no script.
    if (name.trimmed().isEmpty())
        throw TGException(QStringLiteral("Název skriptu musí být zadán!"));

    std::unique_ptr<TDataSet> row;
    if (const std::optional<TScriptKey> key = m_store.find(category, name)) {
        if (!QuestMsg(QStringLiteral("Skript s názvem \"%1\" v kategorii \"%2\" již existuje.\r\nPřejete si skript přepsat?")
                          .arg(name, category),
                      false))
            return;
        // Overwriting edits the existing row and leaves its UserVarValuesCCF alone, so the user's
        // values survive the import. Refusing the question returns before any row is opened.
        row = m_store.openRow(*key);
        row->edit();
    } else {
        row = m_store.openEmpty();
        row->insert();
        row->fieldByName(QStringLiteral("applicationID")).setValue(applicationID());
        row->fieldByName(QStringLiteral("ScriptCategoryName")).setValue(category);
        row->fieldByName(QStringLiteral("ScriptName")).setValue(name);
    }
    withManagerRow(*row, [&] {
        row->fieldByName(QStringLiteral("GSystem")).setValue(0);
        row->fieldByName(QStringLiteral("GModified")).setValue(1);
        row->fieldByName(QStringLiteral("GComment")).setValue(script.currentGetStringDefault(kComment, QString()));
        // Category and comment have columns of their own in the table, so they are dropped from
        // the container once they have been read. ExportScriptToFile puts them back.
        script.currentDeleteItem(kScriptCategoryName);
        script.currentDeleteItem(kComment);
        storeToBlobField(script, row->fieldByName(QStringLiteral("ScriptCCF")));
        row->post();
    });
}

QString TScriptManager::exportFilePath(const QString &folder, const QString &name)
{
    // The path is built before the name is checked because the message quotes it. A name such as
    // "A/B" is refused, since it would point into a subfolder A.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".NES"));
    if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(0)))
        throw TGException(QStringLiteral("Chyba při ukládání souboru: \"%1\" !\r"
                                         "Název skriptu nelze použít jako název souboru.")
                              .arg(path));
    return path;
}

void TScriptManager::ExportScriptToFile(const QString &category, const QString &name, const QString &folder)
{
    TWaitCursor wait;
    const std::optional<TScriptKey> key = m_store.find(category, name);
    const std::optional<TScriptRow> row = key ? m_store.row(*key) : std::nullopt;
    if (!row)
        throw TGException(notFoundMessage(category, name));
    TGConfigurationContainer script;
    // A script with no stored container is still exported, as a file that holds just its category
    // and comment.
    if (!row->scriptCCF.isEmpty())
        script.loadFromBytes(row->scriptCCF);
    // Import takes the category from inside the file and the script's name from the file name, so
    // the category has to be written here. The values come from the row, not from the arguments.
    script.currentSetString(kScriptCategoryName, row->category, true);
    script.currentSetString(kComment, row->comment, true);
    const QString path = exportFilePath(folder, row->name);
    if (QFileInfo::exists(path)) {
        if (!QuestMsg(QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(path), true))
            return;
    }
    script.saveToFile(path);
}

void TScriptManager::SaveUserVariableValues(TScriptRow &read, const TGConfigurationContainer &values)
{
    TWaitCursor wait;
    const std::optional<TScriptKey> key = m_store.find(read.category, read.name);
    std::unique_ptr<TDataSet> row = key ? m_store.openRow(*key) : nullptr;
    if (!row || row->isEmpty())
        throw TGException(kSaveValuesError + u'\r' + notFoundMessage(read.category, read.name));
    try {
        // The row as it is now is checked against what the caller read earlier. This comes before
        // the edit, so a failed check leaves the row untouched.
        read.asRead.check(*row);
        withManagerRow(*row, [&] {
            if (!row->isEditing())
                row->edit();
            storeToBlobField(values, row->fieldByName(QStringLiteral("UserVarValuesCCF")));
            row->post();
        });
    } catch (const TGException &e) {
        throw TGException(kSaveValuesError + u'\r' + e.message());
    }
    // After the post the caller's copy is brought up to the stored row. Without this, the next
    // save from the same copy would be checked against the state before this one.
    read.userValuesCCF = row->fieldByName(QStringLiteral("UserVarValuesCCF")).asBytes();
    read.asRead = TRowAsRead(*row, SystemTableNames::SYS_SCR);
}
