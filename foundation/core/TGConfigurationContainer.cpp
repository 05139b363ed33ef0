/*
 * Implements one node of a configuration tree: either a container owning named children or a data
 * element holding one boolean, integer, float, string, date-time or binary value. Methods starting
 * with "current" act on the element they are called on, while their plain counterparts at the end
 * of the code first go through plainContext to the container chosen by setContext. Sorted
 * containers find names by binary search and refuse equal ones, and insertions rely on the
 * position that find reports for a missing name. The context is a raw pointer into the tree, so
 * code that removes children has to reset it when it would point into the removed part. Named
 * setters and getters demand an exact type match, whereas readAs and writeAs convert to or from
 * the element's fixed type.
 */
#include "TGConfigurationContainer.h"

#include "ContainerValueText.h"
#include "ElementBlocks.h"
#include "GStrUtil.h"
#include "NameCollation.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

// Message texts for the precondition checks. kNotContainer answers child operations on a data
// element, kNotData value conversions on a container, kNoContext plain operations where no context
// is available, and kNotBinary stream transfers on an element that is not binary.
const QString kNotContainer =
    QStringLiteral("Tato instance třídy: TGConfigurationContainer není kontejnerem, nebo nemá nastaven obsah!");
const QString kNotData = QStringLiteral("Tato instance třídy: TGConfigurationContainer není datovým prvkem, ale "
                                        "kontejnerem.\r\n Tuto metodu nelze kontejnerem volat!");
const QString kNoContext =
    QStringLiteral("Tato Instance třídy: TGConfigurationContainer nemá nastaven aktuální kontext!");
const QString kNotBinary = QStringLiteral("Tato instance třídy: TGConfigurationContainer není datovým prvkem typu "
                                          "BinaryObject.\r\nTuto metodu nelze volat instancí jiného typu!");

// Joins the method's error prefix, a separator and the reason into one exception. The separator is
// the caller's choice: the type checks pass a carriage return, setContext passes " - " and
// currentMove a blank. Being noreturn, it lets callers go on without an else branch.
[[noreturn]] void raise(const char *method, const QString &separator, const QString &reason)
{
    throw TGContainerException(methodErrorPrefix(QString::fromLatin1(method)) + separator + reason);
}

// For errors about a named element rather than a method. The message must carry a %1 placeholder,
// which receives the name.
[[noreturn]] void raiseValue(const QString &message, const QString &name)
{
    throw TGContainerException(message.arg(name));
}

// Slash, backslash and vertical bar all part a context path, so "a/b", "a\b" and "a|b" lead to the
// same container. The set is built on the first call and shared by setContext and findContext.
const TCharSet &pathSeparators()
{
    static const TCharSet set = charSet(u"/\\|");
    return set;
}

// A seekable stream is rewound so that its whole content is taken, even when the caller has just
// written it and left the position at the end. A sequential device cannot seek, so there reading
// starts with whatever it still has to deliver.
QByteArray readBytesFromStart(QIODevice &stream)
{
    if (!stream.isSequential())
        stream.seek(0);
    return stream.readAll();
}

} // namespace

// --- construction ----------------------------------------------------------

TGConfigurationContainer::TGConfigurationContainer() : TGConfigurationContainer(etContainer) {}

// Starts the one member of m_value that belongs to the type. The type stays fixed for the
// element's life, since the destructor and the accessors rely on it to know which member is alive.
TGConfigurationContainer::TGConfigurationContainer(TGElementType type) : m_nameChars{}, m_type(type)
{
    switch (m_type) {
    // The container, text and bytes members have constructors of their own and need placement new
    // before use; the plain numbers are simply assigned. A new container is its own context, so
    // plain operations work before setContext has been called.
    case etContainer: new (&m_value.container) ContainerValue{{}, this}; break;
    case etBoolean: m_value.boolean = false; break;
    case etInteger: m_value.integer = 0; break;
    case etFloat:
    case etDateTime: m_value.number = 0.0; break;
    case etString: new (&m_value.text) QString; break;
    case etBinaryObject: new (&m_value.bytes) QByteArray; break;
    }
}

// Mirrors the constructor: the members begun with placement new are ended here by hand, and the
// plain ones need nothing. Destroying the container value frees the children it owns, and with
// them their subtrees. A new type with a non-trivial value needs a case in both places.
TGConfigurationContainer::~TGConfigurationContainer()
{
    switch (m_type) {
    case etContainer: m_value.container.~ContainerValue(); break;
    case etString: m_value.text.~QString(); break;
    case etBinaryObject: m_value.bytes.~QByteArray(); break;
    default: break;
    }
    releaseName();
}

// A destroying delete: the delete expression does not run the destructor itself, so this function
// must do it and then return the memory to where it came from. Elements living in a shared block
// go back to ElementBlocks, the others to the global heap.
void TGConfigurationContainer::operator delete(TGConfigurationContainer *element, std::destroying_delete_t)
{
    // Read before the destructor runs, because the members may not be used afterwards and the flag
    // decides how the memory is freed.
    const bool inBlock = element->m_inBlock;
    element->~TGConfigurationContainer();
    if (inBlock)
        ElementBlocks::release(element);
    else
        ::operator delete(element);
}

// The layout keeps an element within 72 bytes: a name of up to 16 code units in
// place, the type and flags, and the value.
static_assert(sizeof(TGConfigurationContainer) <= 72);

// --- the element's own name --------------------------------------------------

void TGConfigurationContainer::releaseName()
{
    // kLongName in m_nameSize marks that a live QString holds the name. Short names are plain code
    // units and need no destruction.
    if (m_nameSize == kLongName)
        m_nameText.~QString();
    // A size of zero means an empty in-place name, so the element is consistent again and a second
    // release does nothing.
    m_nameSize = 0;
}

// Stores up to kInlineName code units inside the element and longer names in a QString. The view
// must not point into this element's own name, because the old name is released before the new one
// is read.
void TGConfigurationContainer::setName(QStringView name)
{
    releaseName();
    if (name.size() <= kInlineName) {
        // Copies code units without a terminator, so the length lives in m_nameSize alone and
        // readers have to pass it along.
        std::copy(name.utf16(), name.utf16() + name.size(), m_nameChars);
        m_nameSize = quint8(name.size());
    } else {
        new (&m_nameText) QString(name.toString());
        m_nameSize = kLongName;
    }
}

// Short names take the view overload. For a long one the QString is copied directly, which shares
// its data by Qt's implicit sharing, where going through the view would copy the characters.
void TGConfigurationContainer::setName(const QString &name)
{
    if (name.size() <= kInlineName) {
        setName(QStringView(name));
        return;
    }
    releaseName();
    new (&m_nameText) QString(name);
    m_nameSize = kLongName;
}

// Gives the name as a QString without copying characters, for comparisons during searches and
// sorting. For a short name the result refers to this element's own storage, so it must not
// outlive the element or a setName; use name() for a string that is kept.
QString TGConfigurationContainer::nameRef() const
{
    if (m_nameSize == kLongName)
        return m_nameText;
    return QString::fromRawData(reinterpret_cast<const QChar *>(m_nameChars), m_nameSize);
}

QStringView TGConfigurationContainer::nameView() const
{
    if (m_nameSize == kLongName)
        return m_nameText;
    return QStringView(m_nameChars, m_nameSize);
}

// Copies a short name's characters, so unlike nameRef the result stays valid after the element is
// renamed or destroyed.
QString TGConfigurationContainer::name() const
{
    if (m_nameSize == kLongName)
        return m_nameText;
    return QString(reinterpret_cast<const QChar *>(m_nameChars), m_nameSize);
}

// All the typed factories below go through here, so the matching member of m_value is alive before
// they assign to it. The element starts with an empty name and receives its real one when it is
// inserted into a container.
TGConfigurationContainer::Ptr TGConfigurationContainer::CreateEmpty(TGElementType type)
{
    return Ptr(new TGConfigurationContainer(type));
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateBoolean(bool value)
{
    auto e = CreateEmpty(etBoolean);
    e->m_value.boolean = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateInteger(qint32 value)
{
    auto e = CreateEmpty(etInteger);
    e->m_value.integer = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateFloat(double value)
{
    auto e = CreateEmpty(etFloat);
    e->m_value.number = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateString(const QString &value)
{
    auto e = CreateEmpty(etString);
    e->m_value.text = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateDateTime(TDateTime value)
{
    auto e = CreateEmpty(etDateTime);
    e->m_value.number = value;
    return e;
}

// Copies size bytes from the buffer, so the caller keeps ownership of it. A null buffer, or a size
// of zero or less, gives an element with empty content rather than an error.
TGConfigurationContainer::Ptr TGConfigurationContainer::CreateBinaryObject(const void *buffer, qint32 size)
{
    auto e = CreateEmpty(etBinaryObject);
    if (buffer && size > 0)
        e->m_value.bytes = QByteArray(static_cast<const char *>(buffer), size);
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateBinaryObject(QIODevice &stream)
{
    auto e = CreateEmpty(etBinaryObject);
    e->m_value.bytes = readBytesFromStart(stream);
    return e;
}

// Switches between keeping the children in insertion order and keeping them sorted by name. Going
// to unsorted leaves the present order as it is; going to sorted reorders the children and is
// refused if two names compare equal. Pointers to the children stay valid, since only the owning
// pointers change places.
void TGConfigurationContainer::setIsUnSortedContainer(bool unsorted)
{
    if (m_type != etContainer)
        throw TGContainerException(QStringLiteral("Chyba při nastavení vlastnosti: IsUnSortedContainer, Datovému "
                                                  "prvku nelze tuto vlastnost nastavit!"));
    if (m_sorted == !unsorted)
        return;
    if (unsorted) {
        m_sorted = false;
        return;
    }
    // A sorted list finds names by binary search and cannot hold two that compare
    // equal; the order is worked out aside so that a refusal changes nothing.
    Children &list = children();
    std::vector<TGConfigurationContainer *> order;
    order.reserve(list.size());
    for (const Ptr &child : list)
        order.push_back(child.get());
    std::stable_sort(order.begin(), order.end(), [](const TGConfigurationContainer *a, const TGConfigurationContainer *b) {
        return compareNames(a->nameRef(), b->nameRef()) < 0;
    });
    // After sorting, names that compare equal stand next to each other, so checking neighbours
    // finds any clash. Nothing in the list has been touched yet when this throws.
    for (size_t i = 1; i < order.size(); ++i)
        if (compareNames(order[i - 1]->nameRef(), order[i]->nameRef()) == 0)
            throw TGContainerException(QStringLiteral("Chyba při nastavení vlastnosti: IsUnSortedContainer, Kontejner "
                                                      "obsahuje prvky shodného jména: \"%1\" a \"%2\"!")
                                           .arg(order[i - 1]->name(), order[i]->name()));
    // Ownership is let go in all slots before any slot is refilled. Otherwise reset would delete
    // the element a slot still owned, although order places that element elsewhere.
    for (Ptr &child : list)
        (void)child.release();
    for (size_t i = 0; i < order.size(); ++i)
        list[i].reset(order[i]);
    // Set last, because find turns to binary search as soon as the flag is true and needs the list
    // in order by then.
    m_sorted = true;
}

// --- value conversions -----------------------------------------------------

void TGConfigurationContainer::checkData(const char *method) const
{
    if (m_type == etContainer)
        raise(method, QStringLiteral("\r"), kNotData);
}

// Numbers count as true only when above zero, so 7 gives true while 0 and -1 give false. A string
// is true when it reads "true" in any letter case; other text, such as "1" or "yes", gives false
// without an error.
bool TGConfigurationContainer::readAsBoolean() const
{
    checkData("readAsBoolean");
    switch (m_type) {
    case etBoolean: return m_value.boolean;
    case etInteger: return m_value.integer > 0;
    case etFloat: return m_value.number > 0;
    case etString: return m_value.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    case etDateTime:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu DateTime neleze vyjádřit Boolean hodnotou!"));
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit Boolean hodnotou!"));
    }
}

// Converts to a whole number according to the stored type: a boolean gives 1 or 0, a float goes
// through truncateToInteger and text through parseInteger. Date-times and binary content are
// refused.
qint32 TGConfigurationContainer::readAsInteger() const
{
    checkData("readAsInteger");
    switch (m_type) {
    case etBoolean: return m_value.boolean ? 1 : 0;
    case etInteger: return m_value.integer;
    case etFloat: return truncateToInteger(m_value.number);
    case etString: return parseInteger(m_value.text);
    case etDateTime:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu DateTime neleze vyjádřit Integer hodnotou!"));
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit Integer hodnotou!"));
    }
}

// A date-time is kept in the same number member as a float, so it can be returned as its raw
// number here, although readAsInteger and readAsBoolean refuse it.
double TGConfigurationContainer::readAsFloat() const
{
    checkData("readAsFloat");
    switch (m_type) {
    case etBoolean: return m_value.boolean ? 1.0 : 0.0;
    case etInteger: return m_value.integer;
    case etFloat:
    case etDateTime: return m_value.number;
    case etString: return parseFloat(m_value.text);
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit Float hodnotou!"));
    }
}

// The words "True" and "False" are ones that readAsBoolean and writeAsString understand, so a
// boolean survives the way through text. Floats use the general format here, unlike writeAsFloat.
QString TGConfigurationContainer::readAsString() const
{
    checkData("readAsString");
    switch (m_type) {
    case etBoolean: return m_value.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case etInteger: return QString::number(m_value.integer);
    case etFloat: return formatFloatGeneral(m_value.number);
    case etString: return m_value.text;
    case etDateTime: return formatDateTime(m_value.number);
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit String hodnotou!"));
    }
}

// A float is accepted as the raw number of a date-time and text is parsed; booleans, integers and
// binary content raise an error.
TDateTime TGConfigurationContainer::readAsDateTime() const
{
    checkData("readAsDateTime");
    switch (m_type) {
    case etBoolean:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu boolean nelze vyjádřit jako TDateTime!"));
    case etInteger:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu integer nelze vyjádřit jako TDateTime!"));
    case etFloat:
    case etDateTime: return m_value.number;
    case etString: return parseDateTime(m_value.text);
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit DateTime hodnotou!"));
    }
}

namespace {
// Raised by the writeAs methods for pairs with no conversion. It does not return, which is why
// their case labels calling it need no break.
[[noreturn]] void cannotAssign(const char *value, const char *type)
{
    throw TGContainerException(QStringLiteral("Chyba pri přiřazení - Nelze přiřadit %1 hodnotu do prvku typu %2!")
                                   .arg(QLatin1String(value), QLatin1String(type)));
}
} // namespace

// The writeAs methods convert the given value to the element's type and never change that type.
// The conversion runs before the assignment, so if it throws, the old value stays.
void TGConfigurationContainer::writeAsBoolean(bool value)
{
    checkData("writeAsBoolean");
    switch (m_type) {
    case etBoolean: m_value.boolean = value; break;
    case etInteger: m_value.integer = value ? 1 : 0; break;
    case etFloat: m_value.number = value ? 1.0 : 0.0; break;
    case etString: m_value.text = value ? QStringLiteral("True") : QStringLiteral("False"); break;
    case etDateTime: cannotAssign("Boolean", "DateTime");
    default: cannotAssign("Boolean", "BinaryObject");
    }
}

// A boolean element becomes true only for values above zero, matching readAsBoolean: 3 stores
// true, 0 and -3 store false.
void TGConfigurationContainer::writeAsInteger(qint32 value)
{
    checkData("writeAsInteger");
    switch (m_type) {
    case etBoolean: m_value.boolean = value > 0; break;
    case etInteger: m_value.integer = value; break;
    case etFloat: m_value.number = value; break;
    case etString: m_value.text = QString::number(value); break;
    case etDateTime: cannotAssign("Integer", "DateTime");
    default: cannotAssign("Integer", "BinaryObject");
    }
}

void TGConfigurationContainer::writeAsFloat(double value)
{
    checkData("writeAsFloat");
    switch (m_type) {
    case etBoolean: m_value.boolean = value > 0; break;
    case etInteger: m_value.integer = truncateToInteger(value); break;
    case etFloat:
    case etDateTime: m_value.number = value; break;
    // Text is produced by formatFloatFixed with 2, not by the general format of readAsString, so
    // writing a float into a string element can give other text than reading a float element as a
    // string.
    case etString: m_value.text = formatFloatFixed(value, 2); break;
    default: cannotAssign("Float", "BinaryObject");
    }
}

void TGConfigurationContainer::writeAsString(const QString &value)
{
    checkData("writeAsString");
    switch (m_type) {
    // Any text other than "true", in whatever letter case, stores false; it is not treated as an
    // error.
    case etBoolean: m_value.boolean = value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0; break;
    case etInteger: m_value.integer = parseInteger(value); break;
    case etFloat: m_value.number = parseFloat(value); break;
    case etString: m_value.text = value; break;
    case etDateTime: m_value.number = parseDateTime(value); break;
    default: cannotAssign("String", "BinaryObject");
    }
}

void TGConfigurationContainer::writeAsDateTime(TDateTime value)
{
    checkData("writeAsDateTime");
    switch (m_type) {
    case etBoolean: cannotAssign("DateTime", "Boolean");
    case etInteger: cannotAssign("DateTime", "Integer");
    case etFloat:
    case etDateTime: m_value.number = value; break;
    case etString: m_value.text = formatDateTime(value); break;
    default: cannotAssign("DateTime", "BinaryObject");
    }
}

// --- children ----------------------------------------------------------------

void TGConfigurationContainer::checkContainer(const char *method) const
{
    if (m_type != etContainer)
        raise(method, QStringLiteral("\r"), kNotContainer);
}

// Entry point of the plain operations: returns the container they should act on. The type is
// tested first because the context belongs to the container value, and in a data element that
// member is not alive.
TGConfigurationContainer *TGConfigurationContainer::plainContext(const char *method) const
{
    if (m_type != etContainer || !m_value.container.context)
        raise(method, QStringLiteral("\r"), kNoContext);
    return m_value.container.context;
}

// Accepts 0 up to the number of children minus one. A bad index raises EListError, not
// TGContainerException, which matters to callers that catch by type. Callers check for a container
// first, since the children are read here.
void TGConfigurationContainer::checkIndex(int index) const
{
    if (index < 0 || index >= int(children().size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Returns the child's index, or -1 if the name is missing. On a miss, and only then, insertAt
// receives the place where a child of that name belongs: the end of an unsorted list, or the slot
// that keeps a sorted one in order. Unsorted lists are scanned from the front, so the first match
// wins.
int TGConfigurationContainer::find(const QString &name, int *insertAt) const
{
    const Children &list = children();
    if (!m_sorted) {
        for (size_t i = 0; i < list.size(); ++i)
            if (sameNames(list[i]->nameRef(), name))
                return int(i);
        if (insertAt)
            *insertAt = int(list.size());
        return -1;
    }
    // Both bounds are inclusive, and an empty list starts with hi at -1, which skips the loop.
    int lo = 0, hi = int(list.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareNames(list[mid]->nameRef(), name);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
            return mid;
    }
    // When the loop ends, lo is the first child that sorts after the name. With children a, c, e
    // and a search for d: mid 1 is c, so lo becomes 2; mid 2 is e, so hi becomes 1; the loop stops
    // and d belongs at 2, before e.
    if (insertAt)
        *insertAt = lo;
    return -1;
}

// Names the element and takes ownership of it at the given position. It checks neither order nor
// duplicates, so the position must come from a find on this same list that failed, with no change
// in between. The element must not be null.
void TGConfigurationContainer::insertChild(int at, const QString &name, Ptr element)
{
    element->setName(name);
    children().insert(children().begin() + at, std::move(element));
}

// Frees all children and points the context back at this container, because it may have lain in
// one of the subtrees just freed. On a data element the call does nothing, unlike the neighbouring
// methods, which raise an error.
void TGConfigurationContainer::currentClear()
{
    if (m_type != etContainer)
        return;
    children().clear();
    m_value.container.context = this;
}

int TGConfigurationContainer::currentGetCountOfElements() const
{
    checkContainer("currentGetCountOfElements");
    return int(children().size());
}

QString TGConfigurationContainer::currentGetNameOfElement(int index) const
{
    checkContainer("currentGetNameOfElement");
    checkIndex(index);
    return children()[index]->name();
}

TGElementType TGConfigurationContainer::currentGetTypeOfElement(int index) const
{
    checkContainer("currentGetTypeOfElement");
    checkIndex(index);
    return children()[index]->m_type;
}

int TGConfigurationContainer::currentIndexOf(const QString &name) const
{
    checkContainer("currentIndexOf");
    return find(name);
}

// The pointer is on loan: this container still owns the child, and it stays valid until the child
// is deleted or, after a removal, until the new owner frees it.
TGConfigurationContainer *TGConfigurationContainer::currentGetElement(int index) const
{
    checkContainer("currentGetElement");
    checkIndex(index);
    return children()[index].get();
}

TGConfigurationContainer *TGConfigurationContainer::currentFindElement(const QString &name) const
{
    checkContainer("currentFindElement");
    const int i = find(name);
    return i < 0 ? nullptr : children()[i].get();
}

// Finds or makes a child container without moving the context, which is how it differs from
// setContext. If create is set and a data element holds the name, that element is deleted and an
// empty container takes its place; without create the element stays and null is returned.
TGConfigurationContainer *TGConfigurationContainer::currentChildContainer(const QString &name, bool create)
{
    TGConfigurationContainer *child = currentFindElement(name);
    if (child && child->isContainer())
        return child;
    if (!create)
        return nullptr;
    if (child)
        currentDeleteItem(name);
    return currentGetElement(currentAddItem(name, Create()));
}

void TGConfigurationContainer::currentDelete(int index)
{
    checkContainer("currentDelete");
    checkIndex(index);
    // Must come before the erase, because it looks into the child that is about to be freed.
    forgetContextIn(*children()[index]);
    children().erase(children().begin() + index);
}

// A missing name is silently accepted, so the Default setters can call this without checking
// first.
void TGConfigurationContainer::currentDeleteItem(const QString &name)
{
    checkContainer("currentDeleteItem");
    const int i = find(name);
    if (i >= 0)
        currentDelete(i);
}

// Like currentDelete, but hands the child over to the caller alive, with its name and subtree.
TGConfigurationContainer::Ptr TGConfigurationContainer::currentRemove(int index)
{
    checkContainer("currentRemove");
    checkIndex(index);
    // Done while the slot still owns the child; after the move below the slot is empty and could
    // not be dereferenced.
    forgetContextIn(*children()[index]);
    Ptr element = std::move(children()[index]);
    children().erase(children().begin() + index);
    return element;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::currentRemoveItem(const QString &name)
{
    checkContainer("currentRemoveItem");
    const int i = find(name);
    return i < 0 ? nullptr : currentRemove(i);
}

void TGConfigurationContainer::forgetContextIn(const TGConfigurationContainer &leaving)
{
    // A context inside a subtree that leaves this container would dangle: fall
    // back to the container itself. A path through the child set the child's
    // context to the same container, which is how it is recognised here.
    if (&leaving == m_value.container.context || (leaving.m_type == etContainer && leaving.m_value.container.context == m_value.container.context))
        m_value.container.context = this;
}

// Takes ownership of an element, names it and returns its index. A name already present is refused
// in unsorted containers too. In a sorted container the index follows from the name, and later
// insertions or removals may shift it.
int TGConfigurationContainer::currentAddItem(const QString &name, Ptr element)
{
    checkContainer("currentAddItem");
    int at = 0;
    if (find(name, &at) >= 0)
        raiseValue(QStringLiteral("Prvek pod jménen: \"%1\" nelze přidat. Prvek tohoto jména v akt. kontextu již "
                                  "existuje!"),
                   name);
    insertChild(at, name, std::move(element));
    return at;
}

// The ordering of ReadIndex. It uses the same comparison as find, so children taken from the index
// in sequence form a list that binary search can work on.
bool TGConfigurationContainer::NameLess::operator()(const Ptr &a, const Ptr &b) const
{
    return compareNames(a->nameRef(), b->nameRef()) < 0;
}

// Adds a child that already carries its name while a container is being read. As long as a sorted
// container's names arrive in rising order they are simply appended. The first one that does not,
// such as a after b and d, moves all children into an ordered index, and later ones go there too,
// sparing repeated insertions in the middle of the list. settleReadChildren has to follow once the
// last child is read.
void TGConfigurationContainer::addReadChild(Ptr element, std::unique_ptr<ReadIndex> &index)
{
    Children &list = children();
    if (!index) {
        if (!m_sorted || list.empty() || compareNames(list.back()->nameRef(), element->nameRef()) < 0) {
            // Unsorted lists keep stream order; a sorted stream arrives in order.
            list.push_back(std::move(element));
            return;
        }
        // From here until settleReadChildren runs, the children belong to the index and the list
        // is empty, so lookups in this container would find nothing.
        index = std::make_unique<ReadIndex>();
        // The list is already sorted, so each child belongs at the end of the index and the hint
        // saves the search for its place.
        for (Ptr &child : list)
            index->emplace_hint(index->end(), std::move(child));
        list.clear();
    }
    // insert reports false when a child with an equal name is already there. A name equal to the
    // last one in the list also ends up here, as it fails the strict comparison above.
    if (!index->insert(std::move(element)).second)
        throw EListError(QStringLiteral("String list does not allow duplicates"));
}

// Ends a read begun with addReadChild by moving the indexed children back into the list in name
// order. Without an index the list is already complete and nothing is done.
void TGConfigurationContainer::settleReadChildren(std::unique_ptr<ReadIndex> &index)
{
    if (!index)
        return;
    Children &list = children();
    list.reserve(list.size() + index->size());
    // Elements of a set are const, so a unique owner cannot be moved out of them in place.
    // Extracting the node first gives access to its value and shrinks the index until it is empty.
    while (!index->empty())
        list.push_back(std::move(index->extract(index->begin()).value()));
    index.reset();
}

// Renames a child and returns its index, which may change in a sorted container. The new name is
// checked first, so a refusal leaves the child where it was. A new name that compares equal to the
// old one is refused as well, because the search finds the child itself.
int TGConfigurationContainer::currentRenameItem(const QString &oldName, const QString &newName)
{
    checkContainer("currentRenameItem");
    if (find(newName) >= 0)
        raise("currentRenameItem", QStringLiteral("\r"),
              QStringLiteral("Prvek: \"%1\" nelze přejmenovat na: \"%2\", v tomto kontextu již prvek s takovým jménem "
                             "existuje!")
                  .arg(oldName, newName));
    const int i = find(oldName);
    if (i < 0)
        raise("currentRenameItem", QStringLiteral("\r"),
              QStringLiteral("Prvek: \"%1\" v tomto kontextu nenalezen!").arg(oldName));
    // Order in an unsorted list does not depend on names, so the child keeps its place.
    if (!m_sorted) {
        children()[i]->setName(newName);
        return i;
    }
    // In a sorted list the child is taken out and added again, so that it lands where its new name
    // belongs. The element itself stays alive throughout, so a context inside it stays valid and
    // needs no reset.
    Ptr element = std::move(children()[i]);
    children().erase(children().begin() + i);
    return currentAddItem(newName, std::move(element));
}

// Moves a child so that it ends up at newIndex, counted in the finished list. Sorted containers
// refuse, since their order follows from the names.
void TGConfigurationContainer::currentMove(int curIndex, int newIndex)
{
    checkContainer("currentMove");
    if (m_sorted)
        raise("currentMove", QStringLiteral(" "),
              QStringLiteral("Tato metoda nemůže být volána řazeným kontejnerem!"));
    checkIndex(curIndex);
    checkIndex(newIndex);
    Ptr entry = std::move(children()[curIndex]);
    children().erase(children().begin() + curIndex);
    // The erase has already shortened the list by one, so the largest valid newIndex now means its
    // end. Moving 0 to 2 in A, B, C leaves B, C after the erase and gives B, C, A.
    children().insert(children().begin() + newIndex, std::move(entry));
}

// Copies the children, with their subtrees, into target. Without clear this is a merge: same-named
// values are overwritten and other children of target stay. A name held in target by an element of
// another type raises an error, and what was copied before it remains.
void TGConfigurationContainer::currentCopyTo(TGConfigurationContainer &target, bool clear) const
{
    checkContainer("currentCopyTo");
    if (clear)
        target.currentClear();
    for (const Ptr &element : children()) {
        const TGConfigurationContainer &child = *element;
        const QString name = child.name();
        switch (child.m_type) {
        case etContainer: {
            // setContext creates the container if needed, but it also moves target's context, so
            // after the copy that context is the last child container reached. An unsorted source
            // makes the reached container unsorted; a sorted source leaves the mode of an existing
            // one alone.
            TGConfigurationContainer *reached = child.m_sorted ? target.setContext(name, true)
                                                               : target.setUnSortedContext(name, true);
            child.currentCopyTo(*reached, clear);
            break;
        }
        case etBoolean: target.currentSetBoolean(name, child.m_value.boolean, true); break;
        case etInteger: target.currentSetInteger(name, child.m_value.integer, true); break;
        case etFloat: target.currentSetFloat(name, child.m_value.number, true); break;
        case etString: target.currentSetString(name, child.m_value.text, true); break;
        case etDateTime: target.currentSetDateTime(name, child.m_value.number, true); break;
        case etBinaryObject: target.currentSetBinaryObject(name, child.m_value.bytes, true); break;
        }
    }
}

// Compares type, sort mode, values and whole subtrees. Children are matched by position, so two
// unsorted containers with the same children in another order differ. Child names must agree code
// unit for code unit, not merely by collation. The names of the two starting elements and their
// contexts play no part.
bool TGConfigurationContainer::currentIsEqual(const TGConfigurationContainer &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case etContainer:
        if (m_sorted != other.m_sorted || children().size() != other.children().size())
            return false;
        for (size_t i = 0; i < children().size(); ++i) {
            const TGConfigurationContainer &mine = *children()[i];
            const TGConfigurationContainer &theirs = *other.children()[i];
            if (mine.nameView() != theirs.nameView() || !mine.currentIsEqual(theirs))
                return false;
        }
        return true;
    case etBoolean: return m_value.boolean == other.m_value.boolean;
    case etInteger: return m_value.integer == other.m_value.integer;
    case etFloat:
    case etDateTime: return m_value.number == other.m_value.number;
    case etString: return m_value.text == other.m_value.text;
    case etBinaryObject: return m_value.bytes == other.m_value.bytes;
    }
    return false;
}

// Removes child containers that are empty or become so once their own empty containers are gone,
// so a chain of containers with no data disappears entirely. This container itself stays even if
// it ends up empty. Data elements are kept whatever their value.
void TGConfigurationContainer::deleteEmptyContainers()
{
    if (m_type != etContainer)
        return;
    // Runs from the back so that erasing a child does not shift the ones still to be visited.
    for (int i = int(children().size()) - 1; i >= 0; --i) {
        TGConfigurationContainer &child = *children()[i];
        if (child.m_type != etContainer)
            continue;
        // The context may lie in this child's subtree and be freed with it.
        const bool contextInside = m_value.container.context != this && child.holds(m_value.container.context);
        child.deleteEmptyContainers();
        // Read after the recursion, so that a child emptied by it is removed too.
        const bool removed = child.children().empty();
        // The context is lost either with this child or with something deeper that the recursion
        // removed. The second case shows in holds no longer finding it, and the child is searched
        // only if it survives.
        if (contextInside && (removed || !child.holds(m_value.container.context)))
            m_value.container.context = this;
        if (removed)
            children().erase(children().begin() + i);
    }
}

// Tells whether element is this container or a container somewhere below it. Addresses are
// compared and never followed, so the question may be asked about an element that has just been
// freed. It must be called on a container; data elements are skipped because a context is always a
// container.
bool TGConfigurationContainer::holds(const TGConfigurationContainer *element) const
{
    if (element == this)
        return true;
    for (const Ptr &child : children())
        if (child->m_type == etContainer && child->holds(element))
            return true;
    return false;
}

// Replaces the element's bytes with the stream's content, read from its start where the stream can
// seek.
void TGConfigurationContainer::currentLoadBinaryObjectValueFromStream(QIODevice &stream)
{
    if (m_type != etBinaryObject)
        raise("currentLoadBinaryObjectValueFromStream", QStringLiteral("\r"), kNotBinary);
    m_value.bytes = readBytesFromStart(stream);
}

// Writes the bytes at the stream's present position, without rewinding. Empty content writes
// nothing, and a write that takes fewer bytes than given raises EWriteError.
void TGConfigurationContainer::currentSaveBinaryObjectValueToStream(QIODevice &stream) const
{
    if (m_type != etBinaryObject)
        raise("currentSaveBinaryObjectValueToStream", QStringLiteral("\r"), kNotBinary);
    if (!m_value.bytes.isEmpty() && stream.write(m_value.bytes) != m_value.bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

// --- context -------------------------------------------------------------------

TGConfigurationContainer *TGConfigurationContainer::setContext(const QString &path, bool create)
{
    checkContainer("setContext");
    const QString segment = ExtractWord(1, path, pathSeparators());
    if (segment.isEmpty()) {
        m_value.container.context = this;
        return this;
    }
    int at = 0;
    int i = find(segment, &at);
    if (i < 0) {
        if (!create)
            raise("setContext", QStringLiteral(" - "), QStringLiteral("Zadaný kontext neexistuje"));
        insertChild(at, segment, Create());
        i = at;
    }
    TGConfigurationContainer *child = children()[i].get();
    if (child->m_type != etContainer)
        raise("setContext", QStringLiteral(" - "),
              QStringLiteral("Nelze vytvořit nový kontext, protože existuje již jiný prvek s tímto jménem!"));
    // Assigned after the deeper levels have returned, so if one of them raises an error, the
    // contexts along the path keep their former values.
    m_value.container.context = child->setContext(DeleteNthWord(1, path, pathSeparators()), create);
    return m_value.container.context;
}

// Looks up a path like setContext but creates nothing, leaves the contexts alone and returns null
// instead of raising. A data element on the path gives null as well, through the type test of the
// next level. An empty path returns this container.
const TGConfigurationContainer *TGConfigurationContainer::findContext(const QString &path) const
{
    if (m_type != etContainer)
        return nullptr;
    const QString segment = ExtractWord(1, path, pathSeparators());
    if (segment.isEmpty())
        return this;
    const int i = find(segment);
    return i < 0 ? nullptr : children()[i]->findContext(DeleteNthWord(1, path, pathSeparators()));
}

// Only the container at the end of the path becomes unsorted; those passed on the way keep their
// mode.
TGConfigurationContainer *TGConfigurationContainer::setUnSortedContext(const QString &path, bool create)
{
    TGConfigurationContainer *reached = setContext(path, create);
    reached->setIsUnSortedContainer(true);
    return reached;
}

// --- typed values ----------------------------------------------------------------

template <class Store>
int TGConfigurationContainer::setTyped(const QString &name, TGElementType type, bool create, Store store)
{
    int at = 0;
    int i = find(name, &at);
    if (i < 0) {
        if (!create)
            raiseValue(QStringLiteral("Hodnotu prvku: \"%1\" nelze nastavit. V akt. kontextu takový prvek neexistuje!"),
                       name);
        Ptr element = CreateEmpty(type);
        // The value goes in before the element joins the list, so if store throws, for instance
        // while reading a stream, no half-made child is left behind.
        store(*element);
        insertChild(at, name, std::move(element));
        return at;
    }
    TGConfigurationContainer &element = *children()[i];
    if (element.m_type != type)
        raiseValue(QStringLiteral("Hodnotu prvku: \"%1\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného "
                                  "typu!"),
                   name);
    store(element);
    return i;
}

int TGConfigurationContainer::currentSetBoolean(const QString &name, bool value, bool create)
{
    checkContainer("currentSetBoolean");
    return setTyped(name, etBoolean, create, [&](TGConfigurationContainer &e) { e.m_value.boolean = value; });
}

int TGConfigurationContainer::currentSetInteger(const QString &name, qint32 value, bool create)
{
    checkContainer("currentSetInteger");
    return setTyped(name, etInteger, create, [&](TGConfigurationContainer &e) { e.m_value.integer = value; });
}

int TGConfigurationContainer::currentSetFloat(const QString &name, double value, bool create)
{
    checkContainer("currentSetFloat");
    return setTyped(name, etFloat, create, [&](TGConfigurationContainer &e) { e.m_value.number = value; });
}

int TGConfigurationContainer::currentSetString(const QString &name, const QString &value, bool create)
{
    checkContainer("currentSetString");
    return setTyped(name, etString, create, [&](TGConfigurationContainer &e) { e.m_value.text = value; });
}

int TGConfigurationContainer::currentSetDateTime(const QString &name, TDateTime value, bool create)
{
    checkContainer("currentSetDateTime");
    return setTyped(name, etDateTime, create, [&](TGConfigurationContainer &e) { e.m_value.number = value; });
}

// Copies size bytes from the buffer. A null buffer or a size of zero or less stores empty content,
// replacing what an existing element held.
int TGConfigurationContainer::currentSetBinaryObject(const QString &name, const void *buffer, bool create,
                                                     qint32 size)
{
    checkContainer("currentSetBinaryObject");
    return setTyped(name, etBinaryObject, create, [&](TGConfigurationContainer &e) {
        if (buffer && size > 0)
            e.m_value.bytes = QByteArray(static_cast<const char *>(buffer), size);
        else
            e.m_value.bytes = QByteArray();
    });
}

int TGConfigurationContainer::currentSetBinaryObject(const QString &name, const QByteArray &value, bool create)
{
    checkContainer("currentSetBinaryObject");
    return setTyped(name, etBinaryObject, create, [&](TGConfigurationContainer &e) { e.m_value.bytes = value; });
}

int TGConfigurationContainer::currentSetBinaryObject(const QString &name, QIODevice &stream, bool create)
{
    checkContainer("currentSetBinaryObject");
    return setTyped(name, etBinaryObject, create,
                    [&](TGConfigurationContainer &e) { e.m_value.bytes = readBytesFromStart(stream); });
}

// The Default setters keep only values that differ from the default. An equal value removes the
// element and returns -1, and the matching Default getter then supplies it, provided it is given
// the same default. For an integer with value 10 and default 10 nothing is stored, and reading
// with default 5 would give 5. The removal does not look at the type, whereas storing raises an
// error on an element of another type.
int TGConfigurationContainer::currentSetBooleanDefault(const QString &name, bool value, bool defaultValue)
{
    checkContainer("currentSetBooleanDefault");
    if (value == defaultValue) {
        currentDeleteItem(name);
        return -1;
    }
    return currentSetBoolean(name, value, true);
}

int TGConfigurationContainer::currentSetIntegerDefault(const QString &name, qint32 value, qint32 defaultValue)
{
    checkContainer("currentSetIntegerDefault");
    if (value == defaultValue) {
        currentDeleteItem(name);
        return -1;
    }
    return currentSetInteger(name, value, true);
}

int TGConfigurationContainer::currentSetFloatDefault(const QString &name, double value, double defaultValue)
{
    checkContainer("currentSetFloatDefault");
    // An exact comparison with no tolerance: a value that differs from the default in its last bit
    // is stored.
    if (value == defaultValue) {
        currentDeleteItem(name);
        return -1;
    }
    return currentSetFloat(name, value, true);
}

int TGConfigurationContainer::currentSetStringDefault(const QString &name, const QString &value,
                                                      const QString &defaultValue)
{
    checkContainer("currentSetStringDefault");
    if (value == defaultValue) {
        currentDeleteItem(name);
        return -1;
    }
    return currentSetString(name, value, true);
}

int TGConfigurationContainer::currentSetDateTimeDefault(const QString &name, TDateTime value, TDateTime defaultValue)
{
    checkContainer("currentSetDateTimeDefault");
    if (value == defaultValue) {
        currentDeleteItem(name);
        return -1;
    }
    return currentSetDateTime(name, value, true);
}

// Empty content takes the part of the default value here, so it is never stored by this method and
// removes an element of that name.
int TGConfigurationContainer::currentSetBinaryObjectDefault(const QString &name, const QByteArray &value)
{
    checkContainer("currentSetBinaryObjectDefault");
    if (value.isEmpty()) {
        currentDeleteItem(name);
        return -1;
    }
    return currentSetBinaryObject(name, value, true);
}

// Shared lookup of the getters. A missing name gives null, while an element of another type raises
// an error, so the Default getters built on it replace missing values but do not hide a type
// mismatch. The method name is used for the error text if this is not a container.
const TGConfigurationContainer *TGConfigurationContainer::getTypedOrNull(const QString &name, TGElementType type,
                                                                         const char *method) const
{
    checkContainer(method);
    const int i = find(name);
    if (i < 0)
        return nullptr;
    const TGConfigurationContainer *element = children()[i].get();
    if (element->m_type != type)
        raiseValue(type == etBinaryObject
                       ? QStringLiteral("Hodnota prvku: \"%1\" v daném kontextu není typu BinaryObject!")
                       : QStringLiteral("Hodnota prvku: \"%1\" v daném kontextu je jiného typu!"),
                   name);
    return element;
}

// The strict form: a missing element is an error as well, so the result is never null and the
// getters below can read the value directly.
const TGConfigurationContainer *TGConfigurationContainer::getTyped(const QString &name, TGElementType type,
                                                                   const char *method) const
{
    const TGConfigurationContainer *element = getTypedOrNull(name, type, method);
    if (!element)
        raiseValue(QStringLiteral("Prvek: \"%1\" v daném kontextu neexistuje!"), name);
    return element;
}

bool TGConfigurationContainer::currentGetBoolean(const QString &name) const
{
    return getTyped(name, etBoolean, "currentGetBoolean")->m_value.boolean;
}

qint32 TGConfigurationContainer::currentGetInteger(const QString &name) const
{
    return getTyped(name, etInteger, "currentGetInteger")->m_value.integer;
}

double TGConfigurationContainer::currentGetFloat(const QString &name) const
{
    return getTyped(name, etFloat, "currentGetFloat")->m_value.number;
}

QString TGConfigurationContainer::currentGetString(const QString &name) const
{
    return getTyped(name, etString, "currentGetString")->m_value.text;
}

TDateTime TGConfigurationContainer::currentGetDateTime(const QString &name) const
{
    return getTyped(name, etDateTime, "currentGetDateTime")->m_value.number;
}

QByteArray TGConfigurationContainer::currentGetBinaryObject(const QString &name) const
{
    return getTyped(name, etBinaryObject, "currentGetBinaryObjectSize")->m_value.bytes;
}

// Finds the element and checks its type before anything is written, so a failed lookup leaves the
// stream untouched.
void TGConfigurationContainer::currentGetBinaryObject(const QString &name, QIODevice &stream) const
{
    getTyped(name, etBinaryObject, "currentGetBinaryObject")->currentSaveBinaryObjectValueToStream(stream);
}

// Returns the default only when no element has that name; one of another type still raises an
// error.
bool TGConfigurationContainer::currentGetBooleanDefault(const QString &name, bool defaultValue) const
{
    const auto *e = getTypedOrNull(name, etBoolean, "currentGetBooleanDefault");
    return e ? e->m_value.boolean : defaultValue;
}

qint32 TGConfigurationContainer::currentGetIntegerDefault(const QString &name, qint32 defaultValue) const
{
    const auto *e = getTypedOrNull(name, etInteger, "currentGetIntegerDefault");
    return e ? e->m_value.integer : defaultValue;
}

double TGConfigurationContainer::currentGetFloatDefault(const QString &name, double defaultValue) const
{
    const auto *e = getTypedOrNull(name, etFloat, "currentGetFloatDefault");
    return e ? e->m_value.number : defaultValue;
}

QString TGConfigurationContainer::currentGetStringDefault(const QString &name, const QString &defaultValue) const
{
    const auto *e = getTypedOrNull(name, etString, "currentGetStringDefault");
    return e ? e->m_value.text : defaultValue;
}

TDateTime TGConfigurationContainer::currentGetDateTimeDefault(const QString &name, TDateTime defaultValue) const
{
    const auto *e = getTypedOrNull(name, etDateTime, "currentGetDateTimeDefault");
    return e ? e->m_value.number : defaultValue;
}

// More lenient than the other Default getters, which raise an error on an element of another type.
QByteArray TGConfigurationContainer::currentGetBinaryObjectDefault(const QString &name,
                                                                   const QByteArray &defaultValue) const
{
    // A missing or mistyped element gives the default; only the container's own
    // failures are turned into it, anything else passes.
    try {
        return currentGetBinaryObject(name);
    } catch (const TGContainerException &) {
        return defaultValue;
    }
}

// If the element is missing or of another type, the stream is left as it was and the caller gets
// no sign of it.
void TGConfigurationContainer::currentGetBinaryObjectDefault(const QString &name, QIODevice &stream) const
{
    try {
        currentGetBinaryObject(name, stream);
    } catch (const TGContainerException &) {
    }
}

// --- plain operations on the current context ------------------------------------

void TGConfigurationContainer::Clear() { plainContext("Clear")->currentClear(); }
// From here on each method forwards to its "current" counterpart on the context container, so
// indexes and names refer to that container's children. On a data element plainContext raises an
// error before anything else happens.
int TGConfigurationContainer::getCountOfElements() const
{
    return plainContext("getCountOfElements")->currentGetCountOfElements();
}
QString TGConfigurationContainer::getNameOfElement(int index) const
{
    return plainContext("getNameOfElement")->currentGetNameOfElement(index);
}
TGElementType TGConfigurationContainer::getTypeOfElement(int index) const
{
    return plainContext("getTypeOfElement")->currentGetTypeOfElement(index);
}
int TGConfigurationContainer::indexOf(const QString &name) const
{
    return plainContext("indexOf")->currentIndexOf(name);
}
TGConfigurationContainer *TGConfigurationContainer::getElement(int index) const
{
    return plainContext("getElement")->currentGetElement(index);
}
// Frees a child of the context container. This element's own context is that container, not the
// child, so it remains valid.
void TGConfigurationContainer::Delete(int index) { plainContext("delete")->currentDelete(index); }
void TGConfigurationContainer::deleteItem(const QString &name) { plainContext("deleteItem")->currentDeleteItem(name); }
void TGConfigurationContainer::move(int curIndex, int newIndex)
{
    plainContext("move")->currentMove(curIndex, newIndex);
}
// Copies from the context container, but into target itself: the context set in target is not used
// to choose the destination.
void TGConfigurationContainer::copyTo(TGConfigurationContainer &target, bool clear) const
{
    plainContext("copyTo")->currentCopyTo(target, clear);
}
// Compares the context container with other itself, not with the container other has as its
// context.
bool TGConfigurationContainer::isEqual(const TGConfigurationContainer &other) const
{
    return plainContext("isEqual")->currentIsEqual(other);
}

int TGConfigurationContainer::setBoolean(const QString &name, bool value, bool create)
{
    return plainContext("setBoolean")->currentSetBoolean(name, value, create);
}
int TGConfigurationContainer::setInteger(const QString &name, qint32 value, bool create)
{
    return plainContext("setInteger")->currentSetInteger(name, value, create);
}
int TGConfigurationContainer::setString(const QString &name, const QString &value, bool create)
{
    return plainContext("setString")->currentSetString(name, value, create);
}
int TGConfigurationContainer::setDateTime(const QString &name, TDateTime value, bool create)
{
    return plainContext("setDateTime")->currentSetDateTime(name, value, create);
}
int TGConfigurationContainer::setBinaryObject(const QString &name, const QByteArray &value, bool create)
{
    return plainContext("setBinaryObject")->currentSetBinaryObject(name, value, create);
}
// Storing or removing happens in the context container, so a later read with the matching Default
// getter has to run with the same context.
int TGConfigurationContainer::setBooleanDefault(const QString &name, bool value, bool defaultValue)
{
    return plainContext("setBooleanDefault")->currentSetBooleanDefault(name, value, defaultValue);
}
int TGConfigurationContainer::setIntegerDefault(const QString &name, qint32 value, qint32 defaultValue)
{
    return plainContext("setIntegerDefault")->currentSetIntegerDefault(name, value, defaultValue);
}
int TGConfigurationContainer::setFloatDefault(const QString &name, double value, double defaultValue)
{
    return plainContext("setFloatDefault")->currentSetFloatDefault(name, value, defaultValue);
}
int TGConfigurationContainer::setStringDefault(const QString &name, const QString &value,
                                               const QString &defaultValue)
{
    return plainContext("setStringDefault")->currentSetStringDefault(name, value, defaultValue);
}
int TGConfigurationContainer::setDateTimeDefault(const QString &name, TDateTime value, TDateTime defaultValue)
{
    return plainContext("setDateTimeDefault")->currentSetDateTimeDefault(name, value, defaultValue);
}
bool TGConfigurationContainer::getBoolean(const QString &name) const
{
    return plainContext("getBoolean")->currentGetBoolean(name);
}
qint32 TGConfigurationContainer::getInteger(const QString &name) const
{
    return plainContext("getInteger")->currentGetInteger(name);
}
double TGConfigurationContainer::getFloat(const QString &name) const
{
    return plainContext("getFloat")->currentGetFloat(name);
}
QString TGConfigurationContainer::getString(const QString &name) const
{
    return plainContext("getString")->currentGetString(name);
}
TDateTime TGConfigurationContainer::getDateTime(const QString &name) const
{
    return plainContext("getDateTime")->currentGetDateTime(name);
}
void TGConfigurationContainer::getBinaryObject(const QString &name, QIODevice &stream) const
{
    plainContext("getBinaryObject")->currentGetBinaryObject(name, stream);
}
bool TGConfigurationContainer::getBooleanDefault(const QString &name, bool defaultValue) const
{
    return plainContext("getBooleanDefault")->currentGetBooleanDefault(name, defaultValue);
}
qint32 TGConfigurationContainer::getIntegerDefault(const QString &name, qint32 defaultValue) const
{
    return plainContext("getIntegerDefault")->currentGetIntegerDefault(name, defaultValue);
}
double TGConfigurationContainer::getFloatDefault(const QString &name, double defaultValue) const
{
    return plainContext("getFloatDefault")->currentGetFloatDefault(name, defaultValue);
}
QString TGConfigurationContainer::getStringDefault(const QString &name, const QString &defaultValue) const
{
    return plainContext("getStringDefault")->currentGetStringDefault(name, defaultValue);
}
TDateTime TGConfigurationContainer::getDateTimeDefault(const QString &name, TDateTime defaultValue) const
{
    return plainContext("getDateTimeDefault")->currentGetDateTimeDefault(name, defaultValue);
}
// The default covers a missing or mistyped element in the context container. plainContext runs
// before that method's try block, so calling this on a data element still raises an error.
QByteArray TGConfigurationContainer::getBinaryObjectDefault(const QString &name, const QByteArray &defaultValue) const
{
    return plainContext("getBinaryObjectDefault")->currentGetBinaryObjectDefault(name, defaultValue);
}
