#pragma once
// A stream that writes a blob field: what is written lands in the field's edit
// buffer when the stream is closed (or destroyed).

#include <QBuffer>

class TField;

class TBlobStream : public QBuffer {
public:
    explicit TBlobStream(TField &field);
    ~TBlobStream() override;
    void close() override;

private:
    TField &m_field;
    bool m_stored = false;
};
