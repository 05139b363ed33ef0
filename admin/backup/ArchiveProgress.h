#pragma once
// The progress handlers of the backup, restore and replica dialogs: bar 0
// follows the volume, bar 1 the file, each against the size last announced
// for it. A press of "Storno" seen when a bar is set brings the dialog's
// question, and Yes cancels the manager.

#include "Compress.h"
#include "TAbstractProgress.h"

#include <functional>

class TArchiveProgress {
public:
    using TLabel = std::function<QString(const QString &name)>;
    TArchiveProgress(TAbstractProgress &progress, QString cancelQuestion, TLabel volumeLabel, TLabel fileLabel);

    // Sets the manager's volume-opened, file-start and progress handlers.
    void attach(TCompressionManager &manager);

    // Labels the dialogs use.
    static QString volumeLabel(const QString &volume);       // "Svazek: <file name>"
    static QString filePathLabel(const QString &path);       // "Soubor: <path>"
    static QString fileNameLabel(const QString &path);       // "Soubor: <file name>"

private:
    void setBar(TCompressionManager &manager, int bar, qint64 position);

    TAbstractProgress &m_progress;
    QString m_cancelQuestion;
    TLabel m_volumeLabel;
    TLabel m_fileLabel;
};
