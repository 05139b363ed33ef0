// The saved form of a configuration container: its element encoding over the
// value layer, and saving and loading through devices, memory and files.

#include "TGCcfStream.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace {

// Settings nest a few levels deep; a stream nested beyond this is damaged or
// hostile, and reading it must not exhaust the stack.
constexpr int kMaxNesting = 1000;

[[noreturn]] void notExpectedElement()
{
    throw TGContainerException(QStringLiteral("Chyba čtení - Na akt. pozici není požadovaný prvek. Data nejsou "
                                              "platného formátu, nebo jsou poškozena!"));
}

} // namespace

void TGConfigurationContainer::writeElement(TGCcfWriter &writer) const
{
    writer.writeInteger(m_type);
    switch (m_type) {
    case etContainer:
        writer.writeTag(CcfTag::List);
        writer.writeBoolean(!m_sorted);
        writer.writeInteger(qint32(m_children.size()));
        for (const Entry &entry : m_children) {
            writer.writeText(entry.name);
            entry.element->writeElement(writer);
            writer.flushIfFull();
        }
        writer.writeTag(CcfTag::EndOfList);
        break;
    case etBoolean: writer.writeBoolean(m_bool); break;
    case etInteger: writer.writeInteger(m_int); break;
    case etFloat:
    case etDateTime: writer.writeExtended(m_double); break;
    case etString: writer.writeText(m_string); break;
    case etBinaryObject:
        writer.writeInteger(qint32(m_bytes.size()));
        writer.writeRaw(m_bytes.constData(), m_bytes.size());
        break;
    }
}

void TGConfigurationContainer::readElement(TGCcfReader &reader, int depth)
{
    switch (m_type) {
    case etContainer: {
        if (depth > kMaxNesting)
            notExpectedElement();
        reader.readListBegin();
        setIsUnSortedContainer(reader.readBoolean());
        const qint32 count = reader.readInteger();
        // The count is not trusted for any allocation: each child is read as it comes.
        std::unique_ptr<ReadIndex> index;
        try {
            for (qint32 i = 0; i < count; ++i) {
                const QString name = reader.readText();
                const int code = reader.readInteger() & 0x7F;
                if (code > etBinaryObject)
                    notExpectedElement();
                TGConfigurationContainer *child = addReadChild(name, CreateEmpty(TGElementType(code)), index);
                child->readElement(reader, depth + 1);
            }
        } catch (...) {
            // What was read so far stays in the container.
            settleReadChildren(index);
            throw;
        }
        settleReadChildren(index);
        reader.readListEnd();
        break;
    }
    case etBoolean: m_bool = reader.readBoolean(); break;
    case etInteger: m_int = reader.readInteger(); break;
    case etFloat:
    case etDateTime: m_double = reader.readNumber(); break;
    case etString: m_string = reader.readText(); break;
    case etBinaryObject: m_bytes = reader.readRaw(reader.readInteger()); break;
    }
}

namespace {

void readTop(TGConfigurationContainer &element, TGCcfReader &reader)
{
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
    try {
        // Written beside the old file and renamed over it, so that a failure
        // half-way leaves the old file as it was.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw TGException(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
        saveToStream(file);
        if (!file.commit())
            throw EWriteError(QStringLiteral("Stream write error"));
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při ukládání konfiguračního kontejneru do souboru: \"%1\" !\r%2")
                         .arg(fileName, e.message()));
        throw;
    }
}

void TGConfigurationContainer::loadFromFile(const QString &fileName)
{
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw TGException(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
        const QByteArray bytes = file.readAll();
        loadFromBytes(bytes);
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při načítání konfiguračního kontejneru ze souboru: \"%1\" !\r%2")
                         .arg(fileName, e.message()));
        throw;
    }
}
