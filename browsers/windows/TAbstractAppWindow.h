#pragma once
// The base of the program's main window: a frame of child windows (the list
// windows) with the system and window menus, a status bar, and a control bar
// that shows the tool bar of the active child. It keeps its placement per user,
// reopens at show the child windows that were open when the program last
// ended (front-most in front again), and opens list windows by class name.
//
// Settings, in the logged-in user's settings container:
//   \MainAppWindow\WindowState: Maximized, Left, Top, Width, Height,
//       StatusBarVisible, ShowHint
//   \MainAppWindow\LastOpenedChildWindows\0000, 0001 ...: ClassName, IDParameter
//   \MDIChildWindows\<ClassName>: the settings of the windows of that class

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class TAbstractStatusSavingForm;
class TGConfigurationContainer;
struct TFormData;

class TAbstractAppWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TAbstractAppWindow(QWidget *parent = nullptr);
    ~TAbstractAppWindow() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    QMenu *systemMenu() const { return m_systemMenu; }
    QMenu *windowMenu() const { return m_windowMenu; }
    QLabel *statusPanel(int index) const;
    TGConfigurationContainer *settingsContainer() const { return m_settings; }

    // The first open window of the class with the parameter, or none.
    TAbstractStatusSavingForm *FindChildWindow(const QString &className, const QString &idParameter) const;
    // Brings an open window to the front, or creates it (through the class
    // registry) as a child window and shows it.
    TAbstractStatusSavingForm *ShowChildWindow(const QString &className, const QString &idParameter,
                                              const TFormData &data);
    // The child windows, front-most first.
    QList<TAbstractStatusSavingForm *> childForms() const;
    // Every open list shows what the database holds now (rows another task
    // or program stored meanwhile), but a list in the middle of an edit; a
    // list that cannot be read now stays as it was.
    void refreshOpenLists();
    // A window wrote rows of the table (a record form saved, a row deleted):
    // once the event loop is back, every other open list whose statement
    // reads the table shows what the database holds now, as after a read,
    // read again beside the window thread (TAbstractBrowser::RefreshBeside). The
    // list whose data set wrote them has them already; a list in the middle
    // of an edit keeps what is typed. Writes of one turn refresh a list once.
    void tableWritten(const QString &table, const class TDataSet *writer);
    // The main window a form belongs to, through its owners; none outside one.
    static TAbstractAppWindow *of(const QObject *form);

    // The tool bars of non-modal children live in the control bar.
    void adoptChildToolBar(QToolBar *toolBar);
    void releaseChildToolBar(QToolBar *toolBar);
    QWidget *controlBar() const { return m_controlBar; }

    // Whether list windows write their state and record count into this
    // window's status bar (the database main window does).
    virtual bool showsListStatus() const { return false; }
    virtual void setListStatus(const QString &state, const QString &count);

    // Tiles the children as horizontal strips or as vertical columns.
    void tileHorizontally();
    void tileVertically();

    // Whether the window closes without asking (the switch "NEQ").
    static bool closesWithoutQuestion(const QStringList &arguments);

    // Shows an exception that reached the event loop (a silent abort is dropped).
    virtual void ApplicationException(const std::exception &error);

    virtual void LoadWindowState();
    virtual void SaveWindowState();
    // Sets the visibility and enabling of menu items; nothing in the base.
    virtual void UpdateMenuItems() {}
    virtual void FreeNonModalForms();
    virtual void SaveOpenedChildWindows();
    virtual void ReopenChildWindows();

signals:
    void childActivated();

protected:
    // Whether the window may close: the question "Ukončit aplikaci?" unless
    // the switch "NEQ" was given.
    virtual bool CloseQuery();
    // Adds a panel to the status bar (after those there); stretch as for
    // QStatusBar::addWidget.
    void addStatusPanel(QLabel *panel, int stretch = 0);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // The child activation: only the active child's tool bar shows.
    void WMChildActivation();
    // The window-menu items are enabled while there are children.
    void ActiveFormChange();

private:
    // The windows not minimised share the area in rows (one below another)
    // or in columns (side by side).
    void tile(bool inRows);
    void createMenus();
    void fillWindowList();
    TGConfigurationContainer *context(const QString &path, bool create) const;
    void refreshListsReadingWrittenTables();

    TGConfigurationContainer *m_settings = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    QPointer<QMdiSubWindow> m_currentChild; // whose list status the status bar shows
    QToolBar *m_controlBarHolder = nullptr;
    QWidget *m_controlBar = nullptr;
    QMenu *m_systemMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QList<QAction *> m_windowActions;
    QAction *m_statusBarAction = nullptr;
    QAction *m_hintAction = nullptr;
    QList<QLabel *> m_panels;
    bool m_shownOnce = false;
    bool m_closing = false;
    // Tables written since the lists were last refreshed, with the data sets that wrote them.
    QStringList m_writtenTables;
    QList<const TDataSet *> m_writers;
};

// Runs the work of an action or a handler: an exception is shown by the main
// window (or as an error message) instead of reaching the event loop; a silent
// abort is dropped. Answers whether the work ran through.
bool runGuarded(const std::function<void()> &work);
