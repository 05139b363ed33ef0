#pragma once
// The resident memory a piece of work took at its peak, as the kernel counts
// it for the whole test process (header only):
//
//   PeakMemory peak;            // gives free heap back, resets the peak
//   work();
//   EXPECT_LT(peak.growth(), 80 << 20);
//
// The peak is reset through /proc/self/clear_refs; where the kernel refuses,
// growth() is negative and the test says so.

#include <QFile>
#include <QtGlobal>
#include <malloc.h>

class PeakMemory {
public:
    PeakMemory()
    {
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        m_reset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        m_base = field("VmRSS:");
    }
    // Bytes the peak rose above the resident memory at the start; -1 when the
    // peak could not be reset.
    qint64 growth() const { return m_reset ? field("VmHWM:") - m_base : -1; }
    // Resident bytes at the start, and now.
    qint64 base() const { return m_base; }
    static qint64 resident() { return field("VmRSS:"); }

private:
    static qint64 field(const char *name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }

    bool m_reset = false;
    qint64 m_base = 0;
};
