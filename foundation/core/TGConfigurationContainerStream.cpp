// The saved form of a configuration container: its element encoding over the
// value layer, and saving and loading through devices, memory and files.

#include "ElementBlocks.h"
#include "OpenDatabaseFiles.h"
#include "TGCcfStream.h"
#include "TGConfigurationContainer.h"
#include "UserFileReading.h"
#include "WholeSaveFile.h"

#include <QBuffer>
#include <QSaveFile>

namespace {

[[noreturn]] void notExpectedElement()
{
    throw TGContainerException(QStringLiteral("Chyba čtení - Na akt. pozici není požadovaný prvek. Data nejsou "
                                              "platného formátu, nebo jsou poškozena!"));
}

// The fewest bytes a child takes in a stream: a name (2), a type code (2) and
// the shortest payload (1). A count is trusted for no more children than that.
constexpr qint64 kSmallestChild = 5;

} // namespace

// The type code goes out first, but readElement does not read it back: readTop or readChildren has
// to take it beforehand, because a child can only be created once its type is known. Depth starts
// at 0 for the element being saved, so a container at depth 1000 is still written and one at 1001
// throws, the same limit readElement applies.
void TGConfigurationContainer::writeElement(TGCcfWriter &writer, int depth) const
{
    writer.writeInteger(m_type);
    switch (m_type) {
    case etContainer:
        // Settings nest a few levels deep; what a reader refuses is not written.
        if (depth > kMaxNesting)
            throw TGContainerException(QStringLiteral("Chyba zápisu - Kontejner je vnořen hlouběji než %1 úrovní, "
                                                      "takový nelze uložit!")
                                           .arg(kMaxNesting));
        writer.writeTag(CcfTag::List);
        // Stored as "unsorted", the inverse of m_sorted, which is the sense readChildren hands to
        // setIsUnSortedContainer.
        writer.writeBoolean(!m_sorted);
        writer.writeInteger(qint32(children().size()));
        for (const Ptr &child : children()) {
            writer.writeText(child->nameView());
            child->writeElement(writer, depth + 1);
            writer.flushIfFull();
        }
        writer.writeTag(CcfTag::EndOfList);
        break;
    case etBoolean: writer.writeBoolean(m_value.boolean); break;
    case etInteger: writer.writeInteger(m_value.integer); break;
    case etFloat:
    case etDateTime: writer.writeExtended(m_value.number); break;
    case etString: writer.writeText(m_value.text); break;
    case etBinaryObject:
        // The byte count must precede the raw bytes, since readElement learns from it how much to
        // take.
        writer.writeInteger(qint32(m_value.bytes.size()));
        writer.writeRaw(m_value.bytes.constData(), m_value.bytes.size());
        break;
    }
}

TGConfigurationContainer::Ptr TGConfigurationContainer::CreateEmpty(TGElementType type, ElementBlocks::Cutter &cutter)
{
    // When the cutter gives no room, the element is allocated on its own by the other CreateEmpty
    // and m_inBlock stays false.
    void *room = cutter.allocate();
    if (!room)
        return CreateEmpty(type);
    Ptr element(new (room) TGConfigurationContainer(type));
    // A unique_ptr deletes without knowing where its element lies, so the element itself has to
    // carry this mark.
    element->m_inBlock = true;
    return element;
}

void TGConfigurationContainer::readChildren(TGCcfReader &reader, int depth, ElementBlocks::Cutter &cutter)
{
    reader.readListBegin();
    // Set before the first child arrives, because addReadChild places children differently in
    // sorted and unsorted containers.
    setIsUnSortedContainer(reader.readBoolean());
    const qint32 count = reader.readInteger();
    // A zero or negative count reserves nothing and gives the loop no passes, so the end of the
    // list is expected right after it.
    if (count > 0)
        children().reserve(children().size() + size_t(reader.plausibleCount(count, kSmallestChild)));
    std::unique_ptr<ReadIndex> index;
    try {
        char16_t shortName[kInlineName];
        QString longName;
        for (qint32 i = 0; i < count; ++i) {
            // A negative result means the name was put into longName; otherwise it is the number
            // of characters in shortName.
            const qsizetype nameSize = reader.readText(shortName, kInlineName, longName);
            // The mask leaves 0 to 127, so only the upper bound needs a check. A code of 0x83, for
            // example, is taken as 3, etFloat.
            const int code = reader.readInteger() & 0x7F;
            if (code > etBinaryObject)
                notExpectedElement();
            Ptr child = CreateEmpty(TGElementType(code), cutter);
            if (nameSize >= 0)
                child->setName(QStringView(shortName, nameSize));
            else
                child->setName(longName);
            // The pointer is kept because ownership moves to the container on the next line. The
            // child is added before its value is read, so a failure deeper down still leaves the
            // part already read hanging in the tree.
            TGConfigurationContainer *added = child.get();
            addReadChild(std::move(child), index);
            added->readElement(reader, depth + 1, cutter);
        }
    } catch (...) {
        // What was read so far stays in the container.
        settleReadChildren(index);
        throw;
    }
    // Children that were moved to the index are owned by it until this call, so both the normal
    // and the failing way out must settle it.
    settleReadChildren(index);
    reader.readListEnd();
}

void TGConfigurationContainer::readElement(TGCcfReader &reader, int depth)
{
    // One cutter serves the whole reading: the recursion passes it on by reference instead of
    // coming back through this overload.
    ElementBlocks::Cutter cutter(sizeof(TGConfigurationContainer));
    readElement(reader, depth, cutter);
}

void TGConfigurationContainer::readElement(TGCcfReader &reader, int depth, ElementBlocks::Cutter &cutter)
{
    switch (m_type) {
    case etContainer:
        if (depth > kMaxNesting)
            notExpectedElement();
        readChildren(reader, depth, cutter);
        break;
    case etBoolean: m_value.boolean = reader.readBoolean(); break;
    case etInteger: m_value.integer = reader.readInteger(); break;
    case etFloat:
    case etDateTime: m_value.number = reader.readNumber(); break;
    case etString: m_value.text = reader.readText(); break;
    case etBinaryObject: m_value.bytes = reader.readRaw(reader.readInteger()); break;
    }
}

namespace {

void readTop(TGConfigurationContainer &element, TGCcfReader &reader)
{
    // The element already exists and cannot change its type, so the stream must hold the same one;
    // only the low eight bits of the code are compared.
    if ((reader.readInteger() & 0xFF) != element.type())
        notExpectedElement();
    element.readElement(reader);
}

} // namespace

void TGConfigurationContainer::saveToStream(QIODevice &stream) const
{
    TGCcfWriter writer(&stream);
    writeElement(writer);
    writer.flush();
}

QByteArray TGConfigurationContainer::saveToByteArray() const
{
    TGCcfWriter writer;
    writeElement(writer);
    return writer.takeBytes();
}

void TGConfigurationContainer::loadFromStream(QIODevice &stream)
{
    // The old content goes before anything is read, so a failed load does not bring it back.
    currentClear();
    TGCcfReader reader(stream);
    readTop(*this, reader);
    reader.finish();
}

void TGConfigurationContainer::loadFromBytes(const char *data, qint64 size)
{
    currentClear();
    TGCcfReader reader(data, size);
    readTop(*this, reader);
}

void TGConfigurationContainer::saveToFile(const QString &fileName) const
{
    // The same exception object gets the file name added and is thrown on, so callers can still
    // catch it by its own type. Exceptions not derived from TGException pass through unchanged.
    try {
        // Written beside the old file and renamed over it, so that a failure
        // half-way leaves the old file as it was.
        OpenDatabaseFiles::refuse(fileName);
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw TGException(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
        saveToStream(file);
        // A non-empty result from commitWhole means the file was not put in place.
        if (!commitWhole(file).isEmpty())
            throw EWriteError(QStringLiteral("Stream write error"));
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při ukládání souboru: \"%1\" !\r%2")
                         .arg(fileName, e.message()));
        throw;
    }
}

void TGConfigurationContainer::loadFromFile(const QString &fileName)
{
    try {
        // The file is read completely before loadFromBytes clears the container, so an exception
        // from readUserFile leaves the old content untouched.
        loadFromBytes(readUserFile(fileName));
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při načítání souboru: \"%1\" !\r%2")
                         .arg(fileName, e.message()));
        throw;
    }
}
