/*
 * Turns a compression manager's events into two progress bars with labels, and a confirmed cancel
 * request into the manager's cancel(). The label texts come from functions the caller supplies.
 * attach() stores handlers that capture this object, so the object and its progress window must
 * live as long as the manager may call them.
 */
#include "ArchiveProgress.h"

#include "GMessags.h"

#include <QFileInfo>

TArchiveProgress::TArchiveProgress(TAbstractProgress &progress, QString cancelQuestion, TLabel volumeLabel,
                                   TLabel fileLabel)
    : m_progress(progress), m_cancelQuestion(std::move(cancelQuestion)), m_volumeLabel(std::move(volumeLabel)),
      m_fileLabel(std::move(fileLabel))
{
}

QString TArchiveProgress::volumeLabel(const QString &volume)
{
    return QStringLiteral("Svazek") + QStringLiteral(": ") + QFileInfo(volume).fileName();
}

QString TArchiveProgress::filePathLabel(const QString &path)
{
    return QStringLiteral("Soubor") + QStringLiteral(": ") + path;
}

QString TArchiveProgress::fileNameLabel(const QString &path)
{
    QString name = path;
    // QFileInfo splits a path at slashes, so a name stored as "data\firm.db" is turned into
    // "data/firm.db" first and gives "firm.db".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("Soubor") + QStringLiteral(": ") + QFileInfo(name).fileName();
}

void TArchiveProgress::setBar(TCompressionManager &manager, int bar, qint64 position)
{
    // The question is asked only when SetOneBarPosition() answers true; a No leaves the operation
    // running.
    if (m_progress.SetOneBarPosition(bar, long(position)) && QuestMsg(m_cancelQuestion, false))
        manager.cancel();
}

void TArchiveProgress::attach(TCompressionManager &manager)
{
    manager.OnVolumeOpened = [this](TCompressionManager &m, const QString &volume, qint64 size) {
        m_progress.SetOneDetailLabelCaption(0, m_volumeLabel(volume));
        m_progress.SetOneMaxValue(0, long(size));
        setBar(m, 0, 0);
    };
    manager.OnFileStart = [this](TCompressionManager &m, const QString &file, qint64 size) {
        m_progress.SetOneDetailLabelCaption(1, m_fileLabel(file));
        m_progress.SetOneMaxValue(1, long(size));
        setBar(m, 1, 0);
    };
    manager.OnProgress = [this](TCompressionManager &m, qint64 total, qint64 fileDone) {
        setBar(m, 0, total);
        setBar(m, 1, fileDone);
    };
}
