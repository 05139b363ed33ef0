#pragma once
// The terminal settings form: one terminal row of the main window's query
// edited on pages chosen in a tree on the left — basic data, driver and
// communication with the driver's parameters, permanent relay closures,
// e-mail, permitted operations and their default times, permitted groups and
// persons, the operations groups record as passages, and the status. Above
// the pages a bar shows the terminal's description and runs the connection
// test.
//
// Outside maintenance (terminalMaintenanceInForce) the form offers only what
// an ordinary user sets: no new, copy or delete, no broker, masks, e-mail or
// access pages, and no changes to the permitted operations.

#include "TAbstractBrowserMultiPageForm.h"
#include "TerminalConnectionTest.h"
#include "TerminalRowsSnapshot.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TLoggedSQL;
class TTerminalFormLists;
struct TGroupRow;

class TForm_Terminal : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
public:
    TForm_Terminal(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);
    ~TForm_Terminal() override;
    void initializeForm() override;

    // Page numbers of the tree's nodes.
    enum TPage {
        pgTerminal = 10, pgParametry = 20, pgSpinaniRele = 50, pgEmail = 60, pgOperace = 70, pgCasyOperaci = 80,
        pgPristupy = 100, pgSkupiny = 110, pgOsoby = 120, pgOperaceSkupiny = 130, pgSeznamOsob = 140, pgStav = 150
    };
    // Shows the page of a node number (as a click on the node does).
    void showPage(int number);
    QWidget *page(int number) const { return m_pages.value(number); }
    QTreeWidget *tree() const { return TV; }
    bool maintenance() const { return m_maintenance; }

    // The driver of the connection test, the parameter editor and the type
    // lists (tests give their own).
    void setDriverFactory(TDriverFactory factory) { m_driverFactory = std::move(factory); }
    void setDriversFolderList(const QStringList &drivers);

    // --- hooks of the record form ---
    void DataSetAfterScroll() override;
    void DataSetBeforePost() override;
    void DataSetAfterPost() override;
    void NewRecord() override;
    void NewRecordFromCopy() override;
    void PostRecord() override;
    // Storno (and the window's close) leaves the terminal as the form found
    // it: a new one is removed with what its pages stored, an existing one
    // gets back its row and lists. A terminal the form left for another one
    // keeps what was stored.
    void reject() override;
    bool hasChangesToDrop() const override;

    // --- the form's own operations ---
    void UpdateControls();
    // The driver's editor, only for a user who may read the parameters.
    bool mayReadParameters() const;
    void EditParameters();
    void TestConnection();
    // An administrator frees the terminal from a copy that holds it.
    void ReleaseTerminal();
    // "Uvolnit terminál" shown to an administrator while a copy holds the terminal.
    void showRelease();
    void EditRelayMask();
    void EditReaderMask();

    // --- the two-list pages ---
    void AddOperations(bool all);
    void RemoveOperations(bool all);
    void MoveOperation(bool up);
    void EditOperationRelays();
    void AddDefaultTime();
    void RemoveDefaultTimes();
    void AddGroups(bool all);
    void RemoveGroups(bool all);
    void AddPersons(bool all);
    void RemovePersons(bool all);
    void AddPassageOperations(bool all);
    void RemovePassageOperations(bool all);

    QAction *A_EditovatParametry, *A_TestSpojeni, *A_UvolnitTerminal, *A_NastaveniMaskyRele, *A_NastaveniMaskyCtecek,
        *A_StiskF5;
    QAction *A_PridejOperaci, *A_PridejVsechnyOperace, *A_ZrusOperaci, *A_ZrusVsechnyOperace,
        *A_MoveUp_PovolenaOperaceTerminalu, *A_MoveDown_PovolenaOperaceTerminalu, *A_SpinatRele;
    QAction *A_PridejImplOperaci, *A_ZrusImplOperaci;
    QAction *A_PridejSkupinu, *A_PridejVsechnySkupiny, *A_ZrusSkupinu, *A_ZrusVsechnySkupiny;
    QAction *A_PridatOsoby, *A_PridatVsechnyOsoby, *A_ZrusitOsobu, *A_ZrusitVsechnyOsoby;
    QAction *A_PridejOperaciPruchodu, *A_PridejVsechnyOperacePruchodu, *A_ZrusOperaciPruchodu,
        *A_ZrusVsechnyOperacePruchodu;

    // Controls tests and the maintenance restriction reach by name.
    TDBComboBox *ComboBoxSeznamDll = nullptr;
    TDBComboBox *DBCB_C_TerminalType = nullptr;
    TDBLookupComboBox *DBLCB_C_CommType = nullptr;
    QStackedWidget *PC_Komunikace = nullptr;
    TDBEdit *DBE_Heslo = nullptr;
    QCheckBox *DBCB_useRemoteBroker = nullptr;
    QComboBox *DBCB_remoteBrokerLineCode = nullptr;
    QLabel *L_Popis = nullptr;
    // The header's "Uvolnit terminál", for an administrator while a copy holds the terminal.
    QWidget *P_UvolnitTerminal = nullptr;
    QLabel *L_MaskaRele = nullptr;
    QLabel *L_MaskaCtecek = nullptr;
    TDBGrid *DBGridNepouziteOperace = nullptr;
    TDBGrid *DBGridPlatneOperace = nullptr;
    TDBGrid *DBGridPovoleneOperace = nullptr;
    TDBGrid *DBGridSeznamSkupin = nullptr;
    TDBGrid *DBGridPovoleneSkupiny = nullptr;
    TDBGrid *DBGridDostupneOsoby = nullptr;
    TDBGrid *DBGridPovoleneOsoby = nullptr;
    TDBGrid *DBGridOperaceDochazky = nullptr;
    TDBGrid *DBGridOperacePruchodu = nullptr;
    TDBLookupComboBox *DBLCB_SkupinaProOpeacePruchodu = nullptr;
    TAbstractNestedBrowser *DefaultTimesList = nullptr;
    TAbstractNestedBrowser *RelayClosuresList = nullptr;

    TDataSet *Q_NepouziteOperace() const { return m_nepouziteOperace.get(); }
    TDataSet *Q_PovoleneOperace() const { return m_povoleneOperace.get(); }
    TDataSet *QL_Rozdeleni() const { return m_rozdeleni.get(); }
    TDataSet *Q_OperaceDochazky() const { return m_operaceDochazky.get(); }
    TDataSet *Q_OperacePruchodu() const { return m_operacePruchodu.get(); }
    TDataSet *Q_DostupneSkupiny() const { return m_dostupneSkupiny.get(); }
    TDataSet *QL_SkupinyVTerminalu() const { return m_skupinyVTerminalu.get(); }
    TDataSet *Q_DostupneOsoby() const { return m_dostupneOsoby.get(); }
    TDataSet *Q_PovoleneOsoby() const { return m_povoleneOsoby.get(); }

protected:
    void FormShowRecord() override;
    void FormHideRecord() override;

private:
    // Construction of the pages.
    void buildTree();
    void buildHeader(QWidget *bar);
    void buildBasicPage(QWidget *page);
    void buildParametersPage(QWidget *page);
    void buildMailPage(QWidget *page);
    void buildStatusPage(QWidget *page);
    void buildListPages();
    void createActions();
    void createListActions();
    void createQueries();
    void applyMaintenanceRestriction();
    void enableListActions();
    QWidget *addPage(int number, const char *name);
    void treeSelectionChanged();
    void pageShown(QWidget *page);

    // The driver's lists.
    void fillDriverList();
    void updateTerminalTypes();
    void updateCommTypeControls();
    void driverChanged();
    void terminalTypeChanged();
    // Puts into the row being edited the communication type its driver and
    // type leave it (the only one offered, or none of those not offered).
    void takeOfferedCommType();
    void updateMaskTexts();
    void updateStatusColours();
    void addDistinctValues();
    std::unique_ptr<TTerminalDriverInterface> localDriver(const QString &name) const;

    // The two-list pages.
    bool confirmMove(const QString &question) const;
    // Stores the row being edited, then runs the change of the terminal's lists.
    void changeLists(const std::function<void(TTerminalFormLists &)> &change);
    QList<int> rowsOf(TDBGrid *grid, bool all) const;
    void requery(TDataSet *dataSet);
    bool groupChosen() const;
    TGroupRow chosenGroup() const; // the group of the passage operations

    QTreeWidget *TV = nullptr;
    QHash<int, QWidget *> m_pages;
    QHash<int, QTreeWidgetItem *> m_nodes;
    QHash<QString, QWidget *> m_restricted;
    bool m_maintenance = false;
    bool m_changingTree = false;
    TDriverFactory m_driverFactory;
    QStringList m_drivers;

    QString CachedDriver;
    QString CachedTerminalType;
    QString CachedCommTypes;
    QString CachedCommTypesDriver; // the driver CachedCommTypes came from
    int CachedCommType = -1;
    // The row being posted is a new terminal.
    bool m_postingNewTerminal = false;
    // The terminal the form works on now (empty while a new one is not yet
    // stored), whether the form made it, and what the form wrote itself:
    // Storno undoes only that, and only what is still as the form wrote it,
    // so that another user's change made meanwhile is never undone.
    void beginTerminal(const QString &code, bool made);
    void dropChanges();
    // After an undo: the form holds nothing of its own in the database.
    void forgetOwnWrites();
    // Just before and just after each of the form's own writes of the
    // terminal's rows.
    void noteBeforeOwnWrite();
    void noteOwnWrite();
    // The form's own writes through a data set of its lists are noted.
    void noteOwnWritesOf(TDataSet *dataSet);
    QString m_terminalCode;
    bool m_terminalMade = false;
    TTerminalOwnWrites m_ownWrites;
    TTerminalRowsSnapshot m_beforeOwnWrite;

    std::unique_ptr<TLoggedSQL> m_sql;
    std::unique_ptr<TDataSet> m_nepouziteOperace, m_povoleneOperace, m_operaceLook, m_zamekLook, m_rozdeleni,
        m_operaceDochazky, m_operacePruchodu, m_dostupneSkupiny, m_skupinyVTerminalu, m_dostupneOsoby,
        m_povoleneOsoby, m_urceni, m_umisteni, m_commTypes, m_comPorts, m_baudRates, m_parities;
    QList<QWidget *> m_hostControls, m_portControls, m_comPortControls, m_parityControls, m_baudControls;
    QList<QWidget *> m_brokerControls;
    QList<QLabel *> m_statusCounters;
};
