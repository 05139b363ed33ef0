#pragma once
// The program's help: HTML pages in the folder "help" beside the program, one
// page per help context ("<context>.html") and the contents ("index.html"),
// opened in the desktop's browser. A window carries its help context as the
// property "helpContext"; F1 asks the active window for it. Where the page is
// missing (no help installed), the user is told so instead.

#include <QString>
#include <functional>

class QUrl;
class QWidget;

// The window's help context; 0 when it has none.
void setHelpContext(QWidget *window, int context);
int helpContext(const QWidget *window);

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
