/*
 * Finds standard folders, positions windows, resolves colour numbers and paints them as combo box
 * items, and picks the form that a new window should relate to. The position arithmetic works on
 * plain sizes and rectangles; the functions that move windows measure the geometry and pass it in.
 * Colour lookups go through colorToRGBValue, which turns system colour numbers into palette
 * colours. The remembered main form is shared state: applicationMainForm returns it while it
 * exists, and the form-picking functions fall back on that.
 */
#include "GSysUtil.h"
#include "GFileUti.h"
#include "GTranslate.h"
#include "TGException.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QStyleOptionViewItem>

#include <QThread>

#include <cerrno>
#include <climits>
#include <cstring>

QString getTempDirectory()
{
    return AddBackslash(QDir::tempPath());
}

namespace {
// Several codes may share one location, as the three application data codes do. For an unknown
// code the location stays unset, so the result must be tested before it is used.
bool standardLocationOf(int folderCode, QStandardPaths::StandardLocation &location)
{
    switch (folderCode) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: location = QStandardPaths::DesktopLocation; return true;
    case CSIDL_PERSONAL: location = QStandardPaths::DocumentsLocation; return true;
    case CSIDL_MYMUSIC: location = QStandardPaths::MusicLocation; return true;
    case CSIDL_MYVIDEO: location = QStandardPaths::MoviesLocation; return true;
    case CSIDL_MYPICTURES: location = QStandardPaths::PicturesLocation; return true;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: location = QStandardPaths::GenericDataLocation; return true;
    case CSIDL_INTERNET_CACHE: location = QStandardPaths::GenericCacheLocation; return true;
    case CSIDL_PROFILE: location = QStandardPaths::HomeLocation; return true;
    default: return false;
    }
}
} // namespace

// Each failure is thrown inside the try block, so that the handler can put the same introduction
// with the folder code before the reason. An unknown code 99 is thus reported as type 99 followed
// by the system's text for EINVAL.
QString getSpecialFolderPath(int folderCode, bool create)
{
    try {
        QStandardPaths::StandardLocation location;
        if (!standardLocationOf(folderCode, location))
            throw TGException(getSystemErrorMessage(EINVAL));
        const QString path = QStandardPaths::writableLocation(location);
        if (path.isEmpty())
            throw TGException(getSystemErrorMessage(ENOENT));
        if (create && !QFileInfo(path).isDir()) {
            // mkpath() tells only success or failure. Clearing errno first keeps an older error
            // from being reported as the reason, and EACCES stands in when the call sets none.
            errno = 0;
            if (!QDir().mkpath(path))
                throw TGException(getSystemErrorMessage(errno ? errno : EACCES));
        }
        return path;
    } catch (TGException &e) {
        // The message is changed in the caught object itself, and the bare throw passes that same
        // object on.
        e.setMessage(QStringLiteral("Chyba při zjišťování umístění adresáře typu: %1!\r").arg(folderCode) + e.message());
        throw;
    }
}

void showWaitCursorOnScreen(bool waiting)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // The cursor may be changed only in the application's thread; calls from other threads, or
    // without a graphical application, do nothing.
    if (!app || app->thread() != QThread::currentThread())
        return;
    // Qt keeps override cursors on a stack: each waiting call pushes one and each other call pops
    // one, so calls have to be paired. The test covers a pop with nothing on the stack.
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// The free height is divided by three, which puts the window above the middle. A 400 x 300 window
// on a 1920 x 1080 screen goes to (760, 260).
QPoint centeredOnScreen(const QSize &screen, const QSize &window)
{
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 3);
}

// Centres first, then pushes the form back inside the limits. With a control at left 1800 and 100
// wide, a form 400 wide and a screen of 1920, left is first 1650; the form would end at 2050, so
// left becomes 1520.
QPoint centeredOverControl(const QRect &control, const QSize &form, const QSize &screen)
{
    int left = control.left() + control.width() / 2 - form.width() / 2;
    int top = control.top() + control.height() / 2 - form.height() / 2;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (left + form.width() > screen.width())
        left = screen.width() - form.width();
    if (top + form.height() > screen.height())
        top = screen.height() - form.height();
    return QPoint(left, top);
}

namespace {
// Without a widget, or when it has no screen, the primary screen serves. That can be null too, so
// the callers test the result.
QScreen *screenOf(const QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The frame around a window is known only once it is shown; before that its size without the title
// bar has to do.
QSize outerSize(const QWidget *window)
{
    return window->isVisible() ? window->frameGeometry().size() : window->size();
}

// A window's geometry is already in screen coordinates, while that of a child is relative to its
// parent and must be mapped.
QRect globalRect(const QWidget *widget)
{
    if (widget->isWindow())
        return widget->isVisible() ? widget->frameGeometry() : widget->geometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}
} // namespace

void centerWindow(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The computed position is relative to the screen, so the screen's own origin is added. On a
    // second screen starting at x = 1920, a relative x of 760 becomes 2680.
    window->move(area.topLeft() + centeredOnScreen(area.size(), outerSize(window)));
}

// Differs from centerWindow in height only: here the free space is halved, so a window 300 high on
// a screen of 1080 goes to 390 instead of 260.
void moveToScreenCentre(QWidget *window)
{
    QScreen *screen = window ? screenOf(window) : nullptr;
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = outerSize(window);
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void centerFormOverControl(QWidget *form, QWidget *control)
{
    if (!form || !control)
        return;
    QScreen *screen = screenOf(control);
    // With no screen known, a huge size stands in, so that the right and bottom limits do not move
    // the form.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(INT_MAX / 2, INT_MAX / 2);
    form->move(centeredOverControl(globalRect(control), outerSize(form), screenSize));
}

int getTextWidth(const QWidget *window, const QString &text)
{
    return QFontMetrics(window->font()).horizontalAdvance(text);
}

// Measures a string of that many capital letters O, for sizing fields by a number of characters. A
// negative count is taken as zero.
int getCharsWidth(const QWidget *window, int count)
{
    return getTextWidth(window, QString(qMax(count, 0), QLatin1Char('O')));
}

int getTextHeight(const QWidget *window, int lines)
{
    return lines * QFontMetrics(window->font()).height();
}

void clearPopupMenu(QMenu *menu)
{
    // The list is read anew in each pass, because removing an action changes it.
    while (!menu->actions().isEmpty()) {
        QAction *first = menu->actions().constFirst();
        menu->removeAction(first);
        // removeAction() only detaches the action. One that the menu owns is deleted here; one
        // with another parent may still be in use elsewhere and is left alone.
        if (first->parent() == menu)
            delete first;
    }
}

namespace {
// Red goes into the lowest byte and blue into the third, the reverse of the usual RGB order: red
// 255, green 128, blue 0 gives 0x0080FF.
TColor toTColor(const QColor &c)
{
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// The palette entries standing for the system colour numbers.
bool systemColorRole(TColor number, QPalette::ColorGroup &group, QPalette::ColorRole &role)
{
    // The active group applies unless a case replaces it, as the two greyed entries do. When the
    // result is false, the role has not been set.
    group = QPalette::Active;
    switch (number) {
    case 0: role = QPalette::Button; return true;          // scroll bar
    case 1: role = QPalette::Window; return true;          // desktop
    case 2: role = QPalette::Highlight; return true;       // active caption
    case 3: role = QPalette::Mid; return true;             // inactive caption
    case 4: role = QPalette::Window; return true;          // menu
    case 5: role = QPalette::Base; return true;            // window
    case 6: role = QPalette::Shadow; return true;          // window frame
    case 7: role = QPalette::WindowText; return true;      // menu text
    case 8: role = QPalette::Text; return true;            // window text
    case 9: role = QPalette::HighlightedText; return true; // caption text
    case 10:
    case 11: role = QPalette::Button; return true;         // borders
    case 12: role = QPalette::Dark; return true;           // application workspace
    case 13: role = QPalette::Highlight; return true;
    case 14: role = QPalette::HighlightedText; return true;
    case 15: role = QPalette::Button; return true;         // button face
    case 16: role = QPalette::Dark; return true;           // button shadow
    case 17: group = QPalette::Disabled; role = QPalette::Text; return true; // grey text
    case 18: role = QPalette::ButtonText; return true;
    case 19: group = QPalette::Disabled; role = QPalette::WindowText; return true;
    case 20: role = QPalette::Light; return true;          // button highlight
    case 21: role = QPalette::Shadow; return true;         // 3D dark shadow
    case 22: role = QPalette::Midlight; return true;       // 3D light
    case 23: role = QPalette::ToolTipText; return true;
    case 24: role = QPalette::ToolTipBase; return true;
    case 26: role = QPalette::Link; return true;           // hot light
    case 27: role = QPalette::Highlight; return true;
    case 28: role = QPalette::Mid; return true;
    case 29: role = QPalette::Highlight; return true;      // menu highlight
    case 30: role = QPalette::Window; return true;         // menu bar
    default: return false;
    }
}
} // namespace

// Values below 0x1000000 are colours already and come back unchanged. From there up, the low 24
// bits are a system colour number: 15 gives the palette's Button colour. An unknown number, or no
// graphical application to supply a palette, gives 0, which is black.
TColor colorToRGBValue(TColor colour)
{
    if (colour < 0x1000000)
        return colour;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    if (!systemColorRole(colour & 0xFFFFFF, group, role) || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    return toTColor(QGuiApplication::palette().color(group, role));
}

// The colour is resolved first, so a system colour can match a standard one. The first equal entry
// wins, and -1 means there is none.
int getStandardColorIndex(TColor colour)
{
    const TColor value = colorToRGBValue(colour);
    for (int i = 0; i < StandardColorCount; ++i)
        if (StandardColors[size_t(i)] == value)
            return i;
    return -1;
}

QColor colorFromTColor(TColor colour)
{
    const TColor v = colorToRGBValue(colour);
    // Unpacks the bytes in the order toTColor packs them: 0x0080FF becomes red 255, green 128,
    // blue 0.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void drawColorsComboBoxItem(QWidget *control, QPainter &painter, int index, const QRect &rect,
                            QStyle::State state)
{
    const auto names = LoadColorNames();
    // The check comes before painter.save(), so that the exception leaves no unmatched save
    // behind.
    if (!qobject_cast<QComboBox *>(control))
        throw TGException(QStringLiteral(
            "Parametr: \"control\" u procedury: \"drawColorsComboBoxItem\" v jednotce \"GSysUtil\" musí být TComboBox!"));
    painter.save();
    // The background takes the brush the caller has set. An index outside the standard colours
    // paints nothing more than this.
    painter.fillRect(rect, painter.brush());
    const QBrush remembered = painter.brush();
    if (index >= 0 && index < StandardColorCount) {
        // The swatch from (left + 2, top + 2) to (left + 30, bottom - 2), ends exclusive.
        const int bottomEdge = rect.top() + rect.height();
        // QRect::bottom() is one less than top plus height, hence the separate edge. For an item
        // at (0, 0) and 18 high, the swatch covers x 2 to 29 and y 2 to 15.
        const QRect swatch(rect.left() + 2, rect.top() + 2, 28, bottomEdge - 2 - (rect.top() + 2));
        painter.setBrush(colorFromTColor(StandardColors[size_t(index)]));
        // An outline one pixel wide reaches one pixel beyond the rectangle's size to the right and
        // below, so the rectangle is reduced by one each way.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setBrush(remembered);
        const QRect textArea(QPoint(rect.left() + 30, rect.top()), rect.bottomRight());
        // Keeps a long name inside its item. The clipping ends with the restore() below.
        painter.setClipRect(textArea);
        painter.drawText(QRect(rect.left() + 33, rect.top() + 1, textArea.right() - (rect.left() + 33) + 1,
                               rect.height() - 1),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, names[size_t(index)]);
    }
    painter.restore();
}

// The combo box is the delegate's parent and also the control passed on for drawing, so it must
// really be a QComboBox, or painting throws.
TColorsComboBoxDelegate::TColorsComboBoxDelegate(QWidget *comboBox)
    : QAbstractItemDelegate(comboBox), m_comboBox(comboBox)
{
}

void TColorsComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    // The drawing routine uses the brush for the background and the pen for the text, so both must
    // be chosen by selection before the call.
    painter->setBrush(option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The row number serves as the colour's index, so the items must stand in the order of
    // StandardColors.
    drawColorsComboBoxItem(m_comboBox, *painter, index.row(), option.rect, option.state);
    painter->restore();
}

QSize TColorsComboBoxDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(option.font);
    // The text starts at 33 and gets 4 pixels to spare, so a name 60 wide needs 97. The row is
    // bounded to 0 to 15, because an invalid index has row -1.
    return QSize(33 + metrics.horizontalAdvance(LoadColorNames()[size_t(qBound(0, index.row(), 15))]) + 4,
                 qMax(metrics.height() + 2, 18));
}

QString getVersionInfoValue(const QString &key)
{
    const QString version = QCoreApplication::applicationVersion();
    // Without a version every key gives an empty text, the names included.
    if (version.isEmpty())
        return QString();
    const auto is = [&key](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("FileVersion") || is("ProductVersion"))
        return version;
    if (is("ProductName") || is("InternalName") || is("FileDescription"))
        return QCoreApplication::applicationName();
    if (is("CompanyName"))
        return QCoreApplication::organizationName();
    if (is("OriginalFilename"))
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QString();
}

namespace {
// The pointer becomes null by itself when the form is destroyed, so applicationMainForm never
// returns a deleted form from here.
QPointer<QWidget> mainForm;
} // namespace

void setApplicationMainForm(QWidget *form)
{
    mainForm = form;
}

QWidget *applicationMainForm()
{
    if (mainForm)
        return mainForm;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    // With no form remembered, the first visible QMainWindow is taken.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

bool isMdiChild(const QWidget *widget)
{
    if (!widget)
        return false;
    // Both the MDI frame and the widget directly inside it count; widgets deeper in the form do
    // not.
    return qobject_cast<const QMdiSubWindow *>(widget) || qobject_cast<QMdiSubWindow *>(widget->parentWidget());
}

bool isForm(const QWidget *widget)
{
    return widget && (widget->isWindow() || isMdiChild(widget));
}

QWidget *referenceFormFor(QWidget *owner)
{
    // An owner that is only a control, such as a button, is passed over; its window is not looked
    // up.
    if (isForm(owner) && !isMdiChild(owner))
        return owner;
    QWidget *active = QApplication::activeWindow();
    if (active && !isMdiChild(active))
        return active;
    return applicationMainForm();
}

QWidget *formToDisable()
{
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible() && !isMdiChild(active))
        return active;
    // Just after a message box closed no window is active for a moment; the
    // dialog that asked it still holds the input, and the work's window must
    // come over that dialog, not over the main form behind it.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return applicationMainForm();
}
