#pragma once
// System and window routines: folders, system error texts, the nestable wait
// cursor, window centring, text metrics, user and computer names, the colour
// combo box and the program's version information. The wait cursor and the
// names are the core's (WaitCursor.h, UserAndComputerName.h); this unit shows
// the cursor on the screen (installed as the program starts, CoreWindows.cpp).

#include "GConsts.h"
#include "SystemErrorText.h"
#include "UserAndComputerName.h"
#include "WaitCursor.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QAbstractItemDelegate>
#include <QStyle>

class QWidget;
class QMenu;
class QPainter;

// The temporary folder, with its trailing "/".
QString getTempDirectory();

// Folder codes of getSpecialFolderPath (the numbers the system's callers use).
enum TSpecialFolder : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_MYMUSIC = 0x000d,
    CSIDL_MYVIDEO = 0x000e,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_INTERNET_CACHE = 0x0020,
    CSIDL_COMMON_APPDATA = 0x0023,
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_PROFILE = 0x0028,
};
// The folder for the code, created when asked. Failures raise
// "Chyba při zjišťování umístění adresáře typu: %d!" and the reason.
QString getSpecialFolderPath(int folderCode, bool create);

// The wait cursor on the screen, in the application's window thread (the
// display of WaitCursor.h).
void showWaitCursorOnScreen(bool waiting);

// Positions, apart from the windows they move.
QPoint centeredOnScreen(const QSize &screen, const QSize &window);
QPoint centeredOverControl(const QRect &control, const QSize &form, const QSize &screen);

// Moves the window to the middle of the screen horizontally and a third down.
void centerWindow(QWidget *window);
// Moves the window to the very middle of its screen (forms placed there by design).
void moveToScreenCentre(QWidget *window);
// Centres the form over the control, kept on the screen.
void centerFormOverControl(QWidget *form, QWidget *control);

int getTextWidth(const QWidget *window, const QString &text);
int getCharsWidth(const QWidget *window, int count);
int getTextHeight(const QWidget *window, int lines);

void clearPopupMenu(QMenu *menu);

TColor colorToRGBValue(TColor colour);
int getStandardColorIndex(TColor colour);
QColor colorFromTColor(TColor colour);

// Draws the item of a combo box listing StandardColors: a swatch and the name.
// The painter's brush and pen are those of the item's state.
void drawColorsComboBoxItem(QWidget *control, QPainter &painter, int index, const QRect &rect,
                            QStyle::State state);

// Item delegate that draws a combo box's items as standard colours.
class TColorsComboBoxDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit TColorsComboBoxDelegate(QWidget *comboBox);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QWidget *m_comboBox;
};

// A value of the program's version information: "FileVersion",
// "ProductVersion", "ProductName", "InternalName", "FileDescription",
// "CompanyName", "OriginalFilename"; empty when the program has no version or
// the key is unknown.
QString getVersionInfoValue(const QString &key);

// The main form of the application, the last resort for placing windows.
void setApplicationMainForm(QWidget *form);
QWidget *applicationMainForm();
bool isMdiChild(const QWidget *widget);
bool isForm(const QWidget *widget);
// The owner when it is a form that is not an MDI child, else the active form
// when it is not an MDI child, else the main form; may be none.
QWidget *referenceFormFor(QWidget *owner);
// The active form when it is not an MDI child, else the modal dialog that
// holds the input (none is active just after a message box closed), else the
// main form.
QWidget *formToDisable();
