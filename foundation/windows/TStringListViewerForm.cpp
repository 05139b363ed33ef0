/*
 * Shows a list of strings as read-only text in a window sized to its content, and can save that
 * text to a file. Saving is split in two: a free function that writes and raises errors, asking
 * about overwriting through a callback, and the form's action, which supplies the dialogs and the
 * wait cursor. The viewer deletes itself when closed. Shown modally, it keeps the caller in a
 * nested event loop until it is destroyed.
 */
#include "TStringListViewerForm.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TGException.h"
#include "WholeSaveFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSaveFile>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Returns false when nothing was written because the name is empty or overwriting was refused, and
// throws EWriteError when writing fails. The question is asked only if the file exists, and before
// anything is opened.
bool saveViewerText(const QString &fileName, const QString &text,
                    const std::function<bool(const QString &)> &confirmOverwrite)
{
    if (fileName.isEmpty())
        return false;
    if (QFileInfo::exists(fileName) && !confirmOverwrite(fileName))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an exception
    // thrown before that leaves the old content as it was.
    QSaveFile file(fileName);
    QByteArray bytes = text.toUtf8();
    // The last line gets its line end: "a" is saved as "a\n", "a\n" stays as it is, and an empty
    // text gives an empty file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        bytes.append('\n');
    // write() answers -1 on an error, so comparing with the full size catches both a failure and a
    // short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Soubor: \"%1\" nelze uložit.\r%2").arg(fileName, file.errorString()));
    if (const QString failure = commitWhole(file); !failure.isEmpty())
        throw EWriteError(QStringLiteral("Soubor: \"%1\" nelze uložit.\r%2").arg(fileName, failure));
    return true;
}

TStringListViewerForm::TStringListViewerForm(QWidget *owner, const QStringList &strings)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("StringListViewerForm"));
    setWindowTitle(gtr("Prohlížec obsahu komponenty TStringList"));
    setFont(QFont(QStringLiteral("MS Sans Serif")));
    resize(kDesignedSize);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setIconSize(QSize(24, 24));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    A_SaveToFile = new QAction(style()->standardIcon(QStyle::SP_DialogSaveButton), gtr("Uložit"), this);
    A_SaveToFile->setObjectName(QStringLiteral("A_SaveToFile"));
    A_SaveToFile->setToolTip(gtr("Uložit do souboru"));
    connect(A_SaveToFile, &QAction::triggered, this, &TStringListViewerForm::A_SaveToFileExecute);

    A_Close = new QAction(style()->standardIcon(QStyle::SP_DialogCloseButton), gtr("Zavřít"), this);
    A_Close->setObjectName(QStringLiteral("A_Close"));
    A_Close->setToolTip(gtr("Zavřít prohlížeč"));
    A_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Close->setShortcutContext(Qt::WindowShortcut);
    connect(A_Close, &QAction::triggered, this, &TStringListViewerForm::A_CloseExecute);

    toolBar->addAction(A_SaveToFile);
    toolBar->addAction(A_Close);
    for (QAction *action : {A_SaveToFile, A_Close})
        if (QWidget *button = toolBar->widgetForAction(action))
            button->setFixedSize(31, 30);
    // Added to the window as well as to the tool bar, so the Esc shortcut does not depend on the
    // tool bar being visible.
    addAction(A_Close);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setPlainText(strings.join(QLatin1Char('\n')));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(Memo);

    // The layout has not run yet, so the tool bar's height is taken from its size hint. Centring
    // follows because it needs the final size.
    fitToLines(strings, toolBar->sizeHint().height());
    moveToScreenCentre(this);
}

void TStringListViewerForm::fitToLines(const QStringList &strings, int toolBarHeight)
{
    // Lines such as a result's reasons are read whole without scrolling
    // where the screen allows it: the window grows from its designed size to
    // the longest line and the lines' count, up to most of the screen.
    const QFontMetrics metrics(Memo->font());
    int longest = 0;
    for (const QString &line : strings)
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Memo);
    // One sum serves both directions, since both scroll bars are permanently shown: frame and
    // document margin count twice, the bar once.
    const int around = 2 * Memo->frameWidth() + 2 * int(std::ceil(Memo->document()->documentMargin())) + bar;
    // A character's room more: the editor keeps the cursor's place after the text.
    const int width = longest + around + metrics.averageCharWidth();
    // An empty list still gets the height of one line.
    const int height = toolBarHeight + int(std::max<qsizetype>(strings.size(), 1)) * metrics.lineSpacing() + around;
    QRect available(0, 0, 1200, 900);
    if (const QScreen *screen = this->screen())
        available = screen->availableGeometry();
    // std::clamp requires that the lower bound not exceed the upper one. On a screen so small that
    // its share is below the designed size, the inner max raises the upper bound to that size, and
    // the window keeps it. With 1920 x 1000 available, the shares are 1728 and 800.
    resize(std::clamp(width, kDesignedSize.width(), std::max(kDesignedSize.width(), available.width() * 9 / 10)),
           std::clamp(height, kDesignedSize.height(), std::max(kDesignedSize.height(), available.height() * 8 / 10)));
}

void TStringListViewerForm::A_SaveToFileExecute()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The overwrite question is ours.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    const auto confirm = [](const QString &name) {
        return QuestMsg(gtr("Soubor: \"%s\" již existuje.\r\nMá být tento soubor přepsán?").replace(QLatin1String("%s"), name),
                        true);
    };
    beginWaitCursor();
    try {
        // The wait cursor is taken away while the question is open and put back after either
        // answer, so the calls stay paired and the endWaitCursor that follows fits both outcomes.
        // A refusal ends without a message.
        saveViewerText(fileName, Memo->toPlainText(), [&](const QString &name) {
            endWaitCursor();
            const bool yes = confirm(name);
            beginWaitCursor();
            return yes;
        });
    } catch (const TGException &e) {
        // The cursor is restored before the message, which waits for the user.
        endWaitCursor();
        ErrorMsg(e.message());
        return;
    }
    endWaitCursor();
}

void TStringListViewerForm::A_CloseExecute()
{
    close();
}

void TStringListViewerForm::closeEvent(QCloseEvent *event)
{
    // Qt looks at this attribute after the close event has been handled, so setting it here is
    // early enough. The modal case sets it in ShowStringListViewer instead.
    if (!m_modal)
        setAttribute(Qt::WA_DeleteOnClose, true);
    QWidget::closeEvent(event);
}

TStringListViewerForm *ShowStringListViewer(const QString &caption, const QStringList &strings, bool showModal,
                                            bool stayOnTop)
{
    // Created without an owner, so its own closing is what deletes it. A modeless caller may use
    // the returned pointer only until the user closes the window.
    auto *viewer = new TStringListViewerForm(nullptr, strings);
    viewer->setWindowTitle(caption);
    // Set before showing, because changing window flags hides a window that is already visible.
    if (stayOnTop)
        viewer->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    viewer->setShownModally(showModal);
    if (!showModal) {
        viewer->show();
        return viewer;
    }
    viewer->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Waiting for destroyed rather than for the close means the viewer is already gone when the
    // loop ends, which is why there is no pointer to return. It is connected before show() so that
    // the signal cannot be missed.
    QObject::connect(viewer, &QObject::destroyed, &loop, &QEventLoop::quit);
    viewer->setAttribute(Qt::WA_DeleteOnClose, true);
    viewer->show();
    loop.exec();
    return nullptr;
}
