#include "TGConfigurationContainer.h"

#include "ContainerValueText.h"
#include "GStrUtil.h"
#include "NameCollation.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

const QString kNotContainer =
    QStringLiteral("Tato instance třídy: TGConfigurationContainer není kontejnerem, nebo nemá nastaven obsah!");
const QString kNotData = QStringLiteral("Tato instance třídy: TGConfigurationContainer není datovým prvkem, ale "
                                        "kontejnerem.\r\n Tuto metodu nelze kontejnerem volat!");
const QString kNoContext =
    QStringLiteral("Tato Instance třídy: TGConfigurationContainer nemá nastaven aktuální kontext!");
const QString kNotBinary = QStringLiteral("Tato instance třídy: TGConfigurationContainer není datovým prvkem typu "
                                          "BinaryObject.\r\nTuto metodu nelze volat instancí jiného typu!");

[[noreturn]] void raise(const char *method, const QString &separator, const QString &reason)
{
    throw TGContainerException(methodErrorPrefix(QString::fromLatin1(method)) + separator + reason);
}

[[noreturn]] void raiseValue(const QString &message, const QString &name)
{
    throw TGContainerException(message.arg(name));
}

const TCharSet &pathSeparators()
{
    static const TCharSet set = charSet(u"/\\|");
    return set;
}

QByteArray readBytesFromStart(QIODevice &stream)
{
    if (!stream.isSequential())
        stream.seek(0);
    return stream.readAll();
}

} // namespace

// --- construction ----------------------------------------------------------

TGConfigurationContainer::TGConfigurationContainer() : m_type(etContainer), m_context(this) {}

TGConfigurationContainer::TGConfigurationContainer(TGElementType type)
    : m_type(type), m_context(type == etContainer ? this : nullptr)
{
}

TGConfigurationContainer::~TGConfigurationContainer() = default;

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateEmpty(TGElementType type)
{
    return Ptr(new TGConfigurationContainer(type));
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateBoolean(bool value)
{
    auto e = CreateEmpty(etBoolean);
    e->m_bool = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateInteger(qint32 value)
{
    auto e = CreateEmpty(etInteger);
    e->m_int = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateFloat(double value)
{
    auto e = CreateEmpty(etFloat);
    e->m_double = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateString(const QString &value)
{
    auto e = CreateEmpty(etString);
    e->m_string = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateDateTime(TDateTime value)
{
    auto e = CreateEmpty(etDateTime);
    e->m_double = value;
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateBinaryObject(const void *buffer, qint32 size)
{
    auto e = CreateEmpty(etBinaryObject);
    if (buffer && size > 0)
        e->m_bytes = QByteArray(static_cast<const char *>(buffer), size);
    return e;
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateBinaryObject(QIODevice &stream)
{
    auto e = CreateEmpty(etBinaryObject);
    e->m_bytes = readBytesFromStart(stream);
    return e;
}

void TGConfigurationContainer::setIsUnSortedContainer(bool unsorted)
{
    if (m_type != etContainer)
        throw TGContainerException(QStringLiteral("Chyba při nastavení vlastnosti: IsUnSortedContainer, Datovému "
                                                  "prvku nelze tuto vlastnost nastavit!"));
    if (m_sorted == !unsorted)
        return;
    m_sorted = !unsorted;
    if (m_sorted)
        sortEntries();
}

void TGConfigurationContainer::sortEntries()
{
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const Entry &a, const Entry &b) { return compareNames(a.name, b.name) < 0; });
}

// --- value conversions -----------------------------------------------------

void TGConfigurationContainer::checkData(const char *method) const
{
    if (m_type == etContainer)
        raise(method, QStringLiteral("\r"), kNotData);
}

bool TGConfigurationContainer::readAsBoolean() const
{
    checkData("readAsBoolean");
    switch (m_type) {
    case etBoolean: return m_bool;
    case etInteger: return m_int > 0;
    case etFloat: return m_double > 0;
    case etString: return m_string.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    case etDateTime:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu DateTime neleze vyjádřit Boolean hodnotou!"));
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit Boolean hodnotou!"));
    }
}

qint32 TGConfigurationContainer::readAsInteger() const
{
    checkData("readAsInteger");
    switch (m_type) {
    case etBoolean: return m_bool ? 1 : 0;
    case etInteger: return m_int;
    case etFloat: return truncateToInteger(m_double);
    case etString: return parseInteger(m_string);
    case etDateTime:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu DateTime neleze vyjádřit Integer hodnotou!"));
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit Integer hodnotou!"));
    }
}

double TGConfigurationContainer::readAsFloat() const
{
    checkData("readAsFloat");
    switch (m_type) {
    case etBoolean: return m_bool ? 1.0 : 0.0;
    case etInteger: return m_int;
    case etFloat:
    case etDateTime: return m_double;
    case etString: return parseFloat(m_string);
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit Float hodnotou!"));
    }
}

QString TGConfigurationContainer::readAsString() const
{
    checkData("readAsString");
    switch (m_type) {
    case etBoolean: return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case etInteger: return QString::number(m_int);
    case etFloat: return formatFloatGeneral(m_double);
    case etString: return m_string;
    case etDateTime: return formatDateTime(m_double);
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit String hodnotou!"));
    }
}

TDateTime TGConfigurationContainer::readAsDateTime() const
{
    checkData("readAsDateTime");
    switch (m_type) {
    case etBoolean:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu boolean nelze vyjádřit jako TDateTime!"));
    case etInteger:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu integer nelze vyjádřit jako TDateTime!"));
    case etFloat:
    case etDateTime: return m_double;
    case etString: return parseDateTime(m_string);
    default:
        throw TGContainerException(QStringLiteral("Chyba - Prvek typu BinaryObject neleze vyjádřit DateTime hodnotou!"));
    }
}

namespace {
[[noreturn]] void cannotAssign(const char *value, const char *type)
{
    throw TGContainerException(QStringLiteral("Chyba pri přiřazení - Nelze přiřadit %1 hodnotu do prvku typu %2!")
                                   .arg(QLatin1String(value), QLatin1String(type)));
}
} // namespace

void TGConfigurationContainer::writeAsBoolean(bool value)
{
    checkData("writeAsBoolean");
    switch (m_type) {
    case etBoolean: m_bool = value; break;
    case etInteger: m_int = value ? 1 : 0; break;
    case etFloat: m_double = value ? 1.0 : 0.0; break;
    case etString: m_string = value ? QStringLiteral("True") : QStringLiteral("False"); break;
    case etDateTime: cannotAssign("Boolean", "DateTime");
    default: cannotAssign("Boolean", "BinaryObject");
    }
}

void TGConfigurationContainer::writeAsInteger(qint32 value)
{
    checkData("writeAsInteger");
    switch (m_type) {
    case etBoolean: m_bool = value > 0; break;
    case etInteger: m_int = value; break;
    case etFloat: m_double = value; break;
    case etString: m_string = QString::number(value); break;
    case etDateTime: cannotAssign("Integer", "DateTime");
    default: cannotAssign("Integer", "BinaryObject");
    }
}

void TGConfigurationContainer::writeAsFloat(double value)
{
    checkData("writeAsFloat");
    switch (m_type) {
    case etBoolean: m_bool = value > 0; break;
    case etInteger: m_int = truncateToInteger(value); break;
    case etFloat:
    case etDateTime: m_double = value; break;
    case etString: m_string = formatFloatFixed2(value); break;
    default: cannotAssign("Float", "BinaryObject");
    }
}

void TGConfigurationContainer::writeAsString(const QString &value)
{
    checkData("writeAsString");
    switch (m_type) {
    case etBoolean: m_bool = value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0; break;
    case etInteger: m_int = parseInteger(value); break;
    case etFloat: m_double = parseFloat(value); break;
    case etString: m_string = value; break;
    case etDateTime: m_double = parseDateTime(value); break;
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
    case etDateTime: m_double = value; break;
    case etString: m_string = formatDateTime(value); break;
    default: cannotAssign("DateTime", "BinaryObject");
    }
}

// --- children ----------------------------------------------------------------

void TGConfigurationContainer::checkContainer(const char *method) const
{
    if (m_type != etContainer)
        raise(method, QStringLiteral("\r"), kNotContainer);
}

TGConfigurationContainer *TGConfigurationContainer::plainContext(const char *method) const
{
    if (m_type != etContainer || !m_context)
        raise(method, QStringLiteral("\r"), kNoContext);
    return m_context;
}

void TGConfigurationContainer::checkIndex(int index) const
{
    if (index < 0 || index >= int(m_children.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TGConfigurationContainer::find(const QString &name, int *insertAt) const
{
    if (!m_sorted) {
        for (size_t i = 0; i < m_children.size(); ++i)
            if (compareNames(m_children[i].name, name) == 0)
                return int(i);
        if (insertAt)
            *insertAt = int(m_children.size());
        return -1;
    }
    int lo = 0, hi = int(m_children.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareNames(m_children[mid].name, name);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else
            return mid;
    }
    if (insertAt)
        *insertAt = lo;
    return -1;
}

void TGConfigurationContainer::currentClear()
{
    if (m_type != etContainer)
        return;
    m_children.clear();
    m_context = this;
}

int TGConfigurationContainer::currentGetCountOfElements() const
{
    checkContainer("currentGetCountOfElements");
    return int(m_children.size());
}

QString TGConfigurationContainer::currentGetNameOfElement(int index) const
{
    checkContainer("currentGetNameOfElement");
    checkIndex(index);
    return m_children[index].name;
}

TGElementType TGConfigurationContainer::currentGetTypeOfElement(int index) const
{
    checkContainer("currentGetTypeOfElement");
    checkIndex(index);
    return m_children[index].element->m_type;
}

int TGConfigurationContainer::currentIndexOf(const QString &name) const
{
    checkContainer("currentIndexOf");
    return find(name);
}

TGConfigurationContainer *TGConfigurationContainer::currentGetElement(int index) const
{
    checkContainer("currentGetElement");
    checkIndex(index);
    return m_children[index].element.get();
}

TGConfigurationContainer *TGConfigurationContainer::currentFindElement(const QString &name) const
{
    checkContainer("currentFindElement");
    const int i = find(name);
    return i < 0 ? nullptr : m_children[i].element.get();
}

void TGConfigurationContainer::currentDelete(int index)
{
    checkContainer("currentDelete");
    checkIndex(index);
    forgetContextIn(*m_children[index].element);
    m_children.erase(m_children.begin() + index);
}

void TGConfigurationContainer::currentDeleteItem(const QString &name)
{
    checkContainer("currentDeleteItem");
    const int i = find(name);
    if (i >= 0)
        currentDelete(i);
}

TGConfigurationContainer::Ptr TGConfigurationContainer::currentRemove(int index)
{
    checkContainer("currentRemove");
    checkIndex(index);
    forgetContextIn(*m_children[index].element);
    Ptr element = std::move(m_children[index].element);
    m_children.erase(m_children.begin() + index);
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
    if (&leaving == m_context || (leaving.m_type == etContainer && leaving.m_context == m_context))
        m_context = this;
}

int TGConfigurationContainer::currentAddItem(const QString &name, Ptr element)
{
    checkContainer("currentAddItem");
    int at = 0;
    if (find(name, &at) >= 0)
        raiseValue(QStringLiteral("Prvek pod jménen: \"%1\" nelze přidat. Prvek tohoto jména v akt. kontextu již "
                                  "existuje!"),
                   name);
    m_children.insert(m_children.begin() + at, Entry{name, std::move(element)});
    return at;
}

bool TGConfigurationContainer::NameLess::operator()(const QString &a, const QString &b) const
{
    return compareNames(a, b) < 0;
}

TGConfigurationContainer *TGConfigurationContainer::addReadChild(const QString &name, Ptr element,
                                                                 std::unique_ptr<ReadIndex> &index)
{
    TGConfigurationContainer *added = element.get();
    if (!index) {
        if (!m_sorted || m_children.empty() || compareNames(m_children.back().name, name) < 0) {
            // Unsorted lists keep stream order; a sorted stream arrives in order.
            m_children.push_back(Entry{name, std::move(element)});
            return added;
        }
        index = std::make_unique<ReadIndex>();
        for (Entry &entry : m_children)
            index->emplace_hint(index->end(), std::move(entry.name), std::move(entry.element));
        m_children.clear();
    }
    if (!index->emplace(name, std::move(element)).second)
        throw EListError(QStringLiteral("String list does not allow duplicates"));
    return added;
}

void TGConfigurationContainer::settleReadChildren(std::unique_ptr<ReadIndex> &index)
{
    if (!index)
        return;
    m_children.reserve(m_children.size() + index->size());
    while (!index->empty()) {
        auto node = index->extract(index->begin());
        m_children.push_back(Entry{std::move(node.key()), std::move(node.mapped())});
    }
    index.reset();
}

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
    if (!m_sorted) {
        m_children[i].name = newName;
        return i;
    }
    Ptr element = std::move(m_children[i].element);
    m_children.erase(m_children.begin() + i);
    return currentAddItem(newName, std::move(element));
}

void TGConfigurationContainer::currentMove(int curIndex, int newIndex)
{
    checkContainer("currentMove");
    if (m_sorted)
        raise("currentMove", QStringLiteral(" "),
              QStringLiteral("Tato metoda nemůže být volána řazeným kontejnerem!"));
    checkIndex(curIndex);
    checkIndex(newIndex);
    Entry entry = std::move(m_children[curIndex]);
    m_children.erase(m_children.begin() + curIndex);
    m_children.insert(m_children.begin() + newIndex, std::move(entry));
}

void TGConfigurationContainer::currentCopyTo(TGConfigurationContainer &target, bool clear) const
{
    checkContainer("currentCopyTo");
    if (clear)
        target.currentClear();
    for (const Entry &entry : m_children) {
        const TGConfigurationContainer &child = *entry.element;
        switch (child.m_type) {
        case etContainer: {
            TGConfigurationContainer *reached = child.m_sorted ? target.setContext(entry.name, true)
                                                               : target.setUnSortedContext(entry.name, true);
            child.currentCopyTo(*reached, clear);
            break;
        }
        case etBoolean: target.currentSetBoolean(entry.name, child.m_bool, true); break;
        case etInteger: target.currentSetInteger(entry.name, child.m_int, true); break;
        case etFloat: target.currentSetFloat(entry.name, child.m_double, true); break;
        case etString: target.currentSetString(entry.name, child.m_string, true); break;
        case etDateTime: target.currentSetDateTime(entry.name, child.m_double, true); break;
        case etBinaryObject: target.currentSetBinaryObject(entry.name, child.m_bytes, true); break;
        }
    }
}

bool TGConfigurationContainer::currentIsEqual(const TGConfigurationContainer &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case etContainer:
        if (m_sorted != other.m_sorted || m_children.size() != other.m_children.size())
            return false;
        for (size_t i = 0; i < m_children.size(); ++i) {
            if (m_children[i].name != other.m_children[i].name ||
                !m_children[i].element->currentIsEqual(*other.m_children[i].element))
                return false;
        }
        return true;
    case etBoolean: return m_bool == other.m_bool;
    case etInteger: return m_int == other.m_int;
    case etFloat:
    case etDateTime: return m_double == other.m_double;
    case etString: return m_string == other.m_string;
    case etBinaryObject: return m_bytes == other.m_bytes;
    }
    return false;
}

void TGConfigurationContainer::deleteEmptyContainers()
{
    if (m_type != etContainer)
        return;
    for (int i = int(m_children.size()) - 1; i >= 0; --i) {
        TGConfigurationContainer &child = *m_children[i].element;
        if (child.m_type != etContainer)
            continue;
        // The context may lie in this child's subtree and be freed with it.
        const bool contextInside = m_context != this && child.holds(m_context);
        child.deleteEmptyContainers();
        const bool removed = child.m_children.empty();
        if (contextInside && (removed || !child.holds(m_context)))
            m_context = this;
        if (removed)
            m_children.erase(m_children.begin() + i);
    }
}

bool TGConfigurationContainer::holds(const TGConfigurationContainer *element) const
{
    if (element == this)
        return true;
    for (const Entry &entry : m_children)
        if (entry.element->m_type == etContainer && entry.element->holds(element))
            return true;
    return false;
}

void TGConfigurationContainer::currentLoadBinaryObjectValueFromStream(QIODevice &stream)
{
    if (m_type != etBinaryObject)
        raise("currentLoadBinaryObjectValueFromStream", QStringLiteral("\r"), kNotBinary);
    m_bytes = readBytesFromStart(stream);
}

void TGConfigurationContainer::currentSaveBinaryObjectValueToStream(QIODevice &stream) const
{
    if (m_type != etBinaryObject)
        raise("currentSaveBinaryObjectValueToStream", QStringLiteral("\r"), kNotBinary);
    if (!m_bytes.isEmpty() && stream.write(m_bytes) != m_bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

// --- context -------------------------------------------------------------------

TGConfigurationContainer *TGConfigurationContainer::setContext(const QString &path, bool create)
{
    checkContainer("setContext");
    const QString segment = ExtractWord(1, path, pathSeparators());
    if (segment.isEmpty()) {
        m_context = this;
        return this;
    }
    int at = 0;
    int i = find(segment, &at);
    if (i < 0) {
        if (!create)
            raise("setContext", QStringLiteral(" - "), QStringLiteral("Zadaný kontext neexistuje"));
        m_children.insert(m_children.begin() + at, Entry{segment, Create()});
        i = at;
    }
    TGConfigurationContainer *child = m_children[i].element.get();
    if (child->m_type != etContainer)
        raise("setContext", QStringLiteral(" - "),
              QStringLiteral("Nelze vytvořit nový kontext, protože existuje již jiný prvek s tímto jménem!"));
    m_context = child->setContext(DeleteNthWord(1, path, pathSeparators()), create);
    return m_context;
}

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
        store(*element);
        m_children.insert(m_children.begin() + at, Entry{name, std::move(element)});
        return at;
    }
    TGConfigurationContainer &element = *m_children[i].element;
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
    return setTyped(name, etBoolean, create, [&](TGConfigurationContainer &e) { e.m_bool = value; });
}

int TGConfigurationContainer::currentSetInteger(const QString &name, qint32 value, bool create)
{
    checkContainer("currentSetInteger");
    return setTyped(name, etInteger, create, [&](TGConfigurationContainer &e) { e.m_int = value; });
}

int TGConfigurationContainer::currentSetFloat(const QString &name, double value, bool create)
{
    checkContainer("currentSetFloat");
    return setTyped(name, etFloat, create, [&](TGConfigurationContainer &e) { e.m_double = value; });
}

int TGConfigurationContainer::currentSetString(const QString &name, const QString &value, bool create)
{
    checkContainer("currentSetString");
    return setTyped(name, etString, create, [&](TGConfigurationContainer &e) { e.m_string = value; });
}

int TGConfigurationContainer::currentSetDateTime(const QString &name, TDateTime value, bool create)
{
    checkContainer("currentSetDateTime");
    return setTyped(name, etDateTime, create, [&](TGConfigurationContainer &e) { e.m_double = value; });
}

int TGConfigurationContainer::currentSetBinaryObject(const QString &name, const void *buffer, bool create,
                                                     qint32 size)
{
    checkContainer("currentSetBinaryObject");
    return setTyped(name, etBinaryObject, create, [&](TGConfigurationContainer &e) {
        if (buffer && size > 0)
            e.m_bytes = QByteArray(static_cast<const char *>(buffer), size);
        else
            e.m_bytes = QByteArray();
    });
}

int TGConfigurationContainer::currentSetBinaryObject(const QString &name, const QByteArray &value, bool create)
{
    checkContainer("currentSetBinaryObject");
    return setTyped(name, etBinaryObject, create, [&](TGConfigurationContainer &e) { e.m_bytes = value; });
}

int TGConfigurationContainer::currentSetBinaryObject(const QString &name, QIODevice &stream, bool create)
{
    checkContainer("currentSetBinaryObject");
    return setTyped(name, etBinaryObject, create,
                    [&](TGConfigurationContainer &e) { e.m_bytes = readBytesFromStart(stream); });
}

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

int TGConfigurationContainer::currentSetBinaryObjectDefault(const QString &name, const QByteArray &value)
{
    checkContainer("currentSetBinaryObjectDefault");
    if (value.isEmpty()) {
        currentDeleteItem(name);
        return -1;
    }
    return currentSetBinaryObject(name, value, true);
}

const TGConfigurationContainer *TGConfigurationContainer::getTypedOrNull(const QString &name, TGElementType type,
                                                                         const char *method) const
{
    checkContainer(method);
    const int i = find(name);
    if (i < 0)
        return nullptr;
    const TGConfigurationContainer *element = m_children[i].element.get();
    if (element->m_type != type)
        raiseValue(type == etBinaryObject
                       ? QStringLiteral("Hodnota prvku: \"%1\" v daném kontextu není typu BinaryObject!")
                       : QStringLiteral("Hodnota prvku: \"%1\" v daném kontextu je jiného typu!"),
                   name);
    return element;
}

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
    return getTyped(name, etBoolean, "currentGetBoolean")->m_bool;
}

qint32 TGConfigurationContainer::currentGetInteger(const QString &name) const
{
    return getTyped(name, etInteger, "currentGetInteger")->m_int;
}

double TGConfigurationContainer::currentGetFloat(const QString &name) const
{
    return getTyped(name, etFloat, "currentGetFloat")->m_double;
}

QString TGConfigurationContainer::currentGetString(const QString &name) const
{
    return getTyped(name, etString, "currentGetString")->m_string;
}

TDateTime TGConfigurationContainer::currentGetDateTime(const QString &name) const
{
    return getTyped(name, etDateTime, "currentGetDateTime")->m_double;
}

QByteArray TGConfigurationContainer::currentGetBinaryObject(const QString &name) const
{
    return getTyped(name, etBinaryObject, "currentGetBinaryObjectSize")->m_bytes;
}

void TGConfigurationContainer::currentGetBinaryObject(const QString &name, QIODevice &stream) const
{
    getTyped(name, etBinaryObject, "currentGetBinaryObject")->currentSaveBinaryObjectValueToStream(stream);
}

bool TGConfigurationContainer::currentGetBooleanDefault(const QString &name, bool defaultValue) const
{
    const auto *e = getTypedOrNull(name, etBoolean, "currentGetBooleanDefault");
    return e ? e->m_bool : defaultValue;
}

qint32 TGConfigurationContainer::currentGetIntegerDefault(const QString &name, qint32 defaultValue) const
{
    const auto *e = getTypedOrNull(name, etInteger, "currentGetIntegerDefault");
    return e ? e->m_int : defaultValue;
}

double TGConfigurationContainer::currentGetFloatDefault(const QString &name, double defaultValue) const
{
    const auto *e = getTypedOrNull(name, etFloat, "currentGetFloatDefault");
    return e ? e->m_double : defaultValue;
}

QString TGConfigurationContainer::currentGetStringDefault(const QString &name, const QString &defaultValue) const
{
    const auto *e = getTypedOrNull(name, etString, "currentGetStringDefault");
    return e ? e->m_string : defaultValue;
}

TDateTime TGConfigurationContainer::currentGetDateTimeDefault(const QString &name, TDateTime defaultValue) const
{
    const auto *e = getTypedOrNull(name, etDateTime, "currentGetDateTimeDefault");
    return e ? e->m_double : defaultValue;
}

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

void TGConfigurationContainer::currentGetBinaryObjectDefault(const QString &name, QIODevice &stream) const
{
    try {
        currentGetBinaryObject(name, stream);
    } catch (const TGContainerException &) {
    }
}

// --- plain operations on the current context ------------------------------------

void TGConfigurationContainer::Clear() { plainContext("Clear")->currentClear(); }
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
void TGConfigurationContainer::Delete(int index) { plainContext("delete")->currentDelete(index); }
void TGConfigurationContainer::deleteItem(const QString &name) { plainContext("deleteItem")->currentDeleteItem(name); }
void TGConfigurationContainer::move(int curIndex, int newIndex)
{
    plainContext("move")->currentMove(curIndex, newIndex);
}
void TGConfigurationContainer::copyTo(TGConfigurationContainer &target, bool clear) const
{
    plainContext("copyTo")->currentCopyTo(target, clear);
}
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
QByteArray TGConfigurationContainer::getBinaryObjectDefault(const QString &name, const QByteArray &defaultValue) const
{
    return plainContext("getBinaryObjectDefault")->currentGetBinaryObjectDefault(name, defaultValue);
}
