// The classes every script sees: TObject, the exception classes of the
// platform, the string lists, and the names of the component and form classes
// that binding modules hang their own classes and parameters on.
#include "ScriptLibraries.h"

#include "FormatRoutines.h"
#include "ScriptRuntime.h"
#include "TScriptEngine.h"
#include "TScriptUnit.h"
#include "TStringList.h"

namespace kvorix::script {

namespace {

// Turns a script argument into the native list behind it. A nil argument gives nullptr, which the
// callers must handle: AddStrings then does nothing, Assign clears the receiver. An object goes
// through requireInstance() with the class before the static_cast, because the cast itself checks
// nothing.
TStringList *listOf(const TScriptValue &v, const TScriptClass *cls)
{
    TScriptObject *o = v.toObject();
    return o ? static_cast<TStringList *>(requireInstance(o, cls)) : nullptr;
}

// Publishes Exception with its constructors and Message, then derives the other exception classes
// from it by name. TObject must be in the unit already, since it is named here as the parent.
void registerExceptions(TScriptUnit &u)
{
    TScriptClass &e = u.addClass<ScriptException>(QStringLiteral("Exception"), QStringLiteral("TObject"));
    // Caught in a loop, exception objects would otherwise pile up until the run's end.
    e.setFreedWhenUnreachable(true);
    e.addConstructor(u"constructor Create(const Msg: String)"_qs, [](TScriptCall &c) -> void * {
        return new ScriptException{c.asString(0), nullptr, false};
    });
    // The format text and its arguments are merged once, at construction, so the object carries
    // finished text. A null array stands for no arguments and is passed on as an empty vector.
    e.addConstructor(u"constructor CreateFmt(const Msg: String; const Args: array of const)"_qs,
                     [](TScriptCall &c) -> void * {
                         const TScriptArray *a = c[1].toArray();
                         const QString text = format(c.asString(0), a ? a->items : std::vector<TScriptValue>(),
                                                     c.formatSettings());
                         return new ScriptException{text, nullptr, false};
                     });
    e.addProperty(
        QStringLiteral("Message"), QStringLiteral("String"),
        [](void *self, TScriptCall &) { return TScriptValue(static_cast<ScriptException *>(self)->message); },
        [](void *self, TScriptCall &c, const TScriptValue &v) {
            // Assigning Message from a script also sets messageChanged, so an assigned text can
            // later be told from one that was not touched.
            auto *x = static_cast<ScriptException *>(self);
            x->message = v.toString(&c.formatSettings());
            x->messageChanged = true;
        });

    // The platform's hierarchy of the exceptions the engine and the data layer raise.
    const char *tree[][2] = {
        {"EAbort", "Exception"},           {"EConvertError", "Exception"},    {"EIntError", "Exception"},
        {"EDivByZero", "EIntError"},       {"ERangeError", "EIntError"},      {"EIntOverflow", "EIntError"},
        {"EMathError", "Exception"},       {"EInvalidOp", "EMathError"},      {"EZeroDivide", "EMathError"},
        {"EOverflow", "EMathError"},       {"EUnderflow", "EMathError"},      {"EInvalidCast", "Exception"},
        {"EInvalidPointer", "Exception"},  {"EExternal", "Exception"},        {"EAccessViolation", "EExternal"},
        {"EStackOverflow", "EExternal"},   {"EOutOfMemory", "Exception"},     {"EVariantError", "Exception"},
        {"EVariantTypeCastError", "EVariantError"}, {"EListError", "Exception"},
        {"EStringListError", "EListError"}, {"EDatabaseError", "Exception"}, {"EInOutError", "Exception"},
    };
    // Parents stand before their children in the table (EIntError before EDivByZero, EListError
    // before EStringListError), so a parent is registered by the time a child names it. Keep that
    // order when adding a row.
    for (const auto &pair : tree)
        u.addClass(QLatin1String(pair[0]), QLatin1String(pair[1]));
}

// Publishes one native class under two script classes: TStrings carries the members for content
// and text, TStringList adds the constructor, sorting and searching. A script therefore creates a
// TStringList but can declare its parameters as TStrings.
void registerStrings(TScriptUnit &u)
{
    using L = TStringList;
    TScriptClass &s = u.addClass<TStringList>(QStringLiteral("TStrings"), QStringLiteral("TPersistent"));
    // Captured by the AddStrings and Assign handlers, which run after this function has returned,
    // so the class object must stay at this address for as long as they can be called.
    const TScriptClass *stringsClass = &s;
    s.method<L>(u"function Add(const S: String): Integer"_qs, [](L &l, TScriptCall &c) { return qint64(l.add(c.asString(0))); });
    s.method<L>(u"procedure Insert(Index: Integer; const S: String)"_qs,
                [](L &l, TScriptCall &c) { l.insert(c.asInteger(0), c.asString(1)); });
    s.method<L>(u"procedure Delete(Index: Integer)"_qs, [](L &l, TScriptCall &c) { l.remove(c.asInteger(0)); });
    s.method<L>(u"procedure Clear"_qs, [](L &l, TScriptCall &) { l.clear(); });
    s.method<L>(u"function IndexOf(const S: String): Integer"_qs,
                [](L &l, TScriptCall &c) { return qint64(l.indexOf(c.asString(0))); });
    s.method<L>(u"function IndexOfName(const Name: String): Integer"_qs,
                [](L &l, TScriptCall &c) { return qint64(l.indexOfName(c.asString(0))); });
    s.method<L>(u"procedure Exchange(Index1, Index2: Integer)"_qs,
                [](L &l, TScriptCall &c) { l.exchange(c.asInteger(0), c.asInteger(1)); });
    s.method<L>(u"procedure AddStrings(Strings: TStrings)"_qs, [stringsClass](L &l, TScriptCall &c) {
        if (TStringList *other = listOf(c[0], stringsClass))
            l.addStrings(*other);
    });
    // The parameter is declared as TPersistent, so a script may pass an object that is not a list;
    // listOf() tests for that at the call. Here nil empties the receiver, whereas AddStrings
    // ignores it.
    s.method<L>(u"procedure Assign(Source: TPersistent)"_qs, [stringsClass](L &l, TScriptCall &c) {
        if (TStringList *other = listOf(c[0], stringsClass))
            l.assign(*other);
        else
            l.clear();
    });
    s.method<L>(u"procedure LoadFromFile(const FileName: String)"_qs,
                [](L &l, TScriptCall &c) {
                    c.requireOutsideAccess(QStringLiteral("číst soubory"));
                    l.loadFromFile(c.asString(0));
                });
    s.method<L>(u"procedure SaveToFile(const FileName: String)"_qs,
                [](L &l, TScriptCall &c) { l.saveToFile(c.asString(0)); });
    // Registered with a getter alone. The compiler refuses an assignment to a property without a
    // setter, so a script changes the count through the methods of the list.
    s.property<L>(u"Count"_qs, u"Integer"_qs, [](L &l) { return qint64(l.count()); });
    s.property<L>(u"Text"_qs, u"String"_qs, [](L &l) { return l.text(); },
                  [](L &l, const TScriptValue &v) { l.setText(v.toString()); });
    s.property<L>(u"CommaText"_qs, u"String"_qs, [](L &l) { return l.commaText(); },
                  [](L &l, const TScriptValue &v) { l.setCommaText(v.toString()); });
    s.property<L>(u"DelimitedText"_qs, u"String"_qs, [](L &l) { return l.delimitedText(); },
                  [](L &l, const TScriptValue &v) { l.setDelimitedText(v.toString()); });
    // A script Char travels as text here: the getter wraps the character in a string and the
    // setter takes the first character, so ';,' sets ';'. An empty text sets the null QChar,
    // because at(0) needs at least one character. QuoteChar works the same way.
    s.property<L>(u"Delimiter"_qs, u"Char"_qs, [](L &l) { return QString(l.delimiter()); },
                  [](L &l, const TScriptValue &v) { l.setDelimiter(v.toString().isEmpty() ? QChar() : v.toString().at(0)); });
    s.property<L>(u"QuoteChar"_qs, u"Char"_qs, [](L &l) { return QString(l.quoteChar()); },
                  [](L &l, const TScriptValue &v) { l.setQuoteChar(v.toString().isEmpty() ? QChar() : v.toString().at(0)); });
    s.property<L>(u"StrictDelimiter"_qs, u"Boolean"_qs, [](L &l) { return l.strictDelimiter(); },
                  [](L &l, const TScriptValue &v) { l.setStrictDelimiter(v.toBoolean()); });
    // The index arrives as argument 0 of the call and the assigned text separately in v. The index
    // is handed on unchanged, so its range is a matter for get() and put().
    s.addIndexedProperty(
        u"Strings"_qs, u"Integer"_qs, u"String"_qs,
        [](void *self, TScriptCall &c) { return TScriptValue(static_cast<L *>(self)->get(c.asInteger(0))); },
        [](void *self, TScriptCall &c, const TScriptValue &v) { static_cast<L *>(self)->put(c.asInteger(0), v.toString()); },
        true);
    s.addIndexedProperty(u"Names"_qs, u"Integer"_qs, u"String"_qs, [](void *self, TScriptCall &c) {
        return TScriptValue(static_cast<L *>(self)->name(c.asInteger(0)));
    });
    // Indexed by a name rather than a number, so argument 0 is read as text here, while
    // ValueFromIndex reads it as an integer.
    s.addIndexedProperty(
        u"Values"_qs, u"String"_qs, u"String"_qs,
        [](void *self, TScriptCall &c) { return TScriptValue(static_cast<L *>(self)->value(c.asString(0))); },
        [](void *self, TScriptCall &c, const TScriptValue &v) {
            static_cast<L *>(self)->setValue(c.asString(0), v.toString());
        });
    s.addIndexedProperty(
        u"ValueFromIndex"_qs, u"Integer"_qs, u"String"_qs,
        [](void *self, TScriptCall &c) { return TScriptValue(static_cast<L *>(self)->valueFromIndex(c.asInteger(0))); },
        [](void *self, TScriptCall &c, const TScriptValue &v) {
            static_cast<L *>(self)->setValueFromIndex(c.asInteger(0), v.toString());
        });

    // The Duplicates property below moves the setting as a plain number in both directions, so the
    // order of these names must match TStringList::Duplicates. A name inserted in just one of the
    // two would shift the meaning of those after it.
    u.addEnum(QStringLiteral("TDuplicates"), {u"dupIgnore"_qs, u"dupAccept"_qs, u"dupError"_qs});
    TScriptClass &l = u.addClass<TStringList, TStringList>(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
    l.addConstructor(u"constructor Create"_qs, [](TScriptCall &) -> void * { return new TStringList; });
    l.method<L>(u"procedure Sort"_qs, [](L &list, TScriptCall &) { list.sort(); });
    // The position goes back through the var parameter whether or not the text was found, so the
    // script's Index is overwritten even when the result is False.
    l.method<L>(u"function Find(const S: String; var Index: Integer): Boolean"_qs, [](L &list, TScriptCall &c) {
        int at = 0;
        const bool found = list.find(c.asString(0), at);
        c.setVar(1, qint64(at));
        return found;
    });
    l.property<L>(u"Sorted"_qs, u"Boolean"_qs, [](L &list) { return list.sorted(); },
                  [](L &list, const TScriptValue &v) { list.setSorted(v.toBoolean()); });
    l.property<L>(u"Duplicates"_qs, u"TDuplicates"_qs, [](L &list) { return qint64(list.duplicates()); },
                  [](L &list, const TScriptValue &v) { list.setDuplicates(TStringList::Duplicates(v.toInt64())); });
    l.property<L>(u"CaseSensitive"_qs, u"Boolean"_qs, [](L &list) { return list.caseSensitive(); },
                  [](L &list, const TScriptValue &v) { list.setCaseSensitive(v.toBoolean()); });
}

} // namespace

// The order of the calls follows the hierarchy. TObject comes first, TPersistent before
// registerStrings() names it as the parent of TStrings, and each window class after the class it
// extends. A new class belongs below its parent.
void registerClassesLibrary(TScriptUnit &u)
{
    TScriptClass &object = u.addClass(QStringLiteral("TObject"), QString());
    // Free and ClassName are compiled into the engine's own nodes; these
    // entries give them their declarations in the editor's tree.
    object.addMethod(u"procedure Free"_qs, [](void *, TScriptCall &) { return TScriptValue(); });
    object.addMethod(u"function ClassName: String"_qs, [](void *, TScriptCall &) { return TScriptValue(); });
    u.addClass(QStringLiteral("TPersistent"), QStringLiteral("TObject"));
    u.addClass(QStringLiteral("TComponent"), QStringLiteral("TPersistent"));
    // Window classes: the engine makes no windows; binding modules publish
    // theirs under these parents and take them as parameters.
    u.addClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
    u.addClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"));
    u.addClass(QStringLiteral("TCustomForm"), QStringLiteral("TWinControl"));
    u.addClass(QStringLiteral("TForm"), QStringLiteral("TCustomForm"));
    registerExceptions(u);
    registerStrings(u);
}

} // namespace kvorix::script
