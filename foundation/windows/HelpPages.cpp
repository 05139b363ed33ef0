/*
 * Opens HTML help pages from the program's help folder, chosen by a context number that is kept as
 * a property of widgets. An event filter on the whole application catches F1, searches from the
 * widget upwards for a number and opens the page named after it. A replaceable opener shows the
 * page, or the desktop's browser when none is set. Failures are told to the user and returned as
 * false.
 */
#include "HelpPages.h"

#include "GMessags.h"
#include "GTranslate.h"
#include "ProgramLayout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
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
    // Checked first, so that a missing page gets its own message, apart from a browser that fails.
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

class THelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The key goes to the focused widget first; what it does not take
        // travels up its parents, each seen here again.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        // F1 with a modifier such as Shift is left to the widgets.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        const int context = helpContextAround(static_cast<QWidget *>(watched));
        if (!context)
            return false;
        showHelpContext(context);
        // Taking the key here stops it from reaching the parents, which would open the page again.
        return true;
    }
};

} // namespace

void setHelpContext(QWidget *window, int context)
{
    window->setProperty("helpContext", context);
}

int helpContext(const QWidget *window)
{
    return window ? window->property("helpContext").toInt() : 0;
}

int helpContextAround(const QWidget *widget)
{
    // Zero, also the value of an unset property, means no context and the search goes on upwards.
    // An edit without one in a dialog with 42 gives 42.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const int context = helpContext(w))
            return context;
    return 0;
}

void installHelpKey(QApplication &application)
{
    application.installEventFilter(new THelpKey(&application));
}

QString helpFolder()
{
    return programLayout().helpFolder();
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

// Returns the opener replaced, so that the caller can put it back; an empty one restores the
// browser.
THelpPageOpener setHelpPageOpener(THelpPageOpener newOpener)
{
    THelpPageOpener previous = std::move(opener());
    opener() = std::move(newOpener);
    return previous;
}
