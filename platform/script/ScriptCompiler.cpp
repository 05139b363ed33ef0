/*
 * Turns the syntax tree of a script into runnable nodes: names are resolved, types checked and
 * converted, and constant expressions computed on the way. An expression that names something
 * first becomes an Item through designator(), and toValue() or call() makes a typed node of it;
 * statements are built over those nodes. The methods share the current scope chain and code
 * context, which are set up for the main block and swapped for each routine body. Within a block
 * the declarations are handled first, then the routine bodies, then the statements, so a body can
 * use names declared after it.
 */
#include "ScriptCompiler.h"

#include "EScriptError.h"
#include "ScriptParser.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace kvorix::script {

namespace {

// Does not return, so a method with a result may end in a call to it. Compiling stops at the error
// raised here; there is no recovery that would go on to collect more.
[[noreturn]] void fail(Pos p, const QString &message)
{
    throw EScriptError(message, p.line, p.col);
}

// Script names ignore case, so the scopes and the intrinsic table are keyed by the folded form:
// 'MyVar' and 'MYVAR' both give 'myvar'. A name stored in a scope without passing through here
// would not be found again.
QString key(const QString &name)
{
    return name.toCaseFolded();
}

bool isStringy(const ScriptType *t)
{
    return t->kind == TypeKind::String || t->kind == TypeKind::Char;
}

bool isIntegral(const ScriptType *t)
{
    return t->kind == TypeKind::Integer;
}

bool isNumber(const ScriptType *t)
{
    return t->isNumeric();
}

// The names of the first two rows give a value and are compiled by intrinsic(); those of the third
// are statements and are compiled by intrinsicStatement(). A new name needs an entry here, one in
// intrinsicNames() and a case in the matching method.
enum class IntrinsicName {
    Length, High, Low, Ord, Chr, Abs, Round, Trunc, Assigned, Odd, Sqr, Succ, Pred, Copy, Pos, IntToStr, UpCase,
    Max, Min, Concat, SizeOf,
    Inc, Dec, SetLength, Delete, Insert, FreeAndNil, Exit, Break, Continue, Include, Exclude, Str, Val,
};

// The keys must be written in lower case, because they are looked up with the result of key(). The
// table is built on the first call and shared from then on.
const QHash<QString, IntrinsicName> &intrinsicNames()
{
    static const QHash<QString, IntrinsicName> names = {
        {u"length"_qs, IntrinsicName::Length},     {u"high"_qs, IntrinsicName::High},
        {u"low"_qs, IntrinsicName::Low},           {u"ord"_qs, IntrinsicName::Ord},
        {u"chr"_qs, IntrinsicName::Chr},           {u"abs"_qs, IntrinsicName::Abs},
        {u"round"_qs, IntrinsicName::Round},       {u"trunc"_qs, IntrinsicName::Trunc},
        {u"assigned"_qs, IntrinsicName::Assigned}, {u"odd"_qs, IntrinsicName::Odd},
        {u"sqr"_qs, IntrinsicName::Sqr},           {u"succ"_qs, IntrinsicName::Succ},
        {u"pred"_qs, IntrinsicName::Pred},         {u"copy"_qs, IntrinsicName::Copy},
        {u"pos"_qs, IntrinsicName::Pos},           {u"inttostr"_qs, IntrinsicName::IntToStr},
        {u"upcase"_qs, IntrinsicName::UpCase},     {u"inc"_qs, IntrinsicName::Inc},
        {u"dec"_qs, IntrinsicName::Dec},           {u"setlength"_qs, IntrinsicName::SetLength},
        {u"delete"_qs, IntrinsicName::Delete},     {u"insert"_qs, IntrinsicName::Insert},
        {u"freeandnil"_qs, IntrinsicName::FreeAndNil}, {u"exit"_qs, IntrinsicName::Exit},
        {u"break"_qs, IntrinsicName::Break},       {u"continue"_qs, IntrinsicName::Continue},
        {u"max"_qs, IntrinsicName::Max},           {u"min"_qs, IntrinsicName::Min},
        {u"concat"_qs, IntrinsicName::Concat},     {u"include"_qs, IntrinsicName::Include},
        {u"exclude"_qs, IntrinsicName::Exclude},   {u"str"_qs, IntrinsicName::Str},
        {u"val"_qs, IntrinsicName::Val},           {u"sizeof"_qs, IntrinsicName::SizeOf},
    };
    return names;
}

// What a scope knows about one name. Which fields count depends on the kind: a Var has type, level
// and slot, a Const type and value, a Type just its type, and a RoutineSym its routine and the
// forward mark.
struct Sym {
    enum Kind { Var, Const, Type, RoutineSym } kind = Var;
    const ScriptType *type = nullptr;
    // Nesting depth of the code that owns the slot: 0 for the main block, 1 for a routine declared
    // there, 2 for a routine nested in that one. locOf() compares it with the depth of the code
    // being compiled.
    int level = 0;
    int slot = 0;
    // Set for var and out parameters, whose slot refers to the caller's variable. It makes locOf()
    // choose LocalRef or OuterRef instead of the plain forms.
    bool isRef = false;
    bool readOnly = false;
    TScriptValue value;
    Routine *routine = nullptr;
    // True from a forward heading until declareRoutine() meets the routine with its body. A mark
    // still set when compileBodies() ends is reported as an error.
    bool forward = false;
};

// One link of the chain searched from the innermost scope outwards. The chain holds plain
// pointers: the scopes live on the stack of the method that opened them, or in the vector of
// withStatement(), and must be unhooked before they go away.
struct Scope {
    Scope *parent = nullptr;
    int level = 0;
    QHash<QString, Sym> names;
    // A "with" scope: the members of the object in the slot.
    const TScriptClass *withClass = nullptr;
    const ScriptType *withType = nullptr;
    // The hidden slot that keeps the object, or -1 in an ordinary scope. In a with scope names
    // stays empty, and lookup() asks withClass for its members instead.
    int withSlot = -1;
};

// The code being compiled: the main block (level 0) or a routine's body.
struct CodeCtx {
    int level = 0;
    Routine *routine = nullptr;
    // Points to the slot list of the routine, or to the global types of the program for the main
    // block. newSlot() appends to it, so hidden slots and declared variables share one numbering.
    std::vector<const ScriptType *> *slotTypes = nullptr;
    // Number of loops around the statement being compiled. Break and Continue are refused at 0,
    // and since each routine body gets its own context, it starts at 0 again there.
    int loops = 0;
    // The control variables of the for loops now being compiled, innermost last. symItem() marks a
    // variable found here, which is how assignments to it and var arguments made from it are
    // refused.
    std::vector<std::pair<int, int>> loopVars; // (level, slot)
};

// The halfway stage between a name and a value. A bare name does not yet tell whether it will be
// called, indexed, assigned to, used as a cast or read, so designator() keeps what was found and
// the surrounding construct decides. The kind tells which of the fields are filled.
struct Item {
    enum Kind { None, Value, TypeRef, RoutineRef, FuncRef, MethodRef, PropRef, ClassRef, CtorRef, Intrinsic,
                StrChar, Free };
    Kind kind = None;
    ExprP value; // Value; the object for MethodRef, PropRef, Free; the text for StrChar
    ExprP index; // StrChar
    const ScriptType *type = nullptr;
    Routine *routine = nullptr;
    const TScriptUnit::Function *fn = nullptr;
    const TScriptClass::Member *member = nullptr;
    const TScriptClass *cls = nullptr;
    std::vector<HostArg> indexes;
    // For a PropRef: true once the indexes are complete. A property without indexes starts out
    // true, an indexed one turns true in index(); reading or assigning while it is false is
    // reported as missing parameters.
    bool indexed = false;
    IntrinsicName intrinsic = IntrinsicName::Length;
    QString name;
    Pos pos;
    bool readOnly = false;
    bool loopVar = false;
    // Set by call() alone. callStatement() uses it to accept a finished call as a statement while
    // refusing a plain value such as a variable.
    bool isCall = false;
};

} // namespace

struct Compiler::Impl {
    TScriptUnit &unit;
    const TScriptFormatSettings &fs;
    // Takes ownership of a type made while compiling and returns the pointer used from then on.
    // Nodes and signatures refer to types by plain pointer, so the keeper must hold them for as
    // long as those are in use.
    Keeper keep;
    // prog, scope and code are set while program() runs and are null otherwise. signatureOf() and
    // type() are also called without them, to read a declaration on its own, so what those two
    // reach must cope with a null scope.
    Program *prog = nullptr;
    Scope *scope = nullptr;
    CodeCtx *code = nullptr;

    Impl(TScriptUnit &u, const TScriptFormatSettings &f, Keeper k) : unit(u), fs(f), keep(std::move(k)) {}

    // ---- helpers ----

    const ScriptType *kept(std::unique_ptr<ScriptType> t) { return keep(std::move(t)); }

    // Reserves a slot in the code being compiled and returns its number. Slots are not reused:
    // after parameters in 0 and 1 and a result in 2, the first local variable gets 3.
    int newSlot(const ScriptType *t)
    {
        code->slotTypes->push_back(t);
        return int(code->slotTypes->size()) - 1;
    }

    // Says how the code being compiled reaches a slot. Level 0 is global from anywhere, the same
    // level is local, and anything between is found by going outwards: code at level 3 reaches a
    // variable of level 1 in 3 - 1 = 2 hops. The level asked for must belong to an enclosing piece
    // of code.
    VarLoc locOf(int level, int slot, bool isRef) const
    {
        VarLoc loc;
        loc.slot = slot;
        if (level == 0) {
            loc.where = VarLoc::Global;
        } else if (level == code->level) {
            loc.where = isRef ? VarLoc::LocalRef : VarLoc::Local;
        } else {
            loc.where = isRef ? VarLoc::OuterRef : VarLoc::Outer;
            loc.hops = code->level - level;
        }
        return loc;
    }

    // Replaces a constant expression by its value, so 2 * 3 becomes the constant 6 before the
    // script runs. Nodes that are not constant, are already constant nodes, or have no value come
    // back as they are.
    ExprP fold(ExprP e)
    {
        if (!e->isConst || isConstNode(e.get()) || e->type->kind == TypeKind::Void)
            return e;
        TScriptValue v;
        try {
            // The operation is carried out now, so one that fails on constants is reported as a
            // compile error at its place in the source and not when the script reaches it.
            v = evaluateConstant(*e, fs);
        } catch (const TGException &ex) {
            fail(e->pos, ex.message());
        }
        return makeConst(e->type, v, e->pos);
    }

    [[noreturn]] void incompatible(Pos p, const ScriptType *to, const ScriptType *from)
    {
        fail(p, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(from)));
    }

    // Tells whether a value of one type may stand where the other is expected without a cast. The
    // order matters: equal types pass first, types that take no part in conversions are refused
    // next, and Variant is settled before the switch looks at the target. hostParam relaxes one
    // rule, for calls into native code.
    bool convertible(const ScriptType *from, const ScriptType *to, bool hostParam)
    {
        if (sameType(from, to))
            return true;
        const TypeKind f = from->kind, t = to->kind;
        if (f == TypeKind::Void || f == TypeKind::ClassRef || t == TypeKind::Void || t == TypeKind::ClassRef)
            return false;
        // A set of more than 64 elements has no variant form.
        if (t == TypeKind::Variant)
            return f != TypeKind::OpenArray && !isWideSet(from);
        // A Variant is accepted for nearly any target at this point; whether its content fits can
        // be known only when the script runs. Sets of more than 64 elements are left out in this
        // direction too.
        if (f == TypeKind::Variant)
            return !isWideSet(to);
        switch (t) {
        case TypeKind::Integer: return f == TypeKind::Integer;
        case TypeKind::Float:
        case TypeKind::DateTime: return isNumber(from);
        case TypeKind::Currency: return isNumber(from);
        case TypeKind::String: return isStringy(from);
        // A text may stand for a Char in arguments to native functions, where its length is not
        // known while compiling. Between script types a text is not taken as a Char.
        case TypeKind::Char: return f == TypeKind::Char || (hostParam && f == TypeKind::String);
        case TypeKind::Boolean: return f == TypeKind::Boolean;
        case TypeKind::Enum: return from == to;
        case TypeKind::Set:
            // sets of integers agree whatever their ranges ([] is a set of Byte); sets of an enumeration only with it
            return f == TypeKind::Set
                && (!from->elem || !to->elem || sameType(from->elem, to->elem)
                    || (from->elem->kind == TypeKind::Integer && to->elem->kind == TypeKind::Integer));
        // nil fits any class. A target type without a class accepts any object, otherwise the
        // source must be the same class or a descendant: an EDivByZero fits EIntError, but not the
        // other way round.
        case TypeKind::Class: return f == TypeKind::Nil || (f == TypeKind::Class && (!to->cls || (from->cls && from->cls->inheritsFrom(to->cls))));
        case TypeKind::Array: return f == TypeKind::Nil && to->dynamic;
        case TypeKind::OpenArray:
            if (!to->elem)
                return false;
            return (f == TypeKind::Array || f == TypeKind::OpenArray) && sameType(from->elem, to->elem);
        default: return false;
        }
    }

    // The usual way for a value to enter a typed place such as an argument, an assignment or an
    // index. It refuses a procedure call, checks with convertible(), and returns a node of the
    // target type, folded if constant. Calling makeConvert() directly skips the check and is kept
    // for pairs already known to fit.
    ExprP coerce(ExprP e, const ScriptType *to, Pos p, bool hostParam = false)
    {
        if (e->type->kind == TypeKind::Void)
            fail(p, QStringLiteral("Expression expected, but procedure found"));
        if (!convertible(e->type, to, hostParam))
            incompatible(p, to, e->type);
        if (to->kind == TypeKind::Array && to->dynamic && e->type->kind == TypeKind::Nil) {
            // nil is the empty dynamic array
            TScriptValue empty;
            VA::setArray(empty, nullptr);
            return makeConst(to, empty, p);
        }
        // A static array is a value in its own right, so it is copied; without that, two variables
        // would share one array and a change to one would show in the other. Dynamic arrays do not
        // take this path.
        if (to->kind == TypeKind::Array && !to->dynamic)
            return makeArrayCopy(makeConvert(std::move(e), to));
        return fold(makeConvert(std::move(e), to));
    }

    // ---- types ----

    const ScriptType *namedType(const QString &name, Pos p)
    {
        // Resolves a name used as a type: the script's own scopes from the inside out, then the
        // types of the unit, then its classes. A script type may thus hide one of the unit.
        const QString k = key(name);
        for (Scope *s = scope; s; s = s->parent) {
            auto it = s->names.constFind(k);
            if (it != s->names.constEnd()) {
                if (it->kind == Sym::Type)
                    return it->type;
                // The innermost declaration of the name is not a type, so the search leaves the
                // scopes. A type of the same name further out in the script is not considered,
                // though one of the unit still is.
                break;
            }
        }
        if (const ScriptType *t = unit.findType(name))
            return t;
        if (const TScriptClass *c = unit.findClass(name))
            return c->type();
        fail(p, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    }

    // Compiles a bound that must be known now and returns it as a number: an enumeration value by
    // its position, a character by its code, False and True as 0 and 1. The optional type lets the
    // caller remember what kind of bound it was.
    qint64 constInt(const AstExpr &e, const ScriptType **type = nullptr)
    {
        ExprP v = value(e);
        if (!v->isConst || !v->type->isOrdinal())
            fail(e.pos, QStringLiteral("Constant expression expected"));
        if (type)
            *type = v->type;
        const TScriptValue c = constValue(*v);
        return v->type->kind == TypeKind::Boolean ? (c.rawBool() ? 1 : 0) : c.rawInt();
    }

    // The index type an array keeps for bounds of the type: an enumeration, a
    // character or a Boolean is indexed by its own values, not by numbers.
    static const ScriptType *indexTypeOf(const ScriptType *bound)
    {
        switch (bound->kind) {
        case TypeKind::Enum: return bound;
        case TypeKind::Char: return &types::Char;
        case TypeKind::Boolean: return &types::Boolean;
        default: return nullptr;
        }
    }

    TScriptValue constValue(Expr &e) { return evaluateConstant(e, fs); }

    // Builds the type a syntax tree describes. Named types are looked up, the others are made anew
    // and handed to the keeper, so two equal looking declarations give two type objects. inParam
    // tells that the type belongs to a parameter, where 'array of' has its second meaning.
    const ScriptType *type(const AstType &t, bool inParam = false)
    {
        switch (t.kind) {
        case AstType::Kind::Name:
            return namedType(t.name, t.pos);
        case AstType::Kind::ArrayOfConst:
            if (!inParam)
                fail(t.pos, QStringLiteral("'array of const' is only allowed for parameters"));
            return &types::ArrayOfConst;
        case AstType::Kind::OpenArray: {
            auto a = std::make_unique<ScriptType>();
            // In a parameter 'array of T' is an open array, which takes arrays of any length;
            // elsewhere it is a dynamic array. The element type is compiled without inParam, so in
            // an 'array of array of T' parameter the inner one is dynamic.
            a->kind = inParam ? TypeKind::OpenArray : TypeKind::Array;
            a->dynamic = true;
            a->elem = type(*t.elem);
            a->low = 0;
            return kept(std::move(a));
        }
        case AstType::Kind::Array: {
            const ScriptType *elem = type(*t.elem);
            // Several dimensions become arrays of arrays, built from the last bound to the first.
            // For array[1..2, 1..3] of Byte the array 1..3 of Byte is made first and then becomes
            // the element of the array 1..2.
            for (auto it = t.bounds.rbegin(); it != t.bounds.rend(); ++it) {
                qint64 low, high;
                const ScriptType *indexType = nullptr;
                if (it->second) {
                    const ScriptType *boundType = nullptr;
                    low = constInt(*it->first, &boundType);
                    high = constInt(*it->second);
                    indexType = indexTypeOf(boundType);
                } else {
                    // array[TEnum], array[Boolean], array[Byte]: the whole range of an ordinal type
                    const ScriptType *range = nullptr;
                    // A single bound must be a bare name to be taken as a type. Anything else
                    // leaves range null and is reported below as not ordinal.
                    if (it->first->kind == AstExpr::Kind::Name)
                        range = namedType(it->first->text, it->first->pos);
                    if (!range || !range->isOrdinal() || highOf(*range) - lowOf(*range) > (1 << 24))
                        fail(it->first->pos, QStringLiteral("Ordinal type required"));
                    low = lowOf(*range);
                    high = highOf(*range);
                    indexType = indexTypeOf(range);
                }
                if (high < low || high - low >= (1 << 24))
                    fail(it->first->pos, QStringLiteral("Data type too large"));
                auto a = std::make_unique<ScriptType>();
                a->kind = TypeKind::Array;
                a->low = low;
                a->high = high;
                a->elem = elem;
                a->index = indexType;
                elem = kept(std::move(a));
            }
            return elem;
        }
        case AstType::Kind::Enum: {
            auto e = std::make_unique<ScriptType>();
            e->kind = TypeKind::Enum;
            e->enumNames = t.enumNames;
            e->low = 0;
            e->high = t.enumNames.size() - 1;
            const ScriptType *et = kept(std::move(e));
            // Without a scope there is nowhere to declare the names, as when a single type or
            // heading is compiled outside a program. The type itself is still complete.
            if (scope) {
                for (int i = 0; i < t.enumNames.size(); ++i) {
                    // Each name becomes a constant in the scope that surrounds the type, not in
                    // the type itself, so it is used unqualified and clashes with another
                    // declaration of that name in the same scope. Its value is its position, from
                    // 0.
                    Sym s;
                    s.kind = Sym::Const;
                    s.type = et;
                    s.value = TScriptValue(qint64(i));
                    declare(t.enumNames.at(i), std::move(s), t.pos);
                }
            }
            return et;
        }
        case AstType::Kind::Set: {
            const ScriptType *base = type(*t.elem);
            // A set of Char holds the characters 0 to 255, as the Char of compiled Pascal has.
            const bool chars = base->kind == TypeKind::Char;
            const qint64 high = chars ? std::min(highOf(*base), kMaxSetElement) : highOf(*base);
            // The base must be an enumeration, an integer range or Char, and its elements must lie
            // between 0 and kMaxSetElement. set of -1..5 is refused for its negative bound, and a
            // Char range that starts above the limit because its low bound then exceeds the
            // clipped high one.
            if (!(base->kind == TypeKind::Enum || base->kind == TypeKind::Integer || chars) || lowOf(*base) < 0
                || high > kMaxSetElement || lowOf(*base) > high)
                fail(t.pos, QStringLiteral("Sets may have at most 256 elements"));
            auto s = std::make_unique<ScriptType>();
            s->kind = TypeKind::Set;
            s->elem = base;
            s->low = lowOf(*base);
            s->high = high;
            return kept(std::move(s));
        }
        case AstType::Kind::Subrange: {
            const ScriptType *boundType = nullptr;
            const qint64 low = constInt(*t.low, &boundType), high = constInt(*t.high);
            if (high < low)
                fail(t.pos, QStringLiteral("Low bound exceeds high bound"));
            auto s = std::make_unique<ScriptType>();
            if (boundType->kind == TypeKind::Char) {
                // 'a'..'z': characters of the range
                *s = types::Char;
                s->low = low;
                s->high = high;
                s->name.clear();
                return kept(std::move(s));
            }
            s->kind = TypeKind::Integer;
            // Counts as 64 bits wide whatever its bounds, which sends a shift of such a value down
            // the 64-bit path in binaryStep(). sizeOf() goes by the bounds instead, so SizeOf
            // still gives the small size.
            s->width = IntWidth::S64;
            s->low = low;
            s->high = high;
            s->name = QStringLiteral("%1..%2").arg(low).arg(high);
            return kept(std::move(s));
        }
        }
        fail(t.pos, QStringLiteral("Type expected"));
    }

    // ---- names ----

    void declare(const QString &name, Sym sym, Pos p)
    {
        // Just the current scope is checked for a clash, so a routine may reuse a name of the code
        // around it and hides it there. A scope must be open when this is called.
        const QString k = key(name);
        if (scope->names.contains(k))
            fail(p, QStringLiteral("Identifier redeclared: '%1'").arg(name));
        scope->names.insert(k, std::move(sym));
    }

    // Makes the Item for a name found in a scope. Variables become a location as seen from the
    // code being compiled, and constants a new node with their value, so each use has its own
    // position for error messages.
    Item symItem(const Sym &s, const QString &name, Pos p)
    {
        Item it;
        it.name = name;
        it.pos = p;
        switch (s.kind) {
        case Sym::Var:
            it.kind = Item::Value;
            it.value = makeVar(locOf(s.level, s.slot, s.isRef), s.type, p);
            it.readOnly = s.readOnly;
            // Level and slot together identify a variable, since the slot numbers of different
            // levels overlap. The list belongs to the current code, so the mark concerns loops of
            // this routine or main block.
            for (const auto &lv : code->loopVars)
                if (lv.first == s.level && lv.second == s.slot)
                    it.loopVar = true;
            break;
        case Sym::Const:
            it.kind = Item::Value;
            it.value = makeConst(s.type, s.value, p);
            it.readOnly = true;
            break;
        case Sym::Type:
            it.kind = Item::TypeRef;
            it.type = s.type;
            break;
        case Sym::RoutineSym:
            it.kind = Item::RoutineRef;
            it.routine = s.routine;
            break;
        }
        return it;
    }

    // Finds a member of an object. The object moves into the Item and is used when the member is
    // called, read or assigned. Names not found in the class are errors, and so is a constructor,
    // which is called on the class and not on an object.
    Item memberItem(ExprP self, const TScriptClass *cls, const QString &name, Pos p)
    {
        Item it;
        it.name = name;
        it.pos = p;
        const QString k = key(name);
        // Free and Destroy are settled before the class is asked, and so is ClassName below. They
        // therefore work for an object of any class, and a class member registered under one of
        // these names is not reached from here.
        if (k == u"free" || k == u"destroy") {
            it.kind = Item::Free;
            it.value = std::move(self);
            return it;
        }
        if (k == u"classname") {
            it.kind = Item::Value;
            it.value = makeClassName(std::move(self), p);
            return it;
        }
        const TScriptClass::Member *m = cls ? cls->findMember(name) : nullptr;
        if (!m)
            fail(p, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        it.member = m;
        it.value = std::move(self);
        switch (m->kind) {
        case TScriptClass::MemberKind::Method: it.kind = Item::MethodRef; break;
        case TScriptClass::MemberKind::Property:
            it.kind = Item::PropRef;
            // A property without index types can be read or assigned at once. One that has them
            // waits for index() to supply the values.
            it.indexed = m->indexTypes.empty();
            break;
        case TScriptClass::MemberKind::Constructor:
            fail(p, QStringLiteral("Constructors are called on the class: %1.%2").arg(cls->name(), name));
        }
        return it;
    }

    // Resolves a name in a fixed order: the script's scopes, innermost first, then the intrinsics,
    // then the unit's variables, constants, functions, classes and types. A script may therefore
    // redefine an intrinsic such as Length, but a library function of that name stays hidden
    // behind it. userDefined() relies on the same order.
    Item lookup(const QString &name, Pos p)
    {
        const QString k = key(name);
        for (Scope *s = scope; s; s = s->parent) {
            if (s->withClass) {
                const TScriptClass::Member *m = s->withClass->findMember(name);
                if (m && m->kind != TScriptClass::MemberKind::Constructor) {
                    // The member is read from the hidden slot that holds the object of the with
                    // statement, not from the original expression, which was evaluated once on
                    // entry.
                    VarLoc loc = locOf(s->level, s->withSlot, false);
                    return memberItem(makeVar(loc, s->withType, p), s->withClass, name, p);
                }
                // A with scope declares no names of its own, so the search moves straight on to
                // the parent. The same happens for a constructor, which cannot be reached through
                // an object.
                continue;
            }
            auto it = s->names.constFind(k);
            if (it != s->names.constEnd())
                return symItem(*it, name, p);
        }
        auto in = intrinsicNames().constFind(k);
        if (in != intrinsicNames().constEnd()) {
            Item it;
            it.kind = Item::Intrinsic;
            it.intrinsic = *in;
            it.name = name;
            it.pos = p;
            return it;
        }
        Item it;
        it.name = name;
        it.pos = p;
        if (TScriptUnit::Variable *v = unit.findVariable(name)) {
            VarLoc loc;
            loc.where = VarLoc::Cell;
            // The node keeps the address of the unit's own cell, so the script reads and writes
            // the shared value directly. The variable must not move or be destroyed while the
            // compiled program is in use.
            loc.cell = &v->value;
            it.kind = Item::Value;
            it.value = makeVar(loc, v->type, p);
            it.value->pure = true;
            return it;
        }
        if (const TScriptUnit::Constant *c = unit.findConstant(name)) {
            it.kind = Item::Value;
            it.value = makeConst(c->type, c->value, p);
            it.readOnly = true;
            return it;
        }
        if (const TScriptUnit::Function *f = unit.findFunction(name)) {
            it.kind = Item::FuncRef;
            it.fn = f;
            return it;
        }
        if (const TScriptClass *c = unit.findClass(name)) {
            it.kind = Item::ClassRef;
            it.cls = c;
            return it;
        }
        if (const ScriptType *t = unit.findType(name)) {
            it.kind = Item::TypeRef;
            it.type = t;
            return it;
        }
        fail(p, QStringLiteral("Undeclared identifier: '%1'").arg(name));
    }

    // ---- designators ----

    Item designator(const AstExpr &e)
    {
        // Follows a chain such as a.b(c)[d] from its left end: each step turns the Item of the
        // part before it into the next one. Nothing is read yet, so the result can still serve as
        // the target of an assignment or as a var argument.
        switch (e.kind) {
        case AstExpr::Kind::Name:
            return lookup(e.text, e.pos);
        case AstExpr::Kind::Member:
            return member(designator(*e.a), e.text, e.pos);
        case AstExpr::Kind::Call:
            return call(designator(*e.a), e.args, e.pos);
        case AstExpr::Kind::Index:
            return index(designator(*e.a), e.args, e.pos);
        // Anything that is not a name, member, call or index can just be a value, for instance a
        // parenthesized sum whose result is then indexed.
        default: {
            Item it;
            it.kind = Item::Value;
            it.value = expression(e, nullptr);
            it.pos = e.pos;
            return it;
        }
        }
    }

    // Handles the part after a dot. On a class name it finds a constructor or ClassName, which is
    // known at once and becomes a constant. On anything else the left side is turned into a value
    // first, so a call or property read before the dot needs no parentheses.
    Item member(Item base, const QString &name, Pos p)
    {
        if (base.kind == Item::ClassRef) {
            const TScriptClass::Member *m = base.cls->findMember(name);
            if (m && m->kind == TScriptClass::MemberKind::Constructor) {
                Item it;
                it.kind = Item::CtorRef;
                it.cls = base.cls;
                it.member = m;
                it.name = name;
                it.pos = p;
                return it;
            }
            if (key(name) == u"classname") {
                Item it;
                it.kind = Item::Value;
                it.value = makeConst(&types::String, TScriptValue(base.cls->name()), p);
                return it;
            }
            fail(p, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        }
        ExprP self = toValue(std::move(base));
        if (self->type->kind != TypeKind::Class)
            fail(p, QStringLiteral("Record, object or class type required"));
        const TScriptClass *cls = self->type->cls;
        return memberItem(std::move(self), cls, name, p);
    }

    // Applies the brackets after an expression. An indexed property still waiting for its indexes
    // takes them first; otherwise the base is read as a value and its type decides between a
    // character of a text, array elements and the default property of a class.
    Item index(Item base, const std::vector<ExprPtr> &args, Pos p)
    {
        if (base.kind == Item::PropRef && !base.indexed) {
            base.indexes = hostIndexes(base.member, args, p);
            base.indexed = true;
            return base;
        }
        ExprP v = toValue(std::move(base));
        const ScriptType *t = v->type;
        if (t->kind == TypeKind::String) {
            if (args.size() != 1)
                fail(p, QStringLiteral("Too many indexes"));
            Item it;
            // Kept as text and index instead of being read, because text[i] may also stand on the
            // left of an assignment. toValue() makes the read, assignment() the write.
            it.kind = Item::StrChar;
            it.value = std::move(v);
            it.index = coerce(value(*args[0]), &types::Int64, args[0]->pos);
            it.pos = p;
            return it;
        }
        if (t->kind == TypeKind::Array || t->kind == TypeKind::OpenArray) {
            // a[i, j] means the same as a[i][j]: each index steps one array further in, and v is
            // the array reached so far. Giving more indexes than there are dimensions ends at an
            // element that is no array and is refused.
            for (const auto &a : args) {
                if (v->type->kind != TypeKind::Array && v->type->kind != TypeKind::OpenArray)
                    fail(a->pos, QStringLiteral("Array type required"));
                const ScriptType *elem = v->type->elem;
                const ScriptType *indexType = v->type->kind == TypeKind::Array ? v->type->index : nullptr;
                // An array declared over an enumeration, Char or Boolean takes an index of that
                // type, so a plain number is refused by coerce(). The accepted index is then
                // turned into its number, since items are addressed by Int64. Other arrays take an
                // integer directly.
                ExprP ix = indexType
                    ? makeConvert(coerce(value(*a, indexType), indexType, a->pos), &types::Int64)
                    : coerce(value(*a), &types::Int64, a->pos);
                v = makeArrayItem(std::move(v), std::move(ix), elem);
            }
            Item it;
            it.kind = Item::Value;
            it.value = std::move(v);
            it.pos = p;
            return it;
        }
        if (t->kind == TypeKind::Class) {
            const TScriptClass::Member *m = t->cls ? t->cls->defaultProperty() : nullptr;
            if (!m)
                fail(p, QStringLiteral("Class does not have a default property"));
            Item it;
            it.kind = Item::PropRef;
            it.member = m;
            it.value = std::move(v);
            it.indexes = hostIndexes(m, args, p);
            it.indexed = true;
            it.pos = p;
            return it;
        }
        fail(p, QStringLiteral("Array type required"));
    }

    // Applies an argument list, possibly empty, to whatever the callee turned out to be. toValue()
    // also comes here for a name without parentheses, so Foo and Foo() compile alike. A type or
    // class name with one argument is a cast.
    Item call(Item callee, const std::vector<ExprPtr> &args, Pos p)
    {
        Item it;
        it.kind = Item::Value;
        it.pos = p;
        it.isCall = true;
        switch (callee.kind) {
        case Item::RoutineRef:
            it.value = scriptCall(callee.routine, args, p);
            return it;
        case Item::FuncRef:
            it.value = makeHostCall(callee.fn, callee.name, hostArgs(*callee.fn->signature, args, p),
                                    callee.fn->signature->result, p);
            return it;
        case Item::MethodRef:
            it.value = makeMethodCall(std::move(callee.value), callee.member, callee.name,
                                      hostArgs(*callee.member->signature, args, p), callee.member->signature->result, p);
            return it;
        case Item::CtorRef:
            it.value = makeConstructorCall(callee.cls, callee.member, callee.name,
                                           hostArgs(*callee.member->signature, args, p), p);
            return it;
        case Item::TypeRef:
        case Item::ClassRef: {
            if (args.size() != 1)
                fail(p, QStringLiteral("Invalid typecast"));
            const ScriptType *to = callee.kind == Item::TypeRef ? callee.type : callee.cls->type();
            it.value = typecast(value(*args[0]), to, p);
            return it;
        }
        case Item::Intrinsic:
            it.value = intrinsic(callee.intrinsic, callee.name, args, p);
            return it;
        case Item::Free:
            if (!args.empty())
                fail(p, QStringLiteral("Too many actual parameters"));
            it.value = makeObjectFree(std::move(callee.value), p);
            return it;
        default:
            fail(p, QStringLiteral("Function or procedure expected"));
        }
    }

    // Ends the life of an Item by reading it. Things that can be called are called without
    // arguments, a complete property is read, a character is taken from its text. A type or class
    // name has no value and is an error.
    ExprP toValue(Item it)
    {
        static const std::vector<ExprPtr> none;
        switch (it.kind) {
        case Item::Value: return std::move(it.value);
        case Item::RoutineRef:
        case Item::FuncRef:
        case Item::MethodRef:
        case Item::CtorRef:
        case Item::Free: {
            // The position is copied first, because the Item is moved into the same call that
            // receives the position.
            const Pos p = it.pos;
            return call(std::move(it), none, p).value;
        }
        case Item::Intrinsic:
            return intrinsic(it.intrinsic, it.name, none, it.pos);
        case Item::PropRef:
            if (!it.indexed)
                fail(it.pos, QStringLiteral("Not enough actual parameters"));
            return makePropertyGet(std::move(it.value), it.member, std::move(it.indexes), it.pos);
        case Item::StrChar:
            return fold(makeStrIndex(std::move(it.value), std::move(it.index)));
        case Item::TypeRef:
        case Item::ClassRef:
        default:
            fail(it.pos, QStringLiteral("Expression expected, but type found: '%1'").arg(it.name));
        }
    }

    // Compiles an expression to a typed node. expected is a hint used by constructors in brackets,
    // which can mean a set or an array; it converts nothing, so callers that need a certain type
    // still go through coerce(). Every AstExpr kind must be handled either here or in
    // expression(), since each passes the rest to the other.
    ExprP value(const AstExpr &e, const ScriptType *expected = nullptr)
    {
        switch (e.kind) {
        case AstExpr::Kind::Name:
        case AstExpr::Kind::Member:
        case AstExpr::Kind::Call:
        case AstExpr::Kind::Index:
            return toValue(designator(e));
        default:
            return expression(e, expected);
        }
    }

    // ---- calls ----

    // A variable passed by reference: its node, checked to be writable.
    ExprP variableArg(const AstExpr &a)
    {
        // Works on the Item and not on the value, because what matters is lost once it is read:
        // whether the name is a constant, a const parameter or the control variable of a running
        // loop. Properties and characters of a text are not plain variables and are refused.
        Item it = designator(a);
        if (it.kind != Item::Value || !it.value->isLValue())
            fail(a.pos, QStringLiteral("Variable required"));
        if (it.readOnly)
            fail(a.pos, QStringLiteral("Constant object cannot be passed as var parameter"));
        if (it.loopVar)
            fail(a.pos, QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(it.name));
        return std::move(it.value);
    }

    ExprP argument(const AstExpr &a, const ScriptParam &param, bool hostParam)
    {
        return coerce(value(a, param.type), param.type, a.pos, hostParam);
    }

    // Compiles a call of a routine of the script. Arguments follow the declared parameters:
    // missing ones take their default, var and out parameters receive a reference, the rest are
    // converted to the parameter's type. References need identical types, because the routine
    // writes through them with no conversion on the way back.
    ExprP scriptCall(Routine *r, const std::vector<ExprPtr> &args, Pos p)
    {
        const ScriptSignature &sig = *r->signature;
        checkCount(sig, args, p);
        std::vector<ArgSpec> specs;
        for (size_t i = 0; i < sig.params.size(); ++i) {
            const ScriptParam &param = sig.params[i];
            ArgSpec argSpec;
            argSpec.type = param.type;
            // checkCount() has already made sure that a parameter left without an argument has a
            // default.
            if (i >= args.size()) {
                argSpec.expr = makeConst(param.type, param.defaultValue, p);
            } else if (param.mode == ParamMode::Var || param.mode == ParamMode::Out) {
                argSpec.kind = ArgSpec::Ref;
                argSpec.expr = variableArg(*args[i]);
                const ScriptType *actual = argSpec.expr->type;
                // A var open array takes any array of its item type, static or dynamic.
                const bool openArray = param.type->kind == TypeKind::OpenArray && param.type->elem
                    && (actual->kind == TypeKind::Array || actual->kind == TypeKind::OpenArray)
                    && sameType(actual->elem, param.type->elem);
                if (!openArray && !sameType(actual, param.type))
                    fail(args[i]->pos, QStringLiteral("Types of actual and formal var parameters must be identical"));
                // For an array element passed by reference, the array itself goes along as pin.
                // The called routine could otherwise replace or resize the array variable while
                // its reference still points at one of the items.
                if (args[i]->kind == AstExpr::Kind::Index) {
                    ExprP base = value(*args[i]->a);
                    if (base->type->kind == TypeKind::Array || base->type->kind == TypeKind::OpenArray)
                        argSpec.pin = std::move(base);
                }
            } else {
                argSpec.expr = argument(*args[i], param, false);
            }
            specs.push_back(std::move(argSpec));
        }
        // Hops from the caller to the frame in which the called routine was declared. A routine of
        // level 1 needs no outer frame and gets -1. A routine of level 2 called from its parent at
        // level 1 gets 1 - 1 = 0, and 2 - 1 = 1 when it calls itself.
        const int hops = r->level <= 1 ? -1 : code->level - (r->level - 1);
        return makeScriptCall(r, std::move(specs), hops, sig.result, p);
    }

    // With two parameters of which the last has a default, one or two arguments pass. The methods
    // that pair arguments with parameters rely on this having run.
    void checkCount(const ScriptSignature &sig, const std::vector<ExprPtr> &args, Pos p)
    {
        if (args.size() > sig.params.size())
            fail(p, QStringLiteral("Too many actual parameters"));
        if (int(args.size()) < sig.requiredCount())
            fail(p, QStringLiteral("Not enough actual parameters"));
    }

    // The counterpart of scriptCall() for functions, methods and constructors of the unit. It
    // passes hostParam to the conversions, so a text is accepted for a Char parameter.
    std::vector<HostArg> hostArgs(const ScriptSignature &sig, const std::vector<ExprPtr> &args, Pos p)
    {
        checkCount(sig, args, p);
        std::vector<HostArg> out;
        for (size_t i = 0; i < sig.params.size(); ++i) {
            const ScriptParam &param = sig.params[i];
            HostArg a;
            a.paramType = param.type;
            if (i >= args.size()) {
                a.expr = makeConst(param.type, param.defaultValue, p);
            } else if (param.mode == ParamMode::Var || param.mode == ParamMode::Out) {
                a.expr = variableArg(*args[i]);
                a.varType = a.expr->type;
                a.byRef = true;
                // A native var parameter need not have the same type as the variable, but the
                // value travels both ways, so it must convert in both directions. An Integer
                // variable does not fit a Double parameter: the value could go in but not come
                // back. varType records the variable's own type for the way back.
                if (!convertible(a.varType, param.type, true) || !convertible(param.type, a.varType, true))
                    fail(args[i]->pos, QStringLiteral("Types of actual and formal var parameters must be identical"));
            } else {
                a.expr = argument(*args[i], param, true);
            }
            out.push_back(std::move(a));
        }
        return out;
    }

    // Compiles the indexes of a property. Unlike the parameters of a call they have no defaults,
    // so the number must match exactly.
    std::vector<HostArg> hostIndexes(const TScriptClass::Member *m, const std::vector<ExprPtr> &args, Pos p)
    {
        if (args.size() != m->indexTypes.size())
            fail(p, args.size() < m->indexTypes.size() ? QStringLiteral("Not enough actual parameters")
                                                        : QStringLiteral("Too many actual parameters"));
        std::vector<HostArg> out;
        for (size_t i = 0; i < args.size(); ++i) {
            HostArg a;
            a.paramType = m->indexTypes[i];
            a.expr = coerce(value(*args[i], a.paramType), a.paramType, args[i]->pos, true);
            out.push_back(std::move(a));
        }
        return out;
    }

    // An explicit cast, which allows more than coerce() does: between any two ordinal types,
    // between numbers, and between classes whatever their relation. What is left must be the same
    // type already, and comes back unchanged.
    ExprP typecast(ExprP e, const ScriptType *to, Pos p)
    {
        const ScriptType *from = e->type;
        if (to->kind == TypeKind::Variant || from->kind == TypeKind::Variant)
            return fold(makeConvert(std::move(e), to));
        if (to->kind == TypeKind::Class) {
            if (from->kind == TypeKind::Nil)
                return makeConvert(std::move(e), to);
            if (from->kind != TypeKind::Class)
                fail(p, QStringLiteral("Invalid typecast"));
            return makeClassCast(std::move(e), to);
        }
        if (to->isOrdinal() && (from->isOrdinal())) {
            // The number goes through Word first, which brings it to the 16 bits of a UTF-16 code
            // unit before it is taken as a character.
            if (to->kind == TypeKind::Char) {
                ExprP w = makeConvert(std::move(e), &types::Word);
                return fold(makeConvert(std::move(w), to));
            }
            return fold(makeConvert(std::move(e), to));
        }
        if ((to->isNumeric()) && from->isNumeric())
            return fold(makeConvert(std::move(e), to));
        if (to->kind == TypeKind::String && isStringy(from))
            return fold(makeConvert(std::move(e), to));
        if (sameType(from, to))
            return e;
        fail(p, QStringLiteral("Invalid typecast"));
    }

    // ---- intrinsics ----

    void needArgs(const std::vector<ExprPtr> &args, size_t min, size_t max, Pos p)
    {
        // Both limits are inclusive. The cases of the intrinsics index args directly, so this
        // check has to come before the first access.
        if (args.size() < min)
            fail(p, QStringLiteral("Not enough actual parameters"));
        if (args.size() > max)
            fail(p, QStringLiteral("Too many actual parameters"));
    }

    // A Variant is read as Int64, as its content is not known here. Other types keep their own
    // type, which Succ and Pred need for their result.
    ExprP ordinalArg(const AstExpr &a)
    {
        ExprP v = value(a);
        if (v->type->kind == TypeKind::Variant)
            v = makeConvert(std::move(v), &types::Int64);
        if (!v->type->isOrdinal())
            fail(a.pos, QStringLiteral("Ordinal type required"));
        return v;
    }

    ExprP stringArg(const AstExpr &a)
    {
        return coerce(value(a, &types::String), &types::String, a.pos);
    }

    // Accepts integers and Variants. A real number is refused, as convertible() has no way from
    // Float to Integer, and a script has to write Round or Trunc.
    ExprP intArg(const AstExpr &a)
    {
        return coerce(value(a), &types::Int64, a.pos);
    }

    // Compiles an intrinsic that gives a value. The argument types choose among several run-time
    // operations, such as AbsInt, AbsCurr and AbsFloat for Abs, and also fix the result type.
    // Where the types alone decide the answer, a constant is returned and the argument is not
    // evaluated at run time.
    ExprP intrinsic(IntrinsicName which, const QString &name, const std::vector<ExprPtr> &args, Pos p)
    {
        // Folding here means that an intrinsic of constant arguments can be used where a constant
        // is required, for example Ord('A') as an array bound or a case label.
        auto make = [&](Intrinsic i, std::vector<ExprP> list, const ScriptType *t) {
            return fold(makeIntrinsic(i, std::move(list), t, p));
        };
        auto one = [&](ExprP e) {
            std::vector<ExprP> v;
            v.push_back(std::move(e));
            return v;
        };
        switch (which) {
        case IntrinsicName::Length: {
            needArgs(args, 1, 1, p);
            ExprP a = value(*args[0]);
            const ScriptType *t = a->type;
            if (t->kind == TypeKind::Char)
                return makeConst(&types::Integer, TScriptValue(qint64(1)), p);
            // The length of a static array follows from its bounds: array[3..7] gives 7 - 3 + 1 =
            // 5.
            if (t->kind == TypeKind::Array && !t->dynamic)
                return makeConst(&types::Integer, TScriptValue(t->high - t->low + 1), p);
            if (t->kind == TypeKind::Array || t->kind == TypeKind::OpenArray)
                return make(Intrinsic::LengthArr, one(std::move(a)), &types::Integer);
            return make(Intrinsic::LengthStr, one(coerce(std::move(a), &types::String, p)), &types::Integer);
        }
        case IntrinsicName::High:
        case IntrinsicName::Low: {
            needArgs(args, 1, 1, p);
            const bool high = which == IntrinsicName::High;
            // The argument may be a type name as well as a value, so it is resolved as a
            // designator. For a type, a stays null and t alone is used.
            Item it = designator(*args[0]);
            const ScriptType *t = nullptr;
            ExprP a;
            if (it.kind == Item::TypeRef) {
                t = it.type;
            } else {
                a = toValue(std::move(it));
                t = a->type;
            }
            if (t->kind == TypeKind::Array && !t->dynamic) {
                // of an array indexed by an enumeration, a character or a Boolean: a value of that type
                const qint64 bound = high ? t->high : t->low;
                // A Boolean constant has its own form of value, so the numeric bound has to be
                // turned into one. Enumerations and characters are stored as numbers and need no
                // such step.
                if (t->index && t->index->kind == TypeKind::Boolean) {
                    TScriptValue b;
                    VA::setBool(b, bound != 0);
                    return makeConst(t->index, b, p);
                }
                return makeConst(t->index ? t->index : &types::Int64, TScriptValue(bound), p);
            }
            if (t->kind == TypeKind::Array || t->kind == TypeKind::OpenArray) {
                // The bounds of a dynamic or open array belong to a value and not to its type, so
                // High of such a type name has no answer.
                if (!a)
                    fail(p, QStringLiteral("Ordinal type required"));
                return make(high ? Intrinsic::HighArr : Intrinsic::LowArr, one(std::move(a)), &types::Int64);
            }
            if (t->isOrdinal()) {
                TScriptValue v(high ? highOf(*t) : lowOf(*t));
                if (t->kind == TypeKind::Boolean) {
                    TScriptValue b;
                    VA::setBool(b, high);
                    return makeConst(t, b, p);
                }
                return makeConst(t, v, p);
            }
            if (t->kind == TypeKind::String && a)
                return make(Intrinsic::LengthStr, one(std::move(a)), &types::Integer);
            fail(p, QStringLiteral("Ordinal type required"));
        }
        case IntrinsicName::Ord:
            needArgs(args, 1, 1, p);
            return make(Intrinsic::Ord, one(ordinalArg(*args[0])), &types::Int64);
        case IntrinsicName::Chr:
            needArgs(args, 1, 1, p);
            return make(Intrinsic::Chr, one(intArg(*args[0])), &types::Char);
        case IntrinsicName::Abs:
        case IntrinsicName::Sqr: {
            needArgs(args, 1, 1, p);
            ExprP a = value(*args[0]);
            if (a->type->kind == TypeKind::Variant)
                a = makeConvert(std::move(a), &types::Double);
            const bool abs = which == IntrinsicName::Abs;
            switch (a->type->kind) {
            case TypeKind::Integer:
                return make(abs ? Intrinsic::AbsInt : Intrinsic::SqrInt, one(std::move(a)), &types::Int64);
            // Abs keeps a Currency as Currency. Sqr of a Currency is worked out as a Double and
            // falls through to the floating-point case.
            case TypeKind::Currency:
                if (abs)
                    return make(Intrinsic::AbsCurr, one(std::move(a)), &types::Currency);
                a = makeConvert(std::move(a), &types::Double);
                [[fallthrough]];
            case TypeKind::Float:
            case TypeKind::DateTime:
                return make(abs ? Intrinsic::AbsFloat : Intrinsic::SqrFloat,
                            one(makeConvert(std::move(a), &types::Double)), &types::Double);
            default: fail(args[0]->pos, QStringLiteral("Incompatible types"));
            }
        }
        case IntrinsicName::Round:
        case IntrinsicName::Trunc: {
            needArgs(args, 1, 1, p);
            ExprP a = value(*args[0]);
            // An integer is already whole and comes back as it is, with its own type. Currency is
            // passed on without a detour through Double, other values are converted to Double
            // first.
            if (a->type->kind == TypeKind::Integer)
                return a;
            if (a->type->kind != TypeKind::Currency)
                a = coerce(std::move(a), &types::Double, args[0]->pos);
            return make(which == IntrinsicName::Round ? Intrinsic::Round : Intrinsic::Trunc, one(std::move(a)),
                        &types::Int64);
        }
        case IntrinsicName::Assigned: {
            needArgs(args, 1, 1, p);
            ExprP a = value(*args[0]);
            if (a->type->kind != TypeKind::Class && a->type->kind != TypeKind::Array
                && a->type->kind != TypeKind::Variant && a->type->kind != TypeKind::Nil)
                fail(args[0]->pos, QStringLiteral("Incompatible types"));
            return make(Intrinsic::Assigned, one(std::move(a)), &types::Boolean);
        }
        case IntrinsicName::Odd:
            needArgs(args, 1, 1, p);
            return make(Intrinsic::Odd, one(intArg(*args[0])), &types::Boolean);
        case IntrinsicName::Succ:
        case IntrinsicName::Pred: {
            needArgs(args, 1, 1, p);
            ExprP a = ordinalArg(*args[0]);
            // The neighbour of an enumeration value or a character has the same type. Integers of
            // any width widen to Int64, so the successor of the largest Integer still fits.
            const ScriptType *t = a->type->kind == TypeKind::Integer ? &types::Int64 : a->type;
            return make(which == IntrinsicName::Succ ? Intrinsic::Succ : Intrinsic::Pred, one(std::move(a)), t);
        }
        case IntrinsicName::Copy: {
            needArgs(args, 1, 3, p);
            std::vector<ExprP> list;
            ExprP source = value(*args[0]);
            // Copy works on arrays and on texts. For an array the start and count may be left out,
            // for a text at least the start is required, which is why the general check allows a
            // single argument.
            if (source->type->kind == TypeKind::Array || source->type->kind == TypeKind::OpenArray) {
                // a dynamic array of the same items
                auto *copyType = new ScriptType(*source->type);
                // The result is a dynamic array even if the source is static or open, so it needs
                // a type of its own. Bounds 0 to -1 describe an array with no fixed length, and
                // the new type is handed to the keeper like those that type() makes.
                copyType->kind = TypeKind::Array;
                copyType->dynamic = true;
                copyType->low = 0;
                copyType->high = -1;
                copyType->name = QStringLiteral("array of %1").arg(typeName(source->type->elem));
                const ScriptType *t = kept(std::unique_ptr<ScriptType>(copyType));
                list.push_back(std::move(source));
                for (size_t i = 1; i < args.size(); ++i)
                    list.push_back(intArg(*args[i]));
                return make(Intrinsic::CopyArr, std::move(list), t);
            }
            if (args.size() < 2)
                fail(p, QStringLiteral("Not enough actual parameters"));
            list.push_back(coerce(std::move(source), &types::String, args[0]->pos));
            list.push_back(intArg(*args[1]));
            if (args.size() > 2)
                list.push_back(intArg(*args[2]));
            return make(Intrinsic::CopyStr, std::move(list), &types::String);
        }
        case IntrinsicName::Pos: {
            needArgs(args, 2, 3, p);
            std::vector<ExprP> list;
            ExprP sub = value(*args[0]);
            // A single character is left as a Char, which spares turning it into a text for the
            // search. Insert and Concat do the same with theirs.
            if (sub->type->kind != TypeKind::Char)
                sub = coerce(std::move(sub), &types::String, args[0]->pos);
            list.push_back(std::move(sub));
            list.push_back(stringArg(*args[1]));
            if (args.size() > 2)
                list.push_back(intArg(*args[2]));
            return make(Intrinsic::PosStr, std::move(list), &types::Integer);
        }
        case IntrinsicName::Max:
        case IntrinsicName::Min: {
            needArgs(args, 2, 2, p);
            ExprP a = value(*args[0]), b = value(*args[1]);
            if (!isNumber(a->type) || !isNumber(b->type))
                fail(p, QStringLiteral("Incompatible types"));
            const bool max = which == IntrinsicName::Max;
            std::vector<ExprP> list;
            // Two integers are compared as Int64 and give an integer. As soon as one side is not
            // an integer, both become Double, so Max(1, 2.5) gives the Double 2.5.
            if (a->type->kind == TypeKind::Integer && b->type->kind == TypeKind::Integer) {
                list.push_back(makeConvert(std::move(a), &types::Int64));
                list.push_back(makeConvert(std::move(b), &types::Int64));
                return make(max ? Intrinsic::MaxInt : Intrinsic::MinInt, std::move(list), &types::Int64);
            }
            list.push_back(makeConvert(std::move(a), &types::Double));
            list.push_back(makeConvert(std::move(b), &types::Double));
            return make(max ? Intrinsic::MaxFloat : Intrinsic::MinFloat, std::move(list), &types::Double);
        }
        case IntrinsicName::Concat: {
            needArgs(args, 1, 1024, p);
            std::vector<ExprP> parts;
            for (const auto &a : args) {
                ExprP part = value(*a, &types::String);
                if (part->type->kind != TypeKind::Char)
                    part = coerce(std::move(part), &types::String, a->pos);
                parts.push_back(std::move(part));
            }
            // With one part there is nothing to join, but a lone Char must still become a String,
            // because the result of Concat is a text.
            if (parts.size() == 1)
                return coerce(std::move(parts[0]), &types::String, p);
            return fold(makeConcat(std::move(parts)));
        }
        case IntrinsicName::SizeOf: {
            needArgs(args, 1, 1, p);
            // Accepts a type name or an expression. The expression is compiled for its type alone
            // and then dropped, so a function call inside SizeOf is not carried out.
            Item it = designator(*args[0]);
            const ScriptType *t = it.kind == Item::TypeRef ? it.type : toValue(std::move(it))->type;
            const qint64 size = sizeOf(t);
            if (size <= 0)
                fail(args[0]->pos, QStringLiteral("Incompatible types"));
            return makeConst(&types::Integer, TScriptValue(size), p);
        }
        case IntrinsicName::IntToStr:
            needArgs(args, 1, 1, p);
            return make(Intrinsic::IntToStr, one(intArg(*args[0])), &types::String);
        case IntrinsicName::UpCase:
            needArgs(args, 1, 1, p);
            return make(Intrinsic::UpCase, one(coerce(value(*args[0]), &types::Char, args[0]->pos, true)), &types::Char);
        default:
            // Reached by names that intrinsicStatement() handles, such as Inc or SetLength, when a
            // script uses them inside an expression.
            fail(p, QStringLiteral("'%1' is a procedure and gives no value").arg(name));
        }
    }

    // The bytes a value of the type takes in compiled Pascal on 64 bits: a text,
    // an object or a dynamic array is a pointer, a Variant 24 bytes, a Char a
    // UTF-16 code unit; 0 for an open array, whose size only a run knows.
    static qint64 sizeOf(const ScriptType *t)
    {
        // The smallest integer that holds the range. A range from 0 up may use the unsigned sizes:
        // 0..200 takes 1 byte. With a negative low bound the signed limits apply, so -1..200 needs
        // 2, as 200 is above 127.
        const auto bytesFor = [](qint64 low, qint64 high) -> qint64 {
            if (low >= 0)
                return high <= 0xFF ? 1 : high <= 0xFFFF ? 2 : high <= 0xFFFFFFFFLL ? 4 : 8;
            return low >= -128 && high <= 127 ? 1 : low >= -32768 && high <= 32767 ? 2
                : low >= std::numeric_limits<qint32>::min() && high <= std::numeric_limits<qint32>::max() ? 4 : 8;
        };
        switch (t->kind) {
        case TypeKind::Boolean: return 1;
        case TypeKind::Char: return 2;
        case TypeKind::Integer:
            if (t->low <= t->high) // a subrange: the smallest integer that holds it
                return bytesFor(t->low, t->high);
            switch (t->width) {
            case IntWidth::S8:
            case IntWidth::U8: return 1;
            case IntWidth::S16:
            case IntWidth::U16: return 2;
            case IntWidth::S32:
            case IntWidth::U32: return 4;
            case IntWidth::S64: return 8;
            }
            return 8;
        case TypeKind::Enum: return bytesFor(0, t->high);
        case TypeKind::Float: return t->single ? 4 : 8;
        case TypeKind::Currency:
        case TypeKind::DateTime:
        case TypeKind::String:
        case TypeKind::Class:
        case TypeKind::Nil: return 8;
        case TypeKind::Variant: return 24;
        case TypeKind::Set: {
            // the bytes from the one of the lowest element to that of the highest; three take four
            const qint64 bytes = t->high / 8 - t->low / 8 + 1;
            return bytes == 3 ? 4 : bytes;
        }
        case TypeKind::Array: {
            if (t->dynamic)
                return 8;
            const qint64 item = sizeOf(t->elem);
            // An item of unknown size makes the whole array unknown, and the caller reports 0 as
            // an error. Arrays of arrays are handled by the recursion: two rows of three 2-byte
            // items take 2 * 6 = 12.
            return item <= 0 ? 0 : (t->high - t->low + 1) * item;
        }
        default: return 0;
        }
    }

    // ---- expressions ----

    ExprP literalInt(qint64 v, Pos p)
    {
        // A literal gets the type Integer if it fits 32 signed bits and Int64 otherwise:
        // 2147483647 is an Integer, 2147483648 an Int64.
        const bool small = v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
        return makeConst(small ? &types::Integer : &types::Int64, TScriptValue(v), p);
    }

    // Compiles the kinds of expression that are not designators. Some kinds are legal in one place
    // only and are handled there before they get here: ranges in sets and case labels, array
    // literals in initializers, width specifiers in Str. Meeting one here means it stands in the
    // wrong place.
    ExprP expression(const AstExpr &e, const ScriptType *expected)
    {
        switch (e.kind) {
        case AstExpr::Kind::Int:
            return literalInt(e.ival, e.pos);
        case AstExpr::Kind::Float:
            return makeConst(&types::Double, TScriptValue(e.fval), e.pos);
        case AstExpr::Kind::Str:
            // A quoted text of one character is a Char, so 'a' fits Char parameters, case labels
            // and array bounds. Where a String is wanted, coerce() widens it. The empty text and
            // longer ones are Strings.
            if (e.text.size() == 1)
                return makeConst(&types::Char, TScriptValue(qint64(e.text.at(0).unicode())), e.pos);
            return makeConst(&types::String, TScriptValue(e.text), e.pos);
        case AstExpr::Kind::Nil: {
            TScriptValue nil;
            VA::setObject(nil, nullptr);
            return makeConst(&types::Nil, nil, e.pos);
        }
        case AstExpr::Kind::Unary:
            return unary(e);
        case AstExpr::Kind::Binary:
            return binary(e);
        case AstExpr::Kind::SetCons:
            return setConstructor(e, expected);
        case AstExpr::Kind::Range:
            fail(e.pos, QStringLiteral("A range is allowed only in sets and case labels"));
        case AstExpr::Kind::ArrayLit:
            fail(e.pos, QStringLiteral("Constant expression expected"));
        case AstExpr::Kind::Address:
            fail(e.pos, QStringLiteral("Pointers are not supported"));
        case AstExpr::Kind::Formatted:
            fail(e.pos, QStringLiteral("Width and precision specifiers are not supported"));
        default:
            return value(e, expected);
        }
    }

    ExprP unary(const AstExpr &e)
    {
        // The operand is compiled without a hint, and its type decides what the sign or not may
        // do.
        ExprP a = value(*e.a);
        const ScriptType *t = a->type;
        if (e.op == Tok::Plus) {
            if (!isNumber(t) && t->kind != TypeKind::Variant)
                fail(e.pos, QStringLiteral("Operator not applicable to this operand type"));
            return a;
        }
        if (e.op == Tok::Not) {
            if (t->kind != TypeKind::Boolean && t->kind != TypeKind::Integer && t->kind != TypeKind::Variant)
                fail(e.pos, QStringLiteral("Operator not applicable to this operand type"));
            // A 32-bit unsigned variable has to stay in its range: not of 0 is -1 as Int64, and
            // converting that to Cardinal gives 4294967295. Constants and the other integer types
            // keep the Int64 result.
            if (t->kind == TypeKind::Integer && t->width == IntWidth::U32 && !a->isConst)
                return fold(makeConvert(makeUnary(Tok::Not, makeConvert(std::move(a), &types::Int64)), &types::Cardinal));
            return fold(makeUnary(Tok::Not, t->kind == TypeKind::Integer ? makeConvert(std::move(a), &types::Int64)
                                                                         : std::move(a)));
        }
        // Negation works on 64 bits, so negating the smallest Integer, -2147483648, gives
        // 2147483648 and does not overflow.
        if (t->kind == TypeKind::Integer)
            return fold(makeUnary(Tok::Minus, makeConvert(std::move(a), &types::Int64)));
        if (t->kind == TypeKind::DateTime)
            return fold(makeUnary(Tok::Minus, makeConvert(std::move(a), &types::Double)));
        if (t->kind == TypeKind::Float || t->kind == TypeKind::Currency || t->kind == TypeKind::Variant)
            return fold(makeUnary(Tok::Minus, std::move(a)));
        fail(e.pos, QStringLiteral("Operator not applicable to this operand type"));
    }

    // The common type of two numbers, the widest first: a real operand makes it Double, else a
    // Currency makes it Currency, else it is Int64. So Currency plus Integer stays Currency, while
    // Currency plus Double does not.
    const ScriptType *numericResult(const ScriptType *l, const ScriptType *r)
    {
        if (l->isReal() || r->isReal())
            return &types::Double;
        if (l->kind == TypeKind::Currency || r->kind == TypeKind::Currency)
            return &types::Currency;
        return &types::Int64;
    }

    [[noreturn]] void notApplicable(Pos p)
    {
        fail(p, QStringLiteral("Operator not applicable to this operand type"));
    }

    // A chain "a + b + c ..." leans to the left as deep as it is long: its
    // operations are compiled in a loop from the innermost, not by recursion.
    ExprP binary(const AstExpr &top)
    {
        // Collects the operators from the outermost to the innermost. For a + b - c the list holds
        // minus, then plus; compiling starts with a and walks the list backwards, handing the
        // result of each step on as the left operand of the next.
        std::vector<const AstExpr *> spine;
        for (const AstExpr *e = &top; e->kind == AstExpr::Kind::Binary; e = e->a.get())
            spine.push_back(e);
        ExprP l = value(*spine.back()->a);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it)
            l = binaryStep(**it, std::move(l));
        return l;
    }

    // Compiles one operator whose left operand is ready. It turns first to the operators whose
    // right side is special: in may be followed by a list in brackets, is and as by a class name,
    // neither of which can be compiled as an ordinary value. Then come comparisons, Variants, and
    // finally the operators by type.
    ExprP binaryStep(const AstExpr &e, ExprP l)
    {
        const Tok op = e.op;
        if (op == Tok::In)
            return inOperator(e, std::move(l));
        if (op == Tok::Is || op == Tok::As) {
            if (l->type->kind != TypeKind::Class)
                notApplicable(e.pos);
            Item r = designator(*e.b);
            if (r.kind != Item::ClassRef)
                fail(e.b->pos, QStringLiteral("Class type required"));
            if (op == Tok::Is)
                return makeIs(std::move(l), r.cls);
            return makeClassCast(std::move(l), r.cls->type());
        }
        // A set on the left is passed as the hint, so the brackets in s + [x] are compiled in the
        // type of s and not in one guessed from x.
        ExprP r = value(*e.b, l->type->kind == TypeKind::Set ? l->type : nullptr);
        switch (op) {
        case Tok::Eq:
        case Tok::NotEq:
        case Tok::Lt:
        case Tok::Gt:
        case Tok::LtEq:
        case Tok::GtEq:
            return compare(op, std::move(l), std::move(r), e.pos);
        default:
            break;
        }
        const ScriptType *lt = l->type, *rt = r->type;
        if (lt->kind == TypeKind::Variant || rt->kind == TypeKind::Variant) {
            // A Variant may hold an object or an array, so coerce() would let these pass.
            // Arithmetic with them makes no sense, and they are refused before the conversion.
            if (lt->kind == TypeKind::Class || rt->kind == TypeKind::Class || lt->kind == TypeKind::Array
                || rt->kind == TypeKind::Array)
                notApplicable(e.pos);
            return fold(makeArith(op, coerce(std::move(l), &types::Variant, e.pos),
                                  coerce(std::move(r), &types::Variant, e.pos), &types::Variant));
        }
        switch (op) {
        case Tok::Plus:
            // Char plus Char also counts as joining texts, and the result is a String. Other
            // operands fall through to the rules for sets and numbers.
            if (isStringy(lt) && isStringy(rt)) {
                std::vector<ExprP> parts;
                parts.push_back(std::move(l));
                parts.push_back(std::move(r));
                return fold(makeConcat(std::move(parts)));
            }
            [[fallthrough]];
        case Tok::Minus:
        case Tok::Star:
            if (lt->kind == TypeKind::Set && rt->kind == TypeKind::Set) {
                if (!convertible(rt, lt, false))
                    incompatible(e.pos, lt, rt);
                // Both sides are brought to one form first, since small and large sets are stored
                // differently. Plus, minus and star on sets give union, difference and
                // intersection.
                const ScriptType *t = widerSet(lt, rt);
                return fold(makeArith(op, makeConvert(std::move(l), t), makeConvert(std::move(r), t), t));
            }
            if (isNumber(lt) && isNumber(rt)) {
                const ScriptType *t = numericResult(lt, rt);
                return fold(makeArith(op, makeConvert(std::move(l), t), makeConvert(std::move(r), t), t));
            }
            notApplicable(e.pos);
        case Tok::Slash:
            // The slash divides as Double even for two integers, so 7 / 2 is 3.5. Whole division
            // is written div and is handled below.
            if (isNumber(lt) && isNumber(rt))
                return fold(makeArith(op, makeConvert(std::move(l), &types::Double),
                                      makeConvert(std::move(r), &types::Double), &types::Double));
            notApplicable(e.pos);
        case Tok::Shl:
        case Tok::Shr:
            // Applies to variables of 32 bits or fewer. Constants and 64-bit values fall through
            // and shift as Int64.
            if (isIntegral(lt) && isIntegral(rt) && lt->kind == TypeKind::Integer && lt->width != IntWidth::S64
                && !l->isConst)
                return shift32(op, std::move(l), std::move(r));
            [[fallthrough]];
        case Tok::Div:
        case Tok::Mod:
            if (isIntegral(lt) && isIntegral(rt))
                return fold(makeArith(op, makeConvert(std::move(l), &types::Int64),
                                      makeConvert(std::move(r), &types::Int64), &types::Int64));
            notApplicable(e.pos);
        case Tok::And:
        case Tok::Or:
        case Tok::Xor:
            // The same words serve logic and bits: two Booleans give a Boolean, two integers are
            // combined bit by bit as Int64. A mixture of the two is refused.
            if (lt->kind == TypeKind::Boolean && rt->kind == TypeKind::Boolean)
                return fold(makeArith(op, std::move(l), std::move(r), &types::Boolean));
            if (isIntegral(lt) && isIntegral(rt))
                return fold(makeArith(op, makeConvert(std::move(l), &types::Int64),
                                      makeConvert(std::move(r), &types::Int64), &types::Int64));
            notApplicable(e.pos);
        default:
            notApplicable(e.pos);
        }
    }

    // A shift of a variable of 32 bits or fewer works on 32 bits, as compiled
    // Pascal does: -8 shr 1 of an Integer is 2147483644, the count taken modulo
    // 32; a Cardinal stays unsigned, every narrower type becomes an Integer.
    // Constants shift on 64 bits.
    ExprP shift32(Tok op, ExprP l, ExprP r)
    {
        // Noted before l is moved away, because the last conversion still needs it.
        const bool unsignedResult = l->type->width == IntWidth::U32;
        ExprP bits = makeConvert(makeConvert(std::move(l), &types::Cardinal), &types::Int64);
        // The mask keeps the low five bits of the count, so a shift by 33 becomes 33 and 31 = 1.
        // The value passes through Cardinal first to get its 32-bit pattern without the sign,
        // which makes shr fill with zeros.
        ExprP count = makeArith(Tok::And, makeConvert(std::move(r), &types::Int64),
                                makeConst(&types::Int64, TScriptValue(qint64(31)), Pos{}), &types::Int64);
        ExprP shifted = makeArith(op, std::move(bits), std::move(count), &types::Int64);
        return fold(makeConvert(std::move(shifted), unsignedResult ? &types::Cardinal : &types::Integer));
    }

    // Compiles the six comparisons. The branches go from the general to the special, and each
    // brings both sides to one type, since makeCompare() is given operands of a common form. Pairs
    // that fit none of them are reported as incompatible. Order comparisons are limited to
    // numbers, texts, Booleans, enumerations, Variants and the subset test for sets.
    ExprP compare(Tok op, ExprP l, ExprP r, Pos p)
    {
        const ScriptType *lt = l->type, *rt = r->type;
        const bool equality = op == Tok::Eq || op == Tok::NotEq;
        if (lt->kind == TypeKind::Variant || rt->kind == TypeKind::Variant) {
            if (!convertible(lt, &types::Variant, false) || !convertible(rt, &types::Variant, false))
                incompatible(p, lt, rt);
            return fold(makeCompare(op, coerce(std::move(l), &types::Variant, p), coerce(std::move(r), &types::Variant, p)));
        }
        if (isNumber(lt) && isNumber(rt)) {
            const ScriptType *t = numericResult(lt, rt);
            return fold(makeCompare(op, makeConvert(std::move(l), t), makeConvert(std::move(r), t)));
        }
        // Two characters are compared by their codes, with no text made of them. This has to stand
        // before the next test, which would also accept them.
        if (lt->kind == TypeKind::Char && rt->kind == TypeKind::Char)
            return fold(makeCompare(op, makeConvert(std::move(l), &types::Int64), makeConvert(std::move(r), &types::Int64)));
        if (isStringy(lt) && isStringy(rt))
            return fold(makeCompare(op, makeConvert(std::move(l), &types::String), makeConvert(std::move(r), &types::String)));
        if (lt->kind == TypeKind::Boolean && rt->kind == TypeKind::Boolean)
            return fold(makeCompare(op, std::move(l), std::move(r)));
        // Two enumerations must be the very same type object. Values of different enumerations do
        // not compare, even if their names are alike.
        if (lt->kind == TypeKind::Enum && lt == rt)
            return fold(makeCompare(op, makeConvert(std::move(l), &types::Int64), makeConvert(std::move(r), &types::Int64)));
        if (equality && lt->kind == TypeKind::Set && rt->kind == TypeKind::Set && convertible(rt, lt, false)) {
            const ScriptType *t = widerSet(lt, rt);
            return fold(makeCompare(op, makeConvert(std::move(l), t), makeConvert(std::move(r), t)));
        }
        if ((op == Tok::LtEq || op == Tok::GtEq) && lt->kind == TypeKind::Set && rt->kind == TypeKind::Set
            && convertible(rt, lt, false)) {
            // a <= b: a is a subset of b, nothing of a is left without b
            const ScriptType *t = widerSet(lt, rt);
            // For a >= b the roles are swapped and b is the subset asked about. [1, 2] <= [1, 2,
            // 3] leaves nothing after the difference and holds, while [1, 5] <= [1, 2, 3] leaves 5
            // and does not.
            ExprP sub = op == Tok::LtEq ? std::move(l) : std::move(r);
            ExprP super = op == Tok::LtEq ? std::move(r) : std::move(l);
            ExprP rest = makeArith(Tok::Minus, makeConvert(std::move(sub), t), makeConvert(std::move(super), t), t);
            return fold(makeCompare(Tok::Eq, std::move(rest), makeSetCons({}, t)));
        }
        const bool lObj = lt->kind == TypeKind::Class || lt->kind == TypeKind::Nil;
        const bool rObj = rt->kind == TypeKind::Class || rt->kind == TypeKind::Nil;
        if (equality && lObj && rObj)
            return makeCompare(op, std::move(l), std::move(r));
        // A dynamic array is nil exactly when it is empty.
        const auto dynamicArray = [](const ScriptType *t) { return t->kind == TypeKind::Array && t->dynamic; };
        // The array may stand on either side of nil. The test for <> is Assigned itself, and the
        // test for = is its negation.
        if (equality && ((dynamicArray(lt) && rt->kind == TypeKind::Nil) || (lt->kind == TypeKind::Nil && dynamicArray(rt)))) {
            std::vector<ExprP> array;
            array.push_back(dynamicArray(lt) ? std::move(l) : std::move(r));
            ExprP assigned = makeIntrinsic(Intrinsic::Assigned, std::move(array), &types::Boolean, p);
            return op == Tok::NotEq ? std::move(assigned) : makeUnary(Tok::Not, std::move(assigned));
        }
        incompatible(p, lt, rt);
    }

    // Of two sets that agree, the one whose form holds the elements of both.
    static const ScriptType *widerSet(const ScriptType *a, const ScriptType *b)
    {
        return isWideSet(b) && !isWideSet(a) ? b : a;
    }

    // Compiles the entries between the brackets into pairs of bounds. A range fills both, a single
    // element leaves the second null, so users must test it before use.
    std::vector<std::pair<ExprP, ExprP>> setElements(const AstExpr &cons, const ScriptType *elemType)
    {
        std::vector<std::pair<ExprP, ExprP>> out;
        for (const auto &item : cons.args) {
            if (item->kind == AstExpr::Kind::Range) {
                ExprP lo = coerce(value(*item->a), elemType, item->a->pos);
                ExprP hi = coerce(value(*item->b), elemType, item->b->pos);
                out.emplace_back(std::move(lo), std::move(hi));
            } else {
                out.emplace_back(coerce(value(*item), elemType, item->pos), nullptr);
            }
        }
        return out;
    }

    // With a list in brackets on the right, the value is checked against the elements and no set
    // is built. This leaves x in [1000..2000] possible, though no set type could hold such
    // numbers. Any other right side must be a real set.
    ExprP inOperator(const AstExpr &e, ExprP l)
    {
        if (l->type->kind == TypeKind::Variant)
            l = makeConvert(std::move(l), &types::Int64);
        if (!l->type->isOrdinal())
            fail(e.a->pos, QStringLiteral("Ordinal type required"));
        if (e.b->kind == AstExpr::Kind::SetCons) {
            // The elements are checked against the type of the left value, so an enumeration value
            // is compared just with names of its own enumeration. Integers of all widths meet as
            // Int64.
            const ScriptType *elemType = l->type->kind == TypeKind::Integer ? &types::Int64 : l->type;
            if (l->type->kind == TypeKind::Boolean)
                elemType = &types::Boolean;
            auto elements = setElements(*e.b, elemType);
            ExprP v = l->type->kind == TypeKind::Boolean ? makeConvert(std::move(l), &types::Int64)
                                                         : makeConvert(std::move(l), elemType);
            // Boolean elements are first checked as Booleans and then turned into numbers, to
            // match the left value, which has just been converted to Int64 as well.
            if (elemType == &types::Boolean) {
                for (auto &[lo, hi] : elements) {
                    lo = makeConvert(std::move(lo), &types::Int64);
                    if (hi)
                        hi = makeConvert(std::move(hi), &types::Int64);
                }
            }
            return fold(makeInElements(std::move(v), std::move(elements)));
        }
        ExprP r = value(*e.b);
        if (r->type->kind != TypeKind::Set)
            fail(e.b->pos, QStringLiteral("Set type expected"));
        if (r->type->elem && l->type->kind == TypeKind::Enum && !sameType(l->type, r->type->elem))
            incompatible(e.a->pos, r->type->elem, l->type);
        return fold(makeInMask(makeConvert(std::move(l), &types::Int64), std::move(r)));
    }

    // Brackets can mean an array or a set, and the expected type decides. For an open or dynamic
    // array the entries become its items. Otherwise a set is built, in the expected set type if
    // there is one, or in a type derived from the first element.
    ExprP setConstructor(const AstExpr &e, const ScriptType *expected)
    {
        if (expected && (expected->kind == TypeKind::OpenArray || (expected->kind == TypeKind::Array && expected->dynamic))) {
            const ScriptType *elem = expected->elem ? expected->elem : &types::Variant;
            std::vector<ExprP> items;
            for (const auto &item : e.args) {
                if (item->kind == AstExpr::Kind::Range)
                    fail(item->pos, QStringLiteral("A range is allowed only in sets and case labels"));
                items.push_back(coerce(value(*item, elem), elem, item->pos));
            }
            const ScriptType *t = expected;
            // An open array without an item type is an 'array of const': its items were converted
            // to Variant above, and the result gets the matching type.
            if (expected->kind == TypeKind::OpenArray && !expected->elem)
                t = &types::ArrayOfConst;
            return makeArrayCons(std::move(items), t);
        }
        const ScriptType *setType = expected && expected->kind == TypeKind::Set ? expected : nullptr;
        if (!setType) {
            // A set whose type comes from its first element: an enumeration's, or of small numbers.
            if (!e.args.empty()) {
                const AstExpr &first = e.args[0]->kind == AstExpr::Kind::Range ? *e.args[0]->a : *e.args[0];
                // Compiled for its type alone. setElements() compiles the same entry again once
                // the element type is known.
                ExprP probe = value(first);
                if (probe->type->kind == TypeKind::Enum || probe->type->kind == TypeKind::Char) {
                    auto s = std::make_unique<ScriptType>();
                    s->kind = TypeKind::Set;
                    s->elem = probe->type->kind == TypeKind::Char ? &types::Char : probe->type;
                    s->low = 0;
                    s->high = std::min<qint64>(highOf(*s->elem), kMaxSetElement);
                    setType = kept(std::move(s));
                }
            }
            if (!setType)
                setType = &types::ByteSet;
        }
        // Enumerations and characters must match the element type of the set; for the rest Int64
        // is used, so integers of any width are accepted.
        const ScriptType *elemType = setType->elem
                && (setType->elem->kind == TypeKind::Enum || setType->elem->kind == TypeKind::Char)
            ? setType->elem
            : &types::Int64;
        auto elements = setElements(e, elemType);
        for (auto &[lo, hi] : elements) {
            lo = makeConvert(std::move(lo), &types::Int64);
            if (hi)
                hi = makeConvert(std::move(hi), &types::Int64);
            // [1, 200] beside a set of small numbers, or of no declared type: a set
            // as wide as its elements need
            if (!isWideSet(setType) && setType->elem && setType->elem->kind == TypeKind::Integer)
                for (Expr *bound : {lo.get(), hi.get()})
                    if (bound && bound->isConst && constValue(*bound).rawInt() > 63)
                        setType = &types::WideByteSet;
        }
        return fold(makeSetCons(std::move(elements), setType));
    }

    // ---- statements ----

    StmtP statement(const AstStmt &s)
    {
        // Each case hands the parts of the statement to the method for its kind. An empty
        // statement becomes an empty block, so the callers get a node they can store without a
        // null check.
        switch (s.kind) {
        case AstStmt::Kind::Empty: return makeBlock({}, s.pos);
        case AstStmt::Kind::Compound: return block(s.list, s.pos);
        case AstStmt::Kind::Assign: return assignment(s);
        case AstStmt::Kind::Call: return callStatement(s);
        case AstStmt::Kind::If:
            return makeIf(condition(*s.e1), statement(*s.s1), s.s2 ? statement(*s.s2) : nullptr, s.pos);
        case AstStmt::Kind::Case: return caseStatement(s);
        case AstStmt::Kind::For: return forStatement(s);
        case AstStmt::Kind::While: {
            ExprP cond = condition(*s.e1);
            // Counted around the body, so that Break and Continue are accepted in it, and taken
            // back afterwards. Repeat and for do the same.
            ++code->loops;
            StmtP body = statement(*s.s1);
            --code->loops;
            return makeWhile(std::move(cond), std::move(body), s.pos);
        }
        case AstStmt::Kind::Repeat: {
            ++code->loops;
            std::vector<StmtP> body;
            for (const auto &b : s.list)
                body.push_back(statement(*b));
            --code->loops;
            return makeRepeat(std::move(body), condition(*s.e1), s.pos);
        }
        case AstStmt::Kind::TryExcept: return tryExcept(s);
        case AstStmt::Kind::TryFinally:
            return makeTryFinally(block(s.list, s.pos), block(s.list2, s.pos), s.pos);
        case AstStmt::Kind::Raise: {
            // raise without an object passes a null node, the form for raising the current
            // exception again.
            if (!s.e1)
                return makeRaise(nullptr, s.pos);
            ExprP obj = value(*s.e1);
            if (obj->type->kind != TypeKind::Class)
                fail(s.e1->pos, QStringLiteral("Class type required"));
            return makeRaise(std::move(obj), s.pos);
        }
        case AstStmt::Kind::With: return withStatement(s);
        }
        fail(s.pos, QStringLiteral("Statement expected"));
    }

    // Empty statements, such as those from stray semicolons, are dropped. A block left with a
    // single statement is replaced by that statement, which saves a node at run time.
    StmtP block(const std::vector<StmtPtr> &list, Pos p)
    {
        std::vector<StmtP> out;
        for (const auto &s : list)
            if (s->kind != AstStmt::Kind::Empty)
                out.push_back(statement(*s));
        if (out.size() == 1)
            return std::move(out[0]);
        return makeBlock(std::move(out), p);
    }

    // A condition must be a Boolean. A Variant is converted when the script runs, but a number is
    // refused, as there is no rule here that nonzero means true.
    ExprP condition(const AstExpr &e)
    {
        ExprP c = value(e);
        if (c->type->kind == TypeKind::Variant)
            return makeConvert(std::move(c), &types::Boolean);
        if (c->type->kind != TypeKind::Boolean)
            fail(e.pos, QStringLiteral("Type of expression must be BOOLEAN"));
        return c;
    }

    // The leaves of a left-leaning "a + b + c", left to right.
    void textLeaves(const AstExpr &e, std::vector<const AstExpr *> &leaves)
    {
        // Walks down the left side in a loop, so a long chain needs no deep recursion. The leaves
        // are met from right to left, c, b, a, and the final reverse restores the order of the
        // source.
        const AstExpr *first = &e;
        while (first->kind == AstExpr::Kind::Binary && first->op == Tok::Plus) {
            leaves.push_back(first->b.get());
            first = first->a.get();
        }
        leaves.push_back(first);
        std::reverse(leaves.begin(), leaves.end());
    }

    // Compiles name := value for the different kinds of target. It first looks for the function's
    // own name, then resolves the target as a designator and chooses between a variable, a
    // character of a text and a property. The right side is compiled with the target's type as a
    // hint and converted to it, except where a text is appended in place.
    StmtP assignment(const AstStmt &s)
    {
        const AstExpr &target = *s.e1;
        // The function's own name on the left is its result.
        if (target.kind == AstExpr::Kind::Name && code->routine && code->routine->resultSlot >= 0
            && key(target.text) == key(code->routine->name)) {
            // A local name or a with member equal to the function's name comes first. The walk
            // stops at scopes of another level, because the function's name is itself declared one
            // level out and must not count as hiding itself.
            bool shadowed = false;
            for (Scope *sc = scope; sc && sc->level == code->level; sc = sc->parent)
                if (sc->withClass ? sc->withClass->findMember(target.text) != nullptr
                                  : sc->names.contains(key(target.text)))
                    shadowed = true;
            if (!shadowed) {
                const ScriptType *t = code->routine->slotTypes[size_t(code->routine->resultSlot)];
                ExprP var = makeVar(locOf(code->level, code->routine->resultSlot, false), t, target.pos);
                return makeAssign(std::move(var), coerce(value(*s.e2, t), t, s.e2->pos), s.pos);
            }
        }
        Item t = designator(target);
        switch (t.kind) {
        case Item::Value: {
            if (!t.value->isLValue())
                fail(target.pos, QStringLiteral("Left side cannot be assigned to"));
            if (t.loopVar)
                fail(target.pos, QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(t.name));
            if (t.readOnly)
                fail(target.pos, QStringLiteral("Left side cannot be assigned to"));
            const ScriptType *tt = t.value->type;
            // s := s + ...: appended in place when nothing on the right can change s.
            const VarLoc *loc = varLocOf(t.value.get());
            if (tt->kind == TypeKind::String && loc && s.e2->kind == AstExpr::Kind::Binary && s.e2->op == Tok::Plus) {
                std::vector<const AstExpr *> leaves;
                textLeaves(*s.e2, leaves);
                if (leaves.size() >= 2 && leaves[0]->kind == AstExpr::Kind::Name) {
                    ExprP first = value(*leaves[0]);
                    const VarLoc *firstLoc = varLocOf(first.get());
                    // The first leaf must be the very variable assigned to. s := s + a + b is
                    // appended in place, while s := a + s is an ordinary assignment, because s
                    // does not come first.
                    if (firstLoc && *firstLoc == *loc) {
                        std::vector<ExprP> parts;
                        bool ok = true;
                        for (size_t i = 1; i < leaves.size() && ok; ++i) {
                            ExprP part = value(*leaves[i]);
                            // Each part must be a text or character and marked pure, so that
                            // reading it cannot change the target while it grows. If one part
                            // fails, the parts are dropped and the whole right side is compiled
                            // again in the usual way.
                            ok = isStringy(part->type) && part->pure;
                            parts.push_back(std::move(part));
                        }
                        if (ok)
                            return makeAppend(std::move(t.value), std::move(parts), s.pos);
                    }
                }
            }
            return makeAssign(std::move(t.value), coerce(value(*s.e2, tt), tt, s.e2->pos), s.pos);
        }
        case Item::StrChar: {
            if (!t.value->isLValue())
                fail(target.pos, QStringLiteral("Left side cannot be assigned to"));
            // The right side must be a Char. A one-character literal is one already, a String is
            // refused.
            ExprP ch = coerce(value(*s.e2, &types::Char), &types::Char, s.e2->pos);
            return makeStrCharAssign(std::move(t.value), std::move(t.index), std::move(ch), s.pos);
        }
        case Item::PropRef: {
            if (!t.indexed)
                fail(target.pos, QStringLiteral("Not enough actual parameters"));
            // Checked here, so that writing to a read-only property is reported while compiling
            // and not when the script gets there.
            if (!t.member->setter)
                fail(target.pos, QStringLiteral("Cannot assign to a read-only property"));
            ExprP v = coerce(value(*s.e2, t.member->type), t.member->type, s.e2->pos);
            return makePropertySet(std::move(t.value), t.member, std::move(t.indexes), std::move(v), s.pos);
        }
        default:
            fail(target.pos, QStringLiteral("Left side cannot be assigned to"));
        }
    }

    // Tells whether the script itself gives the name a meaning, including through a with object.
    // Names of the unit do not count, because lookup() puts the intrinsics before them.
    bool userDefined(const QString &name) const
    {
        const QString k = key(name);
        for (Scope *s = scope; s; s = s->parent) {
            if (s->withClass ? s->withClass->findMember(name) != nullptr : s->names.contains(k))
                return true;
        }
        return false;
    }

    // Compiles a call used as a statement. Intrinsics with a statement form are tried first,
    // unless the script has redefined the name. The remainder is resolved like an expression and
    // must turn out to be something that is called; a variable or property alone is an error.
    StmtP callStatement(const AstStmt &s)
    {
        const AstExpr &e = *s.e1;
        const AstExpr *callee = e.kind == AstExpr::Kind::Call ? e.a.get() : &e;
        if (callee->kind == AstExpr::Kind::Name && !userDefined(callee->text)) {
            auto in = intrinsicNames().constFind(key(callee->text));
            if (in != intrinsicNames().constEnd()) {
                static const std::vector<ExprPtr> none;
                const auto &args = e.kind == AstExpr::Kind::Call ? e.args : none;
                // A null result means that the name has no statement form, as with Length. It then
                // goes on as an ordinary expression below.
                if (StmtP st = intrinsicStatement(*in, args, s.pos))
                    return st;
            }
        }
        Item it = designator(e);
        switch (it.kind) {
        case Item::RoutineRef:
        case Item::FuncRef:
        case Item::MethodRef:
        case Item::CtorRef:
        case Item::Free:
        case Item::Intrinsic:
            return makeExprStmt(toValue(std::move(it)), s.pos);
        case Item::Value:
            if (it.isCall)
                return makeExprStmt(std::move(it.value), s.pos);
            [[fallthrough]];
        default:
            fail(s.pos, QStringLiteral("Statement expected, but expression found"));
        }
    }

    // Compiles the intrinsics that act as statements. Those that change a variable get it through
    // variableArg(), so constants and loop variables are refused in the same way as for var
    // parameters. Returns null for names that give a value.
    StmtP intrinsicStatement(IntrinsicName which, const std::vector<ExprPtr> &args, Pos p)
    {
        switch (which) {
        case IntrinsicName::Inc:
        case IntrinsicName::Dec: {
            needArgs(args, 1, 2, p);
            ExprP var = variableArg(*args[0]);
            if (!var->type->isOrdinal() || var->type->kind == TypeKind::Boolean)
                fail(args[0]->pos, QStringLiteral("Ordinal type required"));
            // The step is optional; without it a null node is passed on.
            ExprP amount = args.size() > 1 ? intArg(*args[1]) : nullptr;
            return makeIncDec(std::move(var), std::move(amount), which == IntrinsicName::Dec, p);
        }
        case IntrinsicName::SetLength: {
            needArgs(args, 2, 64, p);
            ExprP var = variableArg(*args[0]);
            if (var->type->kind != TypeKind::String && !(var->type->kind == TypeKind::Array && var->type->dynamic))
                fail(args[0]->pos, QStringLiteral("Incompatible types"));
            // Each further length sizes the arrays one level in: they must be dynamic arrays too.
            const ScriptType *level = var->type;
            std::vector<ExprP> lengths;
            for (size_t i = 1; i < args.size(); ++i) {
                // Follows the type inwards, one step per length. SetLength(a, 2, 3) needs an array
                // of dynamic arrays. A text takes one length and just as the variable itself, so
                // for an array of String a second length is refused.
                const bool sized = level
                    && (level->kind == TypeKind::Array ? level->dynamic : level->kind == TypeKind::String && i == 1);
                if (!sized)
                    fail(args[i]->pos, QStringLiteral("Wrong number of parameters specified for call to \"SetLength\""));
                lengths.push_back(intArg(*args[i]));
                level = level->kind == TypeKind::Array ? level->elem : nullptr;
            }
            return makeSetLength(std::move(var), std::move(lengths), p);
        }
        case IntrinsicName::Delete: {
            needArgs(args, 3, 3, p);
            ExprP var = variableArg(*args[0]);
            if (var->type->kind != TypeKind::String)
                fail(args[0]->pos, QStringLiteral("Incompatible types"));
            return makeDelete(std::move(var), intArg(*args[1]), intArg(*args[2]), p);
        }
        case IntrinsicName::Insert: {
            needArgs(args, 3, 3, p);
            ExprP src = value(*args[0]);
            if (src->type->kind != TypeKind::Char)
                src = coerce(std::move(src), &types::String, args[0]->pos);
            ExprP var = variableArg(*args[1]);
            if (var->type->kind != TypeKind::String)
                fail(args[1]->pos, QStringLiteral("Incompatible types"));
            return makeInsert(std::move(src), std::move(var), intArg(*args[2]), p);
        }
        case IntrinsicName::Include:
        case IntrinsicName::Exclude: {
            needArgs(args, 2, 2, p);
            ExprP var = variableArg(*args[0]);
            const ScriptType *setType = var->type;
            if (setType->kind != TypeKind::Set)
                fail(args[0]->pos, QStringLiteral("Incompatible types"));
            std::vector<std::pair<ExprP, ExprP>> element;
            element.emplace_back(coerce(value(*args[1], setType->elem), setType->elem ? setType->elem : &types::Int64,
                                        args[1]->pos),
                                 nullptr);
            ExprP single = makeSetCons(std::move(element), setType);
            // Include(s, x) becomes s := s + [x], and Exclude uses minus. The set argument is
            // compiled twice, once as the target and once as the operand, since a node has one
            // owner.
            ExprP changed = makeArith(which == IntrinsicName::Include ? Tok::Plus : Tok::Minus, value(*args[0]),
                                      std::move(single), setType);
            return makeAssign(std::move(var), std::move(changed), p);
        }
        case IntrinsicName::Str: {
            needArgs(args, 2, 2, p);
            const AstExpr *x = args[0].get();
            ExprP width, decimals;
            // The form x:width:decimals is legal here alone. Both extra parts are taken out and x
            // then points at the value itself; parts not given stay null.
            if (x->kind == AstExpr::Kind::Formatted) {
                width = intArg(*x->b);
                if (!x->args.empty())
                    decimals = intArg(*x->args[0]);
                x = x->a.get();
            }
            ExprP v = value(*x);
            if (v->type->kind == TypeKind::Variant)
                v = makeConvert(std::move(v), &types::Double);
            if (v->type->kind == TypeKind::DateTime)
                v = makeConvert(std::move(v), &types::Double);
            // Decimals make sense for reals and Currency, so giving them with an integer is an
            // error. Variants and dates have become Double by now and may have them.
            if (!isNumber(v->type) || (decimals && v->type->kind == TypeKind::Integer))
                fail(x->pos, QStringLiteral("Incompatible types"));
            if (v->type->kind == TypeKind::Integer)
                v = makeConvert(std::move(v), &types::Int64);
            ExprP target = variableArg(*args[1]);
            if (target->type->kind != TypeKind::String)
                fail(args[1]->pos, QStringLiteral("Incompatible types"));
            return makeStr(std::move(v), std::move(width), std::move(decimals), std::move(target), p);
        }
        case IntrinsicName::Val: {
            needArgs(args, 3, 3, p);
            ExprP text = stringArg(*args[0]);
            ExprP target = variableArg(*args[1]);
            const TypeKind k = target->type->kind;
            if (k != TypeKind::Integer && k != TypeKind::Float && k != TypeKind::Currency)
                fail(args[1]->pos, QStringLiteral("Incompatible types"));
            // This local hides the member called code until the end of the case; variableArg()
            // still uses the member.
            ExprP code = variableArg(*args[2]);
            if (code->type->kind != TypeKind::Integer)
                fail(args[2]->pos, QStringLiteral("Incompatible types"));
            return makeVal(std::move(text), std::move(target), std::move(code), p);
        }
        case IntrinsicName::FreeAndNil: {
            needArgs(args, 1, 1, p);
            ExprP var = variableArg(*args[0]);
            if (var->type->kind != TypeKind::Class)
                fail(args[0]->pos, QStringLiteral("Incompatible types"));
            return makeFreeAndNil(std::move(var), p);
        }
        case IntrinsicName::Exit: {
            needArgs(args, 0, 1, p);
            if (args.empty())
                return makeFlow(Flow::Exit, p);
            // Exit with a value needs a result to store it in. The main block has no routine and a
            // procedure no result slot, so there the value counts as one parameter too many.
            if (!code->routine || code->routine->resultSlot < 0)
                fail(p, QStringLiteral("Too many actual parameters"));
            const ScriptType *t = code->routine->slotTypes[size_t(code->routine->resultSlot)];
            std::vector<StmtP> list;
            // Exit(x) is the assignment Result := x followed by a plain Exit, so the value is
            // stored before the routine is left.
            list.push_back(makeAssign(makeVar(locOf(code->level, code->routine->resultSlot, false), t, p),
                                      coerce(value(*args[0], t), t, args[0]->pos), p));
            list.push_back(makeFlow(Flow::Exit, p));
            return makeBlock(std::move(list), p);
        }
        case IntrinsicName::Break:
        case IntrinsicName::Continue:
            needArgs(args, 0, 0, p);
            if (code->loops == 0)
                fail(p, QStringLiteral("BREAK or CONTINUE outside of loop"));
            return makeFlow(which == IntrinsicName::Break ? Flow::Break : Flow::Continue, p);
        default:
            return nullptr;
        }
    }

    // The control variable must be a simple variable of this code or a global one, not a parameter
    // passed by reference or a variable of an enclosing routine. A name already running an outer
    // loop is refused, and so is a Boolean.
    StmtP forStatement(const AstStmt &s)
    {
        const AstExpr &varAst = *s.e1;
        Item it = lookup(varAst.text, varAst.pos);
        if (it.kind != Item::Value || !it.value->isLValue() || it.readOnly)
            fail(varAst.pos, QStringLiteral("Variable required"));
        const VarLoc *loc = varLocOf(it.value.get());
        if (!loc || (loc->where != VarLoc::Local && loc->where != VarLoc::Global))
            fail(varAst.pos, QStringLiteral("For loop control variable must be simple local variable"));
        if (it.loopVar)
            fail(varAst.pos, QStringLiteral("Illegal assignment to for-loop variable '%1'").arg(varAst.text));
        const ScriptType *t = it.value->type;
        if (!t->isOrdinal() || t->kind == TypeKind::Boolean)
            fail(varAst.pos, QStringLiteral("Ordinal type required"));
        ExprP from = coerce(value(*s.e2, t), t, s.e2->pos);
        ExprP to = coerce(value(*s.e3, t), t, s.e3->pos);
        // Brings the place back to the level that symItem() compares with: 0 for a global
        // variable, even if the loop stands in a routine, otherwise the level of this code.
        const int level = loc->where == VarLoc::Global ? 0 : code->level;
        // The variable is locked just while the body is compiled. After the loop the script may
        // assign to it again.
        code->loopVars.emplace_back(level, loc->slot);
        ++code->loops;
        StmtP body = statement(*s.s1);
        --code->loops;
        code->loopVars.pop_back();
        return makeFor(std::move(it.value), std::move(from), std::move(to), s.down, std::move(body), s.pos);
    }

    // The selector is a text or an ordinal value; a Variant is refused, as its type is not known
    // while labels are checked. Labels are converted to the selector's type, must be constant, and
    // may not overlap anywhere in the statement.
    StmtP caseStatement(const AstStmt &s)
    {
        ExprP sel = value(*s.e1);
        if (sel->type->kind == TypeKind::Variant)
            fail(s.e1->pos, QStringLiteral("Ordinal type required"));
        const bool text = isStringy(sel->type) && sel->type->kind == TypeKind::String;
        if (!text && !sel->type->isOrdinal())
            fail(s.e1->pos, QStringLiteral("Ordinal type required"));
        const ScriptType *labelType = text ? &types::String : sel->type->kind == TypeKind::Integer ? &types::Int64 : sel->type;
        // Boolean selectors run on the numbers 0 and 1. The labels are still checked as Booleans
        // and converted in label(), so both sides meet in the same form.
        if (sel->type->kind == TypeKind::Boolean) {
            sel = makeConvert(std::move(sel), &types::Int64);
            labelType = &types::Boolean;
        } else if (!text) {
            const ScriptType *to = sel->type->kind == TypeKind::Integer ? &types::Int64 : sel->type;
            sel = makeConvert(std::move(sel), to);
        }
        auto label = [&](const AstExpr &e) -> TScriptValue {
            ExprP v = coerce(value(e, labelType), labelType, e.pos);
            if (!v->isConst)
                fail(e.pos, QStringLiteral("Constant expression expected"));
            TScriptValue c = constValue(*v);
            if (labelType == &types::Boolean)
                return TScriptValue(qint64(c.rawBool() ? 1 : 0));
            return c;
        };
        std::vector<CaseBranch> branches;
        std::vector<std::pair<TScriptValue, TScriptValue>> seen;
        for (const auto &b : s.branches) {
            CaseBranch branch;
            for (const auto &l : b.labels) {
                CaseLabel cl;
                if (l->kind == AstExpr::Kind::Range) {
                    cl.low = label(*l->a);
                    cl.high = label(*l->b);
                } else {
                    cl.low = label(*l);
                    cl.high = cl.low;
                }
                for (const auto &[lo, hi] : seen) {
                    // Two ranges overlap unless one ends before the other begins. After 5..8 the
                    // label 7 is refused: 7 is not below 5 and not above 8. A single label counts
                    // as a range with equal ends. Texts are compared by their order in the same
                    // way.
                    const bool overlap = text ? !(cl.high.rawString() < lo.rawString() || cl.low.rawString() > hi.rawString())
                                              : !(cl.high.rawInt() < lo.rawInt() || cl.low.rawInt() > hi.rawInt());
                    if (overlap)
                        fail(l->pos, QStringLiteral("Duplicate case label"));
                }
                seen.emplace_back(cl.low, cl.high);
                branch.labels.push_back(std::move(cl));
            }
            branch.stmt = statement(*b.stmt);
            branches.push_back(std::move(branch));
        }
        StmtP elsePart = s.s2 ? statement(*s.s2) : nullptr;
        return makeCase(std::move(sel), std::move(branches), std::move(elsePart), s.pos);
    }

    // Each handler is compiled in a scope of its own, which holds the exception variable if one is
    // named. The classes are looked up in the unit, so the class of a handler must be registered
    // there.
    StmtP tryExcept(const AstStmt &s)
    {
        StmtP body = block(s.list, s.pos);
        std::vector<Handler> handlers;
        for (const auto &h : s.handlers) {
            const TScriptClass *cls = unit.findClass(h.className);
            if (!cls)
                fail(h.classPos, QStringLiteral("Undeclared identifier: '%1'").arg(h.className));
            Handler handler;
            handler.cls = cls;
            Scope inner;
            inner.parent = scope;
            inner.level = code->level;
            if (!h.varName.isEmpty()) {
                // The variable gets a slot of the surrounding code. It is visible inside this
                // handler alone, so two handlers may both call theirs E and still have separate
                // slots.
                handler.slot = newSlot(cls->type());
                handler.loc = locOf(code->level, handler.slot, false);
                Sym v;
                v.kind = Sym::Var;
                v.type = cls->type();
                v.level = code->level;
                v.slot = handler.slot;
                inner.names.insert(key(h.varName), std::move(v));
            }
            Scope *saved = scope;
            scope = &inner;
            handler.stmt = statement(*h.stmt);
            scope = saved;
            handlers.push_back(std::move(handler));
        }
        // Without any handlers the statements after except form one block for whatever is raised,
        // so they are treated as the else part. With handlers, an else part exists just where the
        // script wrote one.
        const bool hasElse = s.handlers.empty() || s.hasElse;
        StmtP elsePart = hasElse ? block(s.list2, s.pos) : nullptr;
        return makeTryExcept(std::move(body), std::move(handlers), std::move(elsePart), hasElse, s.pos);
    }

    // Evaluates each object once, stores it in a hidden slot and opens a scope through which its
    // members are found by bare names. The scopes stack up, so in with a, b the name b may already
    // be a member of a, and members of b hide those of a.
    StmtP withStatement(const AstStmt &s)
    {
        std::vector<StmtP> list;
        std::vector<std::unique_ptr<Scope>> scopes;
        Scope *saved = scope;
        for (const auto &o : s.withObjects) {
            ExprP obj = value(*o);
            if (obj->type->kind != TypeKind::Class)
                fail(o->pos, QStringLiteral("Record, object or class type required"));
            const ScriptType *t = obj->type;
            const int slot = newSlot(t);
            list.push_back(makeAssign(makeVar(locOf(code->level, slot, false), t, o->pos), std::move(obj), o->pos));
            auto w = std::make_unique<Scope>();
            w->parent = scope;
            w->level = code->level;
            w->withClass = t->cls;
            w->withType = t;
            w->withSlot = slot;
            scope = w.get();
            // The vector owns the scopes. Their addresses stay the same when it grows, which the
            // parent pointers need.
            scopes.push_back(std::move(w));
        }
        list.push_back(statement(*s.s1));
        scope = saved;
        return makeBlock(std::move(list), s.pos);
    }

    // ---- declarations ----

    struct Pending {
        // A routine whose heading is declared but whose body still has to be compiled, kept with
        // its syntax tree until the whole block has been read.
        Routine *routine;
        const AstRoutine *ast;
    };

    // Turns a heading into a signature: types resolved, parameter names listed one by one,
    // defaults computed. It works without an open scope too, and is then used for declarations of
    // native functions. A, B: Integer gives two parameters that share one type.
    std::shared_ptr<ScriptSignature> signatureOf(const AstRoutine &r, const QString &declaration)
    {
        auto sig = std::make_shared<ScriptSignature>();
        sig->name = r.name;
        sig->declaration = declaration;
        sig->isFunction = r.isFunction;
        sig->isConstructor = r.isConstructor;
        bool defaults = false;
        for (const auto &p : r.params) {
            const ScriptType *t = type(*p.type, true);
            for (const auto &n : p.names) {
                ScriptParam param;
                param.name = n;
                param.type = t;
                param.mode = p.mode;
                if (p.defaultValue) {
                    if (p.mode == ParamMode::Var || p.mode == ParamMode::Out)
                        fail(p.pos, QStringLiteral("Default value not allowed for var parameters"));
                    // A default is computed here once and stored as a value, so it must be
                    // constant. The calling methods insert it for arguments left out.
                    ExprP v = coerce(value(*p.defaultValue, t), t, p.defaultValue->pos);
                    if (!v->isConst)
                        fail(p.defaultValue->pos, QStringLiteral("Constant expression expected"));
                    param.defaultValue = constValue(*v);
                    param.hasDefault = true;
                    defaults = true;
                } else if (defaults) {
                    // Once a parameter has a default, those after it need one as well, because
                    // arguments are matched by position and can be left out at the end alone.
                    fail(p.pos, QStringLiteral("Default value required for '%1'").arg(n));
                }
                sig->params.push_back(std::move(param));
            }
        }
        if (r.result)
            sig->result = type(*r.result);
        return sig;
    }

    // Declares the names of a block in the order of the source. Variables with a value and typed
    // constants add an assignment to init, which has to run before the statements of the block.
    // Routine bodies are just noted in pending and compiled by compileBodies() afterwards.
    void declareBlock(const AstBlock &b, std::vector<StmtP> &init, std::vector<Pending> &pending)
    {
        for (const auto &d : b.decls) {
            switch (d.kind) {
            case AstDecl::Kind::Const:
                declareConst(d, init);
                break;
            case AstDecl::Kind::Type: {
                const ScriptType *t = type(*d.type);
                // A type made in this declaration has no name yet and takes the declared one,
                // which error messages then show. A type that has a name keeps it, so an alias
                // still reports the original.
                if (t->name.isEmpty())
                    const_cast<ScriptType *>(t)->name = d.names[0].first;
                Sym s;
                s.kind = Sym::Type;
                s.type = t;
                declare(d.names[0].first, std::move(s), d.names[0].second);
                break;
            }
            case AstDecl::Kind::Var: {
                const ScriptType *t = type(*d.type);
                for (const auto &[name, p] : d.names) {
                    Sym s;
                    s.kind = Sym::Var;
                    s.type = t;
                    s.level = code->level;
                    s.slot = newSlot(t);
                    const int slot = s.slot;
                    declare(name, std::move(s), p);
                    // The variable is declared before its value is compiled, so the assignment can
                    // address the slot.
                    if (d.value)
                        init.push_back(initializer(slot, t, *d.value, p));
                }
                break;
            }
            case AstDecl::Kind::Routine:
                declareRoutine(*d.routine, pending);
                break;
            }
        }
    }

    // Makes the assignment that gives a variable its starting value. In a routine it runs on each
    // call, as part of the body; in the main block it is part of the init step of the program.
    StmtP initializer(int slot, const ScriptType *t, const AstExpr &value, Pos p)
    {
        ExprP target = makeVar(locOf(code->level, slot, false), t, p);
        if (value.kind == AstExpr::Kind::ArrayLit)
            return makeAssign(std::move(target), arrayLiteral(value, t), p);
        ExprP v = coerce(this->value(value, t), t, value.pos);
        return makeAssign(std::move(target), std::move(v), p);
    }

    // Builds the value of a static array from a list in the source. Nested lists fill the inner
    // arrays through recursion, so array[0..1, 0..2] needs two lists of three. Items must be
    // constant, and their number must match the bounds exactly.
    ExprP arrayLiteral(const AstExpr &lit, const ScriptType *t)
    {
        if (t->kind != TypeKind::Array || t->dynamic)
            fail(lit.pos, QStringLiteral("Constant expression expected"));
        if (qint64(lit.args.size()) != t->high - t->low + 1)
            fail(lit.pos, QStringLiteral("Number of elements (%1) differs from declaration (%2)")
                              .arg(lit.args.size())
                              .arg(t->high - t->low + 1));
        std::vector<TScriptValue> items;
        for (const auto &a : lit.args) {
            if (a->kind == AstExpr::Kind::ArrayLit) {
                ExprP inner = arrayLiteral(*a, t->elem);
                items.push_back(constValue(*inner));
            } else {
                ExprP v = coerce(value(*a, t->elem), t->elem, a->pos);
                if (!v->isConst)
                    fail(a->pos, QStringLiteral("Constant expression expected"));
                items.push_back(constValue(*v));
            }
        }
        TScriptValue arr;
        VA::setArray(arr, new TScriptArray(t->low, std::move(items)));
        // assigned through a copy, so that each run starts from the declared values
        return makeArrayCopy(makeConst(t, arr, lit.pos));
    }

    // An untyped constant is just a value: it takes no slot, and symItem() inserts it wherever the
    // name is used. One with a type gets a slot and an initializer and is a variable in every
    // other respect, so a script can assign to it.
    void declareConst(const AstDecl &d, std::vector<StmtP> &init)
    {
        const auto &[name, p] = d.names[0];
        if (d.type) {
            // A typed constant: a variable with its initial value.
            const ScriptType *t = type(*d.type);
            Sym s;
            s.kind = Sym::Var;
            s.type = t;
            s.level = code->level;
            s.slot = newSlot(t);
            const int slot = s.slot;
            declare(name, std::move(s), p);
            init.push_back(initializer(slot, t, *d.value, p));
            return;
        }
        ExprP v = value(*d.value);
        if (!v->isConst)
            fail(d.value->pos, QStringLiteral("Constant expression expected"));
        Sym s;
        s.kind = Sym::Const;
        s.type = v->type;
        s.value = constValue(*v);
        declare(name, std::move(s), p);
    }

    // Declares a routine, or completes one announced by a forward heading. The Routine is created
    // once, at the first heading, so calls compiled against the forward declaration point to the
    // object that later gets the body.
    void declareRoutine(const AstRoutine &r, std::vector<Pending> &pending)
    {
        const QString k = key(r.name);
        auto existing = scope->names.find(k);
        Routine *routine = nullptr;
        if (existing != scope->names.end()) {
            // The name may appear a second time just to complete a forward heading, which means it
            // is a routine, still marked forward, and this time has its body.
            if (existing->kind != Sym::RoutineSym || !existing->forward || r.forward)
                fail(r.pos, QStringLiteral("Identifier redeclared: '%1'").arg(r.name));
            routine = existing->routine;
            existing->forward = false;
            // The heading may be repeated or left out at the body. The names, types and modes used
            // when compiling the body are those of the forward heading in either case.
            if (!r.params.empty() || r.result) {
                auto sig = signatureOf(r, QString());
                if (sig->params.size() != routine->signature->params.size())
                    fail(r.pos, QStringLiteral("Declaration of '%1' does not match its forward declaration").arg(r.name));
            }
        } else {
            auto owned = std::make_unique<Routine>();
            routine = owned.get();
            prog->routines.push_back(std::move(owned));
            routine->name = r.name;
            routine->pos = r.pos;
            // Counted from the scope that contains it: a routine of the main block gets 0 + 1 = 1,
            // one declared inside that gets 2. locOf() and the hops in scriptCall() are worked out
            // from this number.
            routine->level = scope->level + 1;
            routine->signature = signatureOf(r, QString());
            routine->paramCount = int(routine->signature->params.size());
            // Slots are laid out as parameters, then the result, then locals and hidden slots. The
            // calls and compileRoutine() count on parameter i being in slot i.
            for (const auto &param : routine->signature->params) {
                routine->slotTypes.push_back(param.type);
            }
            if (r.isFunction) {
                routine->resultSlot = int(routine->slotTypes.size());
                routine->slotTypes.push_back(routine->signature->result);
            }
            Sym s;
            s.kind = Sym::RoutineSym;
            s.routine = routine;
            s.forward = r.forward;
            // Entered before the body is compiled, so that a routine can call itself.
            scope->names.insert(k, std::move(s));
            // Just the routines of the main block can be found by name in the finished program;
            // nested ones depend on the frame around them.
            if (routine->level == 1)
                prog->routinesByName.insert(k, routine);
        }
        if (!r.forward)
            pending.push_back({routine, &r});
    }

    // Runs after declareBlock() has gone through the whole block, so a body sees the variables and
    // routines declared further down as well. Then it looks for forward headings that did not get
    // a body.
    void compileBodies(std::vector<Pending> &pending)
    {
        for (const auto &pd : pending)
            compileRoutine(*pd.routine, *pd.ast);
        for (auto it = scope->names.cbegin(); it != scope->names.cend(); ++it)
            if (it->kind == Sym::RoutineSym && it->forward)
                fail(it->routine->pos,
                     QStringLiteral("Unsatisfied forward or external declaration: '%1'").arg(it->routine->name));
    }

    // Compiles one body in a new scope and code context, both on the stack here, and restores the
    // previous ones at the end. Nested routines come back to this method through compileBodies(),
    // while this routine's scope is open, and so find its names.
    void compileRoutine(Routine &r, const AstRoutine &ast)
    {
        Scope s;
        s.parent = scope;
        s.level = r.level;
        CodeCtx c;
        c.level = r.level;
        c.routine = &r;
        c.slotTypes = &r.slotTypes;
        Scope *savedScope = scope;
        CodeCtx *savedCode = code;
        scope = &s;
        code = &c;
        const auto &params = r.signature->params;
        // Parameters become variables in the slots of the same number. var and out ones are marked
        // as references, const ones as read-only, so assignment() refuses to change them.
        for (size_t i = 0; i < params.size(); ++i) {
            Sym v;
            v.kind = Sym::Var;
            v.type = params[i].type;
            v.level = r.level;
            v.slot = int(i);
            v.isRef = params[i].mode == ParamMode::Var || params[i].mode == ParamMode::Out;
            v.readOnly = params[i].mode == ParamMode::Const;
            declare(params[i].name, std::move(v), ast.pos);
        }
        if (r.resultSlot >= 0) {
            Sym v;
            v.kind = Sym::Var;
            v.type = r.slotTypes[size_t(r.resultSlot)];
            v.level = r.level;
            v.slot = r.resultSlot;
            // Result exists in functions alone and shares its slot with assignments to the
            // function's own name.
            s.names.insert(key(QStringLiteral("Result")), std::move(v));
        }
        std::vector<StmtP> init;
        std::vector<Pending> pending;
        // The order counts: declarations fill the slots, nested bodies are compiled against them,
        // and the routine's own statements come last, after the initial assignments in init.
        declareBlock(*ast.block, init, pending);
        compileBodies(pending);
        init.push_back(statement(*ast.block->body));
        r.body = init.size() == 1 ? std::move(init[0]) : makeBlock(std::move(init), ast.pos);
        // Done after the body is compiled, because with statements and exception handlers add
        // hidden slots on the way. Parameters are skipped; the result, the locals and the hidden
        // slots are looked at for types that hold memory of their own.
        for (size_t i = size_t(r.paramCount); i < r.slotTypes.size(); ++i)
            if (heldBytes(r.slotTypes[i]) > 0)
                r.managedLocals = true;
        // Stays true if the slots hold nothing but simple values such as numbers, characters,
        // enumerations and small sets. Parameters passed by reference do not count against it,
        // whatever their type.
        r.plainSlots = true;
        for (size_t i = 0; i < r.slotTypes.size(); ++i) {
            const bool byRef = i < params.size()
                && (params[i].mode == ParamMode::Var || params[i].mode == ParamMode::Out);
            switch (r.slotTypes[i]->kind) {
            case TypeKind::Boolean:
            case TypeKind::Integer:
            case TypeKind::Char:
            case TypeKind::Enum:
            case TypeKind::Float:
            case TypeKind::DateTime:
            case TypeKind::Currency: break;
            case TypeKind::Set:
                if (isWideSet(r.slotTypes[i]) && !byRef)
                    r.plainSlots = false;
                break;
            default:
                if (!byRef)
                    r.plainSlots = false;
            }
        }
        if (!r.managedLocals) {
            // Without managed locals the starting values can be prepared once. The list leaves out
            // the parameters: with two of them, slot 2 is entry 0.
            r.initial.resize(r.slotTypes.size() - size_t(r.paramCount));
            for (size_t i = size_t(r.paramCount); i < r.slotTypes.size(); ++i)
                initSlot(r.initial[i - size_t(r.paramCount)], r.slotTypes[i]);
        }
        scope = savedScope;
        code = savedCode;
    }

    // Compiles a whole script into a new Program. Initial assignments go to init and the
    // statements of the main block to main, kept apart so that they can be run separately; main
    // stays empty if the script has no statement part.
    std::unique_ptr<Program> program(const AstProgram &ast)
    {
        auto p = std::make_unique<Program>();
        prog = p.get();
        Scope global;
        CodeCtx main;
        main.slotTypes = &p->globalTypes;
        scope = &global;
        code = &main;
        std::vector<StmtP> init;
        std::vector<Pending> pending;
        declareBlock(ast.block, init, pending);
        compileBodies(pending);
        p->init = makeBlock(std::move(init), Pos{1, 1});
        if (ast.block.body)
            p->main = statement(*ast.block.body);
        // The scope and context are locals of this method, so the pointers to them are cleared
        // before it returns.
        scope = nullptr;
        code = nullptr;
        prog = nullptr;
        return p;
    }
};

// The unit and the format settings are kept by reference and must outlive the compiler. The
// settings are used when constant expressions are evaluated.
Compiler::Compiler(TScriptUnit &unit, const TScriptFormatSettings &fs, Keeper keep)
    : d(std::make_unique<Impl>(unit, fs, std::move(keep)))
{
}

// Defined here, where Impl is complete, as the unique_ptr to it needs the full type to delete it.
Compiler::~Compiler() = default;

std::unique_ptr<Program> Compiler::compileProgram(const AstProgram &ast)
{
    return d->program(ast);
}

std::shared_ptr<ScriptSignature> Compiler::signature(const AstRoutine &heading, const QString &declaration)
{
    return d->signatureOf(heading, declaration);
}

// Reads a type as it would stand in a parameter list, so 'array of const' is allowed and 'array of
// T' means an open array.
const ScriptType *Compiler::type(const AstType &ast)
{
    return d->type(ast, true);
}

// Turns the text of a native declaration, such as 'function IndexOf(const S: String): Integer',
// into a signature without a program around it. Names are then resolved in the unit alone, so the
// types the heading mentions must be registered there beforehand.
std::shared_ptr<ScriptSignature> parseDeclaration(TScriptUnit &unit, const QString &declaration)
{
    Parser parser(declaration);
    auto heading = parser.parseHeadingOnly();
    // Types made for the heading go to the unit, because the signature points to them and is used
    // long after this compiler is gone. Default values are computed with the default format
    // settings.
    Compiler compiler(unit, TScriptFormatSettings::defaults(),
                      [&unit](std::unique_ptr<ScriptType> t) { return unit.keepType(std::move(t)); });
    return compiler.signature(*heading, declaration.trimmed());
}

} // namespace kvorix::script
