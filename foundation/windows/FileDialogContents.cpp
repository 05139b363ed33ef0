#include "FileDialogContents.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

namespace {

// Icons and types from the names: the mime database asked by extension only.
class TNameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return icon(Folder);
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QAbstractFileIconProvider::type(info);
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }
};

// Gives every file dialog the provider before it is shown: its list is
// filled by queued events, which run only after the showing.
class TFileDialogWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched); dialog && dialog->iconProvider() != &m_provider)
                dialog->setIconProvider(&m_provider);
        return false;
    }

private:
    TNameOnlyIconProvider m_provider;
};

} // namespace

void keepFileDialogsOffFileContents(QApplication &application)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    static QPointer<TFileDialogWatcher> watcher;
    if (watcher && watcher->parent() == &application)
        return;
    watcher = new TFileDialogWatcher(&application);
    application.installEventFilter(watcher);
}
