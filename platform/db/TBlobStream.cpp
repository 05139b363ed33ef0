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
        m_field.setValue(data()); // a memo field decodes what is text and keeps other bytes
    }
    QBuffer::close();
}
