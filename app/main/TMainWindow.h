#pragma once
// The attendance application's main window: the lists of persons, terminal
// operations and raw attendance as child windows, the terminal tasks, the
// terminal settings, the loading of persons, the report manager, the help and
// the about box, on the product family's database main window.
//
// Every menu item is an item object of its own (MI_..., B_...) that runs its
// action (A_...): menu rights are kept by the item names, the quick menu and
// the rules by the action names. The lists open by class name through the
// class registry; an action whose window is not there is disabled.

#include "TQORAbstractDBAppWindow.h"

#include <QImage>
#include <QList>

class QAction;
class QMenu;
class TUnattendedReadsDock;

class TMainWindow : public TQORAbstractDBAppWindow {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget *parent = nullptr);
    ~TMainWindow() override;

    // The five menus.
    QMenu *Seznamy, *Terminal, *Dochazka, *Vystupy, *Napoveda;

    QAction *A_Osoby, *A_NastaveniTerminalu, *A_OperaceTerminalu, *A_PuvodniDochazka;
    QAction *A_GenerovaniNastaveniTerminalu, *A_NecteniHistorieZTerminalu, *A_NastaveniDataACasuTerminalu;
    QAction *A_NacitaniOsobZTerminalu, *A_ReportManager, *A_OAplikaci, *A_ObsahNapovedy, *A_KontextovaNapoveda;

    // 32 x 32 icons of the quick menu.
    QList<QImage> ImageListQuickMenu;

    // The defaults of an empty quick menu: persons, attendance, report
    // manager and the exit, in this order.
    void CreateDefaultQuickMenuItems() override;
    // The inherited rules and rights, then the windows that are missing, and
    // the terminal operations and the terminals' date and time only while
    // maintenance is in force.
    void UpdateMenuItems() override;
    // The caption, and the panel of the reads without a clerk of the firm now chosen.
    void UpdateCaption() override;

    // The help context F1 shows: the active child window's, else the main
    // window's own.
    int contextHelpTarget() const;
    // The panel of the terminals' reads without a clerk (shown once any was read so).
    TUnattendedReadsDock *unattendedReadsDock() const { return m_unattendedReads; }

    // The action handlers.
    void A_OsobyExecute();
    void A_NastaveniTerminaluExecute();
    void A_OperaceTerminaluExecute();
    void A_PuvodniDochazkaExecute();
    void A_GenerovaniNastaveniTerminaluExecute();
    void A_NecteniHistorieZTerminaluExecute();
    void A_NastaveniDataACasuTerminaluExecute();
    void A_NacitaniOsobZTerminaluExecute();
    void A_ReportManagerExecute();
    void A_OAplikaciExecute();
    void A_ObsahNapovedyExecute();
    void A_KontextovaNapovedaExecute();

protected:
    // Runs a terminal task of the data module with the task actions disabled.
    virtual void runTerminalTask(int mode);
    // The first showing: the start logo goes, the quick menu is filled.
    void showEvent(QShowEvent *event) override;

private:
    QAction *makeAction(const char *name, const char *caption, const char *hint, int helpContext,
                        void (TMainWindow::*handler)());
    // An action and its menu items together.
    void setOffered(QAction *action, bool visible);
    void setAvailable(QAction *action, bool enabled);
    void showList(const QString &className);

    bool m_firstShow = true;
    TUnattendedReadsDock *m_unattendedReads = nullptr;
};
