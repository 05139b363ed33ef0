#pragma once
// The program's help: HTML pages in the help folder (ProgramLayout.h: beside
// the program, or /usr/share/kvorix/help installed), one page per help context
// ("<context>.html") and the contents ("index.html"), opened in the desktop's
// browser. A window carries its help context as the property "helpContext";
// F1 shows the page of the nearest one around the focus. Where the page is
// missing (no help installed), the user is told so instead.

#include <QString>
#include <functional>

class QApplication;
class QUrl;
class QWidget;

// The window's help context; 0 when it has none.
void setHelpContext(QWidget *window, int context);
int helpContext(const QWidget *window);
// The help context of the widget or of the nearest widget around it that has
// one: its parents, up through the window that owns a dialog; 0 for none.
int helpContextAround(const QWidget *widget);

// F1 pressed in any window the application shows, and not taken by a command
// of that window (the main window's own), opens the page of helpContextAround
// the focused widget.
void installHelpKey(QApplication &application);

QString helpFolder();
// The page of a help context, and the contents page.
QString helpPageFile(int context);
QString helpContentsFile();

// Open the page in the browser; false (after telling the user) when the page is
// missing or could not be opened.
bool showHelpContext(int context);
bool showHelpContents();

// Replaces the opening of a page (tests); an empty one restores the desktop's.
using THelpPageOpener = std::function<bool(const QUrl &page)>;
THelpPageOpener setHelpPageOpener(THelpPageOpener opener);
