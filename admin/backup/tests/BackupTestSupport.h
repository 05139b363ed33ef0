#pragma once
// What the backup tests share: message boxes answered and recorded, a host
// whose roster and upgrade the test controls, and small file helpers.

#include "Compress.h"
#include "GMessags.h"
#include "TBackupHost.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <deque>
#include <functional>

// Records every message box; answers a question by the rule given (the
// default button when there is none).
class MessageRecorder {
public:
    using TRule = std::function<std::optional<bool>(const QString &text)>;
    explicit MessageRecorder(TRule rule = {}) : m_rule(std::move(rule))
    {
        m_previous = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
            texts << r.text;
            if (r.buttons.size() < 2)
                return r.defaultButton;
            std::optional<bool> answer = m_rule ? m_rule(r.text) : std::nullopt;
            if (!answer)
                return r.defaultButton;
            return *answer ? r.buttons.first() : r.buttons.last();
        });
    }
    ~MessageRecorder() { setMessageHandler(m_previous); }
    bool saw(const QString &start) const
    {
        for (const QString &t : texts)
            if (t.startsWith(PrepareMsgText(start)))
                return true;
        return false;
    }
    QStringList texts;

private:
    TRule m_rule;
    TMessageHandler m_previous;
};

class TestBackupHost : public TConnectionBackupHost {
public:
    using TConnectionBackupHost::TConnectionBackupHost;
    QStringList otherConnectedComputers(const QString &) override { return roster; }
    void upgradeRestoredDatabase(TConnection &) override { ++upgrades; }
    QStringList roster;
    int upgrades = 0;
};

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The file an archive holds (the one its comment names), unpacked into the folder.
inline QString unpackedBackup(const QString &archive, const QString &folder)
{
    TCompressionManager unpack;
    unpack.ArchiveFileName = archive;
    unpack.Directory = folder;
    unpack.RestorePaths = false;
    unpack.OverwriteWithoutAsking = true;
    unpack.decompress();
    return QDir(folder).filePath(unpack.Comment);
}
