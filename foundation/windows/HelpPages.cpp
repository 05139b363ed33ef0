#include "HelpPages.h"

#include "GMessags.h"
#include "GTranslate.h"
#include "ProgramFolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {

THelpPageOpener &opener()
{
    static THelpPageOpener current;
    return current;
}

bool openPage(const QString &file)
{
    if (!QFileInfo(file).isFile()) {
        InfoMsg(gtr("Nápověda není k dispozici: stránka nápovědy \"%1\" nebyla nalezena.")
                    .arg(QDir::toNativeSeparators(file)));
        return false;
    }
    const QUrl page = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    const bool opened = opener() ? opener()(page) : QDesktopServices::openUrl(page);
    if (!opened)
        ErrorMsg(gtr("Stránku nápovědy \"%1\" nelze otevřít v prohlížeči.").arg(QDir::toNativeSeparators(file)));
    return opened;
}

} // namespace

void setHelpContext(QWidget *window, int context)
{
    window->setProperty("helpContext", context);
}

int helpContext(const QWidget *window)
{
    return window ? window->property("helpContext").toInt() : 0;
}

QString helpFolder()
{
    return QDir(programFolder()).filePath(QStringLiteral("help"));
}

QString helpPageFile(int context)
{
    return QDir(helpFolder()).filePath(QString::number(context) + QStringLiteral(".html"));
}

QString helpContentsFile()
{
    return QDir(helpFolder()).filePath(QStringLiteral("index.html"));
}

bool showHelpContext(int context)
{
    return openPage(helpPageFile(context));
}

bool showHelpContents()
{
    return openPage(helpContentsFile());
}

THelpPageOpener setHelpPageOpener(THelpPageOpener newOpener)
{
    THelpPageOpener previous = std::move(opener());
    opener() = std::move(newOpener);
    return previous;
}
