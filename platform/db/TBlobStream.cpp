#include "TBlobStream.h"

#include "TField.h"

TBlobStream::TBlobStream(TField &field) : m_field(field)
{
    open(QIODevice::WriteOnly);
}

TBlobStream::~TBlobStream()
{
    try {
        close();
    } catch (...) {
        // A destructor must not throw; close() explicitly to see the error.
    }
}

void TBlobStream::close()
{
    if (!m_stored && isOpen()) {
        m_stored = true;
        if (m_field.dataType() == TFieldType::Memo || m_field.dataType() == TFieldType::WideMemo)
            m_field.setValue(QString::fromUtf8(data()));
        else
            m_field.setValue(data());
    }
    QBuffer::close();
}
