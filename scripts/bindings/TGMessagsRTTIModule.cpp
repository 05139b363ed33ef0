/*
 * Registers the message boxes and input dialogs as script functions. An entry pairs a Pascal
 * declaration and a Czech description with a lambda, which reads the arguments by zero-based
 * position and calls the C++ routine. Plain messages return an empty value and questions return
 * the user's choice. The two input dialogs also write the entered text back through a var
 * parameter.
 */
#include "TGMessagsRTTIModule.h"

#include "BindingTable.h"
#include "GMessags.h"

using C = TScriptCall;

TGMessagsRTTIModule::TGMessagsRTTIModule(TScriptUnit &unit)
{
    // Scripts have no forms of their own to pass: a dialog is placed over the
    // active form whatever OwnerForm holds.
    registerBindings(
        unit, QStringLiteral("G Messages"),
        {
            {u"procedure ErrorMsg (SText: String)"_qs, u"Chybové hlášení"_qs,
             [](C &c) { ErrorMsg(c.asString(0)); return TScriptValue(); }},
            {u"procedure InfoMsg (SText: String)"_qs, u"Informační hlášení"_qs,
             [](C &c) { InfoMsg(c.asString(0)); return TScriptValue(); }},
            {u"procedure WarnInfoMsg (SText: String)"_qs, u"Varovné hlášení"_qs,
             [](C &c) { WarnInfoMsg(c.asString(0)); return TScriptValue(); }},
            {u"function WarnQuestMsg (SText: String; OKActive: Boolean): Boolean"_qs,
             u"Varovné hlášení se dvěma tlačítky : OK a STORNO"_qs,
             [](C &c) { return TScriptValue(WarnQuestMsg(c.asString(0), c.asBoolean(1))); }},
            {u"function QuestMsg (SText: String; AnoActive: Boolean): Boolean"_qs, u"Dotazové hlášení ANO-NE"_qs,
             [](C &c) { return TScriptValue(QuestMsg(c.asString(0), c.asBoolean(1))); }},
            {u"function CancelQuestMsg (SText: String; AnoActive: Boolean): TModalResult"_qs,
             u"Dotazové hlášení ANO-NE-STORNO"_qs,
             [](C &c) { return TScriptValue(CancelQuestMsg(c.asString(0), c.asBoolean(1))); }},
            {u"function Input(OwnerForm: TCustomForm; FormTitle, MessageTitle: String; MaxChars: Integer;var EditText: String): Boolean"_qs,
             u"Formulář pro zadání řetězce"_qs,
             [](C &c) {
                 // Names sharing one type still count one by one: OwnerForm is 0, FormTitle 1,
                 // MessageTitle 2, MaxChars 3 and EditText 4. The dialog works on this local copy
                 // of the script's text.
                 QString text = c.asString(4);
                 if (!Input(nullptr, c.asString(1), c.asString(2), c.asInteger(3), text))
                     return TScriptValue(false);
                 // Reached only after the dialog returned true, so on false the script's variable
                 // keeps its old text, whatever happened to the local copy.
                 c.setVar(4, TScriptValue(text));
                 return TScriptValue(true);
             }},
            {u"function InputPassword(OwnerForm: TCustomForm; FormTitle, MessageTitle: String; MaxChars: Integer;PasswordChar:Char; var EditText: String): Boolean"_qs,
             u"Formulář pro zadání hesla"_qs,
             [](C &c) {
                 // PasswordChar takes position 4 here, which moves the var text to 5; setVar below
                 // must use the same number.
                 QString text = c.asString(5);
                 if (!InputPassword(nullptr, c.asString(1), c.asString(2), c.asInteger(3), c.asChar(4), text))
                     return TScriptValue(false);
                 c.setVar(5, TScriptValue(text));
                 return TScriptValue(true);
             }},
        });
}
