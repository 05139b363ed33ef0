#pragma once
// The configuration container: a tree of named, typed elements in which every
// setting of the system travels and is kept. Every node, container or value, is
// one instance of this class; its type never changes after construction.
//
// Operations named current... act on the element they are called on; the plain
// ones act on the current context, a container of the element's own subtree
// chosen by setContext.

#include "TDateTime.h"
#include "TGException.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <new>

#include <set>
#include <memory>
#include <vector>

class QIODevice;

enum TGElementType : quint8 {
    etContainer = 0,
    etBoolean = 1,
    etInteger = 2,
    etFloat = 3,
    etString = 4,
    etDateTime = 5,
    etBinaryObject = 6,
};

KVORIX_EXCEPTION(TGContainerException, TGException)

class TGCcfWriter;
class TGCcfReader;
namespace ElementBlocks {
class Cutter;
}

class TGConfigurationContainer {
public:
    using Ptr = std::unique_ptr<TGConfigurationContainer>;

    // Create: an empty sorted container whose context is itself.
    TGConfigurationContainer();
    ~TGConfigurationContainer();
    TGConfigurationContainer(const TGConfigurationContainer &) = delete;
    TGConfigurationContainer &operator=(const TGConfigurationContainer &) = delete;
    // Elements of a large reading may lie in shared blocks (ElementBlocks); every
    // delete finds out where its element came from.
    void operator delete(TGConfigurationContainer *element, std::destroying_delete_t);

    static Ptr Create() { return std::make_unique<TGConfigurationContainer>(); }
    static Ptr CreateBoolean(bool value);
    static Ptr CreateInteger(qint32 value);
    static Ptr CreateFloat(double value);
    static Ptr CreateString(const QString &value);
    static Ptr CreateDateTime(TDateTime value);
    static Ptr CreateBinaryObject(const void *buffer, qint32 size);
    static Ptr CreateBinaryObject(QIODevice &stream);
    // An element of the type with its empty value (what a reader fills in).
    static Ptr CreateEmpty(TGElementType type);

    TGElementType type() const { return m_type; }
    bool isContainer() const { return m_type == etContainer; }
    bool isBoolean() const { return m_type == etBoolean; }
    bool isInteger() const { return m_type == etInteger; }
    bool isFloat() const { return m_type == etFloat; }
    bool isString() const { return m_type == etString; }
    bool isDateTime() const { return m_type == etDateTime; }
    bool isBinaryObject() const { return m_type == etBinaryObject; }

    bool IsUnSortedContainer() const { return m_type == etContainer && !m_sorted; }
    // Sorting refuses an unsorted list that holds two names comparing equal
    // (a stream may bring them) and leaves it as it was.
    void setIsUnSortedContainer(bool unsorted);

    // Value conversions of a data element.
    bool readAsBoolean() const;
    qint32 readAsInteger() const;
    double readAsFloat() const;
    QString readAsString() const;
    TDateTime readAsDateTime() const;
    void writeAsBoolean(bool value);
    void writeAsInteger(qint32 value);
    void writeAsFloat(double value);
    void writeAsString(const QString &value);
    void writeAsDateTime(TDateTime value);
    // The bytes of a BinaryObject (empty when it holds none).
    QByteArray binaryValue() const { return m_type == etBinaryObject ? m_value.bytes : QByteArray(); }

    // Operations on the element itself.
    void currentClear();
    int currentGetCountOfElements() const;
    QString currentGetNameOfElement(int index) const;
    TGElementType currentGetTypeOfElement(int index) const;
    int currentIndexOf(const QString &name) const;
    TGConfigurationContainer *currentGetElement(int index) const;
    TGConfigurationContainer *currentFindElement(const QString &name) const;
    // The child container of that name. With create, one is added when there
    // is none (a value of that name gives way to it); without, nullptr then.
    TGConfigurationContainer *currentChildContainer(const QString &name, bool create);
    void currentDelete(int index);
    void currentDeleteItem(const QString &name);
    Ptr currentRemove(int index);
    Ptr currentRemoveItem(const QString &name);
    int currentAddItem(const QString &name, Ptr element);
    int currentRenameItem(const QString &oldName, const QString &newName);
    void currentMove(int curIndex, int newIndex);
    void currentCopyTo(TGConfigurationContainer &target, bool clear) const;
    bool currentIsEqual(const TGConfigurationContainer &other) const;
    void deleteEmptyContainers();
    void currentLoadBinaryObjectValueFromStream(QIODevice &stream);
    void currentSaveBinaryObjectValueToStream(QIODevice &stream) const;

    // Context.
    TGConfigurationContainer *setContext(const QString &path, bool create);
    // The container the path leads to, as setContext walks it, or nullptr
    // where it leads to none; changes no context and raises nothing.
    const TGConfigurationContainer *findContext(const QString &path) const;
    TGConfigurationContainer *setUnSortedContext(const QString &path, bool create);
    TGConfigurationContainer *context() const { return m_type == etContainer ? m_value.container.context : nullptr; }

    // Typed values on the element itself.
    int currentSetBoolean(const QString &name, bool value, bool create);
    int currentSetInteger(const QString &name, qint32 value, bool create);
    int currentSetFloat(const QString &name, double value, bool create);
    int currentSetString(const QString &name, const QString &value, bool create);
    int currentSetDateTime(const QString &name, TDateTime value, bool create);
    int currentSetBinaryObject(const QString &name, const void *buffer, bool create, qint32 size);
    int currentSetBinaryObject(const QString &name, const QByteArray &value, bool create);
    int currentSetBinaryObject(const QString &name, QIODevice &stream, bool create);

    int currentSetBooleanDefault(const QString &name, bool value, bool defaultValue);
    int currentSetIntegerDefault(const QString &name, qint32 value, qint32 defaultValue);
    int currentSetFloatDefault(const QString &name, double value, double defaultValue);
    int currentSetStringDefault(const QString &name, const QString &value, const QString &defaultValue);
    int currentSetDateTimeDefault(const QString &name, TDateTime value, TDateTime defaultValue);
    int currentSetBinaryObjectDefault(const QString &name, const QByteArray &value);

    bool currentGetBoolean(const QString &name) const;
    qint32 currentGetInteger(const QString &name) const;
    double currentGetFloat(const QString &name) const;
    QString currentGetString(const QString &name) const;
    TDateTime currentGetDateTime(const QString &name) const;
    QByteArray currentGetBinaryObject(const QString &name) const;
    void currentGetBinaryObject(const QString &name, QIODevice &stream) const;

    bool currentGetBooleanDefault(const QString &name, bool defaultValue) const;
    qint32 currentGetIntegerDefault(const QString &name, qint32 defaultValue) const;
    double currentGetFloatDefault(const QString &name, double defaultValue) const;
    QString currentGetStringDefault(const QString &name, const QString &defaultValue) const;
    TDateTime currentGetDateTimeDefault(const QString &name, TDateTime defaultValue) const;
    QByteArray currentGetBinaryObjectDefault(const QString &name, const QByteArray &defaultValue = {}) const;
    void currentGetBinaryObjectDefault(const QString &name, QIODevice &stream) const;

    // Plain operations: the same on the current context.
    void Clear();
    int getCountOfElements() const;
    QString getNameOfElement(int index) const;
    TGElementType getTypeOfElement(int index) const;
    int indexOf(const QString &name) const;
    TGConfigurationContainer *getElement(int index) const;
    void Delete(int index);
    void deleteItem(const QString &name);
    void move(int curIndex, int newIndex);
    void copyTo(TGConfigurationContainer &target, bool clear) const;
    bool isEqual(const TGConfigurationContainer &other) const;

    int setBoolean(const QString &name, bool value, bool create);
    int setInteger(const QString &name, qint32 value, bool create);
    int setString(const QString &name, const QString &value, bool create);
    int setDateTime(const QString &name, TDateTime value, bool create);
    int setBinaryObject(const QString &name, const QByteArray &value, bool create);
    int setBooleanDefault(const QString &name, bool value, bool defaultValue);
    int setIntegerDefault(const QString &name, qint32 value, qint32 defaultValue);
    int setFloatDefault(const QString &name, double value, double defaultValue);
    int setStringDefault(const QString &name, const QString &value, const QString &defaultValue);
    int setDateTimeDefault(const QString &name, TDateTime value, TDateTime defaultValue);
    bool getBoolean(const QString &name) const;
    qint32 getInteger(const QString &name) const;
    double getFloat(const QString &name) const;
    QString getString(const QString &name) const;
    TDateTime getDateTime(const QString &name) const;
    void getBinaryObject(const QString &name, QIODevice &stream) const;
    bool getBooleanDefault(const QString &name, bool defaultValue) const;
    qint32 getIntegerDefault(const QString &name, qint32 defaultValue) const;
    double getFloatDefault(const QString &name, double defaultValue) const;
    QString getStringDefault(const QString &name, const QString &defaultValue) const;
    TDateTime getDateTimeDefault(const QString &name, TDateTime defaultValue) const;
    QByteArray getBinaryObjectDefault(const QString &name, const QByteArray &defaultValue = {}) const;

    // The saved form (the stream of tagged little-endian values).
    // Writing refuses a tree nested deeper than a reader accepts.
    void writeElement(TGCcfWriter &writer) const { writeElement(writer, 0); }
    void readElement(TGCcfReader &reader, int depth = 0);
    // Containers nested deeper than this are neither written nor read.
    static constexpr int kMaxNesting = 1000;
    void saveToStream(QIODevice &stream) const;
    void loadFromStream(QIODevice &stream);
    QByteArray saveToByteArray() const;
    void loadFromBytes(const char *data, qint64 size);
    void loadFromBytes(const QByteArray &data) { loadFromBytes(data.constData(), data.size()); }
    void saveToFile(const QString &fileName) const;
    void loadFromFile(const QString &fileName);

private:
    using Children = std::vector<Ptr>;
    // What a container holds besides its children.
    struct ContainerValue {
        Children children;
        TGConfigurationContainer *context = nullptr;
    };
    // Names and texts of this length or shorter are kept inside the element.
    static constexpr int kInlineName = 16;

    explicit TGConfigurationContainer(TGElementType type);
    void checkContainer(const char *method) const;
    void checkData(const char *method) const;
    void forgetContextIn(const TGConfigurationContainer &leaving);
    // Whether element is this container or lies in its subtree.
    bool holds(const TGConfigurationContainer *element) const;
    TGConfigurationContainer *plainContext(const char *method) const;
    void checkIndex(int index) const;
    // Index of name, or -1; for a sorted container also the insertion point.
    int find(const QString &name, int *insertAt = nullptr) const;
    // Inserts element under name at index.
    void insertChild(int at, const QString &name, Ptr element);
    // Children read from a stream. A sorted container's children normally arrive
    // in order and are appended; once one arrives out of order they all move to an
    // ordered index, so that a stream in any order costs n log n, not n squared.
    struct NameLess {
        bool operator()(const Ptr &a, const Ptr &b) const;
    };
    using ReadIndex = std::set<Ptr, NameLess>;
    // Adds a child read from a stream (no look-up in an unsorted container); the
    // child already carries its name.
    void addReadChild(Ptr element, std::unique_ptr<ReadIndex> &index);
    // Moves the children gathered in the index back into the child list.
    void settleReadChildren(std::unique_ptr<ReadIndex> &index);
    static Ptr CreateEmpty(TGElementType type, ElementBlocks::Cutter &cutter);
    void readElement(TGCcfReader &reader, int depth, ElementBlocks::Cutter &cutter);
    void readChildren(TGCcfReader &reader, int depth, ElementBlocks::Cutter &cutter);
    void writeElement(TGCcfWriter &writer, int depth) const;
    template <class Store>
    int setTyped(const QString &name, TGElementType type, bool create, Store store);
    const TGConfigurationContainer *getTyped(const QString &name, TGElementType type, const char *method) const;
    const TGConfigurationContainer *getTypedOrNull(const QString &name, TGElementType type, const char *method) const;

    // The element's name in its container: as a text of its own, as a QString or
    // a view that do not copy (valid while the name stays), and setting it.
    QString name() const;
    QString nameRef() const;
    QStringView nameView() const;
    void setName(QStringView name);
    void setName(const QString &name);
    void releaseName();

    Children &children() { return m_value.container.children; }
    const Children &children() const { return m_value.container.children; }
    TGConfigurationContainer *&contextRef() { return m_value.container.context; }

    // Elements are many and small: a reading of a large tree allocates the element
    // and, for a text or bytes, the value; short names live inside the element.
    union {
        char16_t m_nameChars[kInlineName];
        QString m_nameText; // when m_nameSize is kLongName
    };
    static constexpr quint8 kLongName = 0xFF;
    TGElementType m_type;
    bool m_sorted = true;
    quint8 m_nameSize = 0;
    bool m_inBlock = false;
    union Value {
        Value() {}
        ~Value() {}
        bool boolean;
        qint32 integer;
        double number;
        QString text;
        QByteArray bytes;
        ContainerValue container;
    } m_value;
};
