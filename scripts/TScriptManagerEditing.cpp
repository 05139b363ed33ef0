// The script manager's operations that open windows: the editor, the password
// question and the user values dialog.
#include "TScriptManager.h"

#include "ContainerBlob.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "TDataSet.h"
#include "TFrm_ScriptEditor.h"
#include "TUserVariableValuesForm.h"

#include <QApplication>

namespace {

// Runs the body and hands back its result. If anything is thrown while the row is still in insert
// or edit state, the pending change is cancelled and the same exception goes on to the caller. A
// plain false return cancels nothing, so a caller that leaves an insert pending has to drop it
// itself.
template <class F>
auto withEditedRow(TDataSet &row, F body)
{
    try {
        return body();
    } catch (...) {
        if (row.isEditing())
            row.cancel();
        throw;
    }
}

} // namespace

// The insert stays pending while the editor is open; only the post in editRow stores it. The key
// fields and description are set first because editRow reads them back from the row to fill the
// session. A locked container given in `from` makes editRow ask for its password here too.
bool TScriptManager::NewScript(const QString &category, const QString &name, const QString &description,
                               const TGConfigurationContainer *from)
{
    std::unique_ptr<TDataSet> row = m_store.openEmpty();
    const bool stored = withEditedRow(*row, [&] {
        row->insert();
        row->fieldByName(QStringLiteral("applicationID")).setValue(applicationID());
        row->fieldByName(QStringLiteral("ScriptCategoryName")).setValue(category);
        row->fieldByName(QStringLiteral("ScriptName")).setValue(name);
        row->fieldByName(QStringLiteral("GSystem")).setValue(0);
        row->fieldByName(QStringLiteral("GModified")).setValue(1);
        if (from)
            storeToBlobField(*from, row->fieldByName(QStringLiteral("ScriptCCF")));
        if (!description.isEmpty())
            row->fieldByName(QStringLiteral("GComment")).setValue(description);
        return editRow(*row, true);
    });
    // Closing drops an insert the editor did not store.
    row->close();
    return stored;
}

bool TScriptManager::EditScript(const QString &category, const QString &name)
{
    std::unique_ptr<TDataSet> row = m_store.openRow(requireKey(category, name));
    // The row is selected by its exact stored key, so it can be gone by now if it was deleted
    // after the lookup.
    if (row->isEmpty())
        throw TGException(notFoundMessage(category, name));
    return editRow(*row, false);
}

// Returns false on a cancelled question, a wrong password or an editor closed without saving, in
// each case before the row is written.
bool TScriptManager::editRow(TDataSet &row, bool isNew)
{
    TGConfigurationContainer script, values;
    loadFromBlobField(script, row.fieldByName(QStringLiteral("ScriptCCF")));
    loadFromBlobField(values, row.fieldByName(QStringLiteral("UserVarValuesCCF")));

    QString password;
    if (IsLocked(script)) {
        if (!askPassword(password))
            return false;
        if (!PasswordMatches(script, password)) {
            ErrorMsg(QStringLiteral("Neplatné heslo!"));
            return false;
        }
    }

    // The editor's tree lists the variables the script sees.
    m_engine.clear();
    m_engine.setParent(&TScriptUnit::global());
    // The temporary result lives until the call ends. It is null when the script defines no
    // variables.
    AddScriptVariables(GetUserVariableValues(script, &values).get());

    TScriptEditSession session;
    session.category = row.fieldByName(QStringLiteral("ScriptCategoryName")).asString();
    session.name = row.fieldByName(QStringLiteral("ScriptName")).asString();
    session.description = row.fieldByName(QStringLiteral("GComment")).asString();
    // The session points at locals of this method, so the editor must not keep these pointers
    // after it closes.
    session.script = &script;
    session.userValues = &values;
    session.password = password;
    session.isNew = isNew;
    if (!openEditor(session))
        return false;

    // A password kept in an older reversible form becomes a hash now that it is known.
    if (HasLegacyPassword(script) && !session.password.isEmpty()) {
        // The source is read before the password entry changes and stored after it, because
        // StoreSourceCode chooses the form by the password the script then holds.
        const QString source = LoadSourceCode(script);
        StorePassword(script, session.password);
        StoreSourceCode(script, source);
    }
    return withEditedRow(row, [&] {
        // A row from NewScript is already in insert state; one from EditScript still has to enter
        // edit state.
        if (!row.isEditing())
            row.edit();
        // Must precede storeToBlobField, or the creation time would miss the stored container.
        if (isNew)
            script.currentSetDateTime(QStringLiteral("CreateDateTime"), Now(), true);
        storeToBlobField(script, row.fieldByName(QStringLiteral("ScriptCCF")));
        // The key fields and user values are not written back, so changes to them in the session
        // do not reach the row.
        row.fieldByName(QStringLiteral("GComment")).setValue(session.description);
        row.fieldByName(QStringLiteral("GModified")).setValue(1);
        row.post();
        return true;
    });
}

// Asks for no password, even for a locked script: the script container only supplies the variable
// definitions and is not written back.
bool TScriptManager::EditUserVariableValues(const QString &category, const QString &name,
                                            TGConfigurationContainer *settings)
{
    std::unique_ptr<TDataSet> row = m_store.openRow(requireKey(category, name));
    if (row->isEmpty())
        throw TGException(notFoundMessage(category, name));
    TGConfigurationContainer script, values;
    loadFromBlobField(script, row->fieldByName(QStringLiteral("ScriptCCF")));
    loadFromBlobField(values, row->fieldByName(QStringLiteral("UserVarValuesCCF")));
    if (!openUserValues(values, script, settings))
        return false;
    return withEditedRow(*row, [&] {
        if (!row->isEditing())
            row->edit();
        storeToBlobField(values, row->fieldByName(QStringLiteral("UserVarValuesCCF")));
        row->post();
        return true;
    });
}

bool TScriptManager::askPassword(QString &password)
{
    // Cleared so that nothing left in the caller's string reaches the dialog.
    password.clear();
    return InputPassword(QApplication::activeWindow(), QStringLiteral("Heslo"),
                         QStringLiteral("Skript je uzamčen zadejte heslo:"), 0, u'*', password);
}

bool TScriptManager::openEditor(TScriptEditSession &session)
{
    TFrm_ScriptEditor editor(QApplication::activeWindow(), session, this);
    return editor.exec() == QDialog::Accepted;
}

bool TScriptManager::openUserValues(TGConfigurationContainer &values, const TGConfigurationContainer &script,
                                    TGConfigurationContainer *settings)
{
    TUserVariableValuesForm form(applicationMainForm(), values, script, settings);
    // OK without a change counts as false, which spares the caller a needless write.
    return form.exec() == QDialog::Accepted && form.modified();
}
