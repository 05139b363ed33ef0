/*
 * Builds the form that edits one terminal record and lets a tree on the left choose among pages
 * whose tabs are hidden. The constructor makes the queries and actions first, then the pages that
 * bind to them; initializeForm afterwards links the detail queries to the record and opens the
 * ones needed at once. Tree and pages follow each other through their change signals, and
 * m_changingTree stops one from echoing the other. While the pages are built, m_restricted gathers
 * widgets by object name, and applyMaintenanceRestriction hides them at the end when m_maintenance
 * is off.
 */
#include "TForm_Terminal.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "DataAwareControls.h"
#include "DatabaseCollation.h"
#include "DriverParameterSecrets.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TAbstractNestedBrowser.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDBLookupComboBox.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TLoggedSQL.h"
#include "TTerminalFormLists.h"
#include "TerminalCopy.h"
#include "TerminalDriverList.h"
#include "TerminalFormControls.h"
#include "TerminalMaintenance.h"
#include "TerminalMaskTexts.h"
#include "TerminalNestedLists.h"
#include "ApplicationSettings.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The scope object is destroyed when work throws as well as when it returns, so an error does not
// leave it standing.
template <class Work>
void withWaitCursor(Work &&work)
{
    TWaitCursorScope wait;
    work();
}

// A panel that runs an action when clicked, sunken while the button is down.
class TClickPanel : public QFrame {
public:
    // The panel keeps the action without owning it, so the action must already exist and must
    // outlive the panel. createActions therefore runs before buildHeader.
    TClickPanel(const QString &text, QAction *action, QWidget *parent) : QFrame(parent), m_action(action)
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Raised);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        auto *label = makeLabel(text, this, true);
        label->setStyleSheet(QStringLiteral("color: white"));
        layout->addWidget(label);
    }

protected:
    // The base handler is not called: it would ignore the press and pass it on to the parent, and
    // the release would then not come to this panel.
    void mousePressEvent(QMouseEvent *) override { setFrameShadow(QFrame::Sunken); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        setFrameShadow(QFrame::Raised);
        // Releasing the button outside the panel cancels the click. A disabled action does nothing
        // when triggered, so the panel needs no check of its own.
        if (rect().contains(event->position().toPoint()))
            m_action->trigger();
    }

private:
    QAction *m_action;
};

// A bold underlined label that runs an action when clicked.
QLabel *makeLink(const QString &text, QAction *action, QWidget *parent)
{
    // QLabel emits linkActivated only for an anchor in rich text, hence the markup; the text is
    // escaped because a character such as & or < would otherwise be read as part of it.
    auto *label = makeLabel(QStringLiteral("<a href=\"#\" style=\"color: black\">%1</a>").arg(text.toHtmlEscaped()),
                            parent, true);
    label->setCursor(Qt::PointingHandCursor);
    QObject::connect(label, &QLabel::linkActivated, action, &QAction::trigger);
    return label;
}

TDataSet *newQuery(const char *name, const QStringList &lines)
{
    // The data set is given no parent, so whoever receives it must delete it; createQueries hands
    // it to a unique_ptr. It is not opened here.
    auto *q = new TDataSet(TBrowserServices::instance().connection());
    q->setObjectName(QLatin1String(name));
    q->setSQLLines(lines);
    return q;
}

} // namespace

TForm_Terminal::TForm_Terminal(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractBrowserMultiPageForm(owner, settings, data)
{
    TWaitCursorScope wait;
    setObjectName(QStringLiteral("TForm_Terminal"));
    setWindowTitle(gtr("Terminál"));
    setProperty("helpContext", 71200);
    registerTerminalNestedLists();
    m_maintenance = terminalMaintenanceInForce();
    m_driverFactory = defaultDriverFactory();
    // The order matters. The pages take pointers to the lookup queries, such as m_urceni, and
    // buildHeader takes A_UvolnitTerminal and A_TestSpojeni, so queries and actions must be there
    // before the first widget is built.
    createQueries();
    createActions();
    createListActions();

    // The tree on the left, the bar and the pages on the right; the page tabs are hidden.
    auto *layout = static_cast<QVBoxLayout *>(dataPanel()->layout());
    // The pages sit directly in the panel's layout until now; they are taken out here and put back
    // further down in the right column. Removing a widget from a layout leaves its parent
    // unchanged.
    layout->removeWidget(pageControl());
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    layout->addLayout(row, 1);
    TV = new QTreeWidget(dataPanel());
    TV->setObjectName(QStringLiteral("TV"));
    row->addWidget(TV);
    auto *right = new QVBoxLayout;
    row->addLayout(right, 1);
    auto *bar = new QWidget(dataPanel());
    bar->setObjectName(QStringLiteral("P_Popis"));
    buildHeader(bar);
    right->addWidget(bar);
    right->addWidget(pageControl(), 1);
    // With the tabs hidden the tree is the way to move between pages, which is why addPage can use
    // an untranslated object name as the tab text.
    pageControl()->tabBar()->hide();
    pageControl()->setDocumentMode(true);

    // The record page comes from the base class and is only entered under its number; the other
    // pages are created by addPage, which enters them itself.
    m_pages.insert(pgTerminal, recordPage());
    buildBasicPage(recordPage());
    buildParametersPage(addPage(pgParametry, "TS_Parametry"));
    addPage(pgSpinaniRele, "TS_SpinaniRele");
    buildMailPage(addPage(pgEmail, "TabSheetMail"));
    addPage(pgOperace, "TabSheetPovoleneOperace");
    addPage(pgCasyOperaci, "TabSheetCasyOperaci");
    addPage(pgSkupiny, "TabSheetPovoleneSkupiny");
    addPage(pgOsoby, "TS_PovoleneOsoby");
    addPage(pgOperaceSkupiny, "TabSheetOperaceSkupiny");
    addPage(pgSeznamOsob, "TabSheetOsobyVTerminalu");
    buildStatusPage(addPage(pgStav, "TS_StavTerminalu"));
    buildListPages();
    buildTree();
    // Connected after the pages have been added, so building them does not run pageShown. The loop
    // asks for the current widget again instead of relying on index, because the page in front may
    // by then be the one that could not be left.
    connect(pageControl(), &QTabWidget::currentChanged, this, [this](int index) {
        runGuarded([&] { pageShown(pageControl()->widget(index)); });
        // A page the base refused to leave keeps its node selected.
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
            if (it.value() == pageControl()->currentWidget() && m_nodes.contains(it.key())
                && TV->currentItem() != m_nodes.value(it.key()) && m_nodes.value(it.key())->treeWidget()) {
                // Moving the selection raises the tree's own change signal, whose handler would
                // switch the page again; the flag keeps it quiet for this one step.
                m_changingTree = true;
                TV->setCurrentItem(m_nodes.value(it.key()));
                m_changingTree = false;
            }
    });
    resize(860, 600);
}

TForm_Terminal::~TForm_Terminal()
{
    TWaitCursorScope wait;
    // These are the four queries that initializeForm opens. If the form is destroyed before that,
    // they are still closed, or not even created, and the two checks pass over them.
    for (TDataSet *q : {m_rozdeleni.get(), m_skupinyVTerminalu.get(), m_urceni.get(), m_umisteni.get()})
        if (q && q->active())
            q->close();
    FreeEmbeddedBrowsers(page(pgCasyOperaci));
    FreeEmbeddedBrowsers(page(pgSpinaniRele));
}

// The number is the key under which both the tree and page() find the page, so it has to match the
// number of the node in buildTree. The tab widget owns the page.
QWidget *TForm_Terminal::addPage(int number, const char *name)
{
    auto *page = new QWidget(pageControl());
    page->setObjectName(QLatin1String(name));
    pageControl()->addTab(page, QLatin1String(name));
    m_pages.insert(number, page);
    return page;
}

// Sets up the statements without opening any of them. Parameters such as :Kod and :Terminal get
// their values from the master data set that initializeForm assigns, so a field of that name must
// exist there.
void TForm_Terminal::createQueries()
{
    auto query = [](std::unique_ptr<TDataSet> &q, const char *name, const QStringList &lines) {
        q.reset(newQuery(name, lines));
    };
    query(m_urceni, "QL_UrceniTerminalu", {QStringLiteral("select * from S_UrceniTerminalu"),
                                           QStringLiteral("where (kod in (1,2,6))")});
    query(m_umisteni, "QL_Umisteni", {QStringLiteral("select * from Umisteni")});
    query(m_commTypes, "QL_CommType", {QStringLiteral("select * "), QStringLiteral("from S_CommType"),
                                       QStringLiteral("order by kod")});
    query(m_comPorts, "QL_ComPort", {QStringLiteral("select * from S_ComPort")});
    query(m_baudRates, "QL_BaudRate", {QStringLiteral("select * from S_BaudRate")});
    query(m_parities, "QL_Parity", {QStringLiteral("select * from S_Parity")});
    for (TDataSet *q : {m_urceni.get(), m_umisteni.get(), m_commTypes.get(), m_comPorts.get(), m_baudRates.get(),
                        m_parities.get()})
        q->setReadOnly(true);

    query(m_nepouziteOperace, "Q_NepouziteOperace",
          {QStringLiteral("select kod, popis"), QStringLiteral("from OperaceDochazky"), QStringLiteral("order by kod")});
    m_nepouziteOperace->setReadOnly(true);
    query(m_operaceLook, "Q_OperaceLook", {QStringLiteral("select Kod, Popis"), QStringLiteral("from OperaceDochazky")});
    query(m_zamekLook, "Q_ZamekLook", {QStringLiteral("select kod, popis from Zamek"), QStringLiteral("order by kod")});
    query(m_povoleneOperace, "Q_PovoleneOperace",
          {QStringLiteral("select *"), QStringLiteral("from PovolenaOperaceTerminalu"),
           QStringLiteral("where (Terminal = :Kod)"), QStringLiteral("order by poradoveCislo, operace")});
    // A lookup field shows the description found in the other query by code, while the stored code
    // stays in Operace. The second one does the same for KodZamku.
    m_povoleneOperace->addLookupField(QStringLiteral("OperaceLook"), TFieldType::String, QStringLiteral("Operace"),
                                      m_operaceLook.get(), QStringLiteral("Kod"), QStringLiteral("Popis"));
    m_povoleneOperace->addLookupField(QStringLiteral("kodZamkuLook"), TFieldType::String, QStringLiteral("KodZamku"),
                                      m_zamekLook.get(), QStringLiteral("kod"), QStringLiteral("popis"));
    // The text handler is attached once the query is open, and it changes only what is shown: the
    // integer in OteviratZamek stays as it is. A missing field is passed over.
    m_povoleneOperace->afterOpen = [](TDataSet &d) {
        if (TField *f = d.findField(QStringLiteral("OteviratZamek")))
            f->onGetText = [](const TField &field, bool) { return operationRelayText(field.asInteger()); };
    };
    noteOwnWritesOf(m_povoleneOperace.get());
    // There is no join condition between the two tables on purpose of the result: the last
    // condition narrows Terminal to one row, whose code is then repeated beside each group of kind
    // 7. Three such groups for T1 give three rows with Terminal = T1. This lets one row supply
    // both :Terminal and :Kod to the two operation queries below. A terminal not yet in the table
    // gives no rows.
    query(m_rozdeleni, "QL_Rozdeleni",
          {QStringLiteral("select Rozdeleni.*,Terminal.kod as Terminal from Rozdeleni, Terminal"),
           QStringLiteral("where (Rozdeleni.KodTypuRozdeleni = 7)"), QStringLiteral("    and (Terminal.kod = :kod)")});
    m_rozdeleni->setReadOnly(true);
    // Finds the operations the terminal permits and the current group does not have yet. If the
    // terminal permits P and O and the group has P, it returns O. The word distinct folds an
    // operation permitted under two order numbers into one row, and Rozdeleni is there to tie the
    // result to an existing group of kind 7.
    query(m_operaceDochazky, "Q_OperaceDochazky",
          {QStringLiteral("select distinct PovolenaOperaceTerminalu.operace, OperaceDochazky.Popis"),
           QStringLiteral("from PovolenaOperaceTerminalu, OperaceDochazky, Rozdeleni"),
           QStringLiteral("where (PovolenaOperaceTerminalu.Terminal = :Terminal) and"),
           QStringLiteral("      (PovolenaOperaceTerminalu.Operace = OperaceDochazky.Kod) and"),
           QStringLiteral("      (Rozdeleni.KodTypuRozdeleni = 7) and"), QStringLiteral("      (Rozdeleni.kod = :Kod) and"),
           QStringLiteral("           (not exists(select *"),
           QStringLiteral("                            from OperacePruchoduProSkupinu"),
           QStringLiteral("                            where (OperacePruchoduProSkupinu.Operace = "
                          "PovolenaOperaceTerminalu.operace) and"),
           QStringLiteral("                                       (OperacePruchoduProSkupinu.Terminal = "
                          "PovolenaOperaceTerminalu.Terminal) and"),
           QStringLiteral("                                       (OperacePruchoduProSkupinu.TypRozdeleni = 7) and"),
           QStringLiteral("                                       (OperacePruchoduProSkupinu.Rozdeleni = "
                          "Rozdeleni.Kod)))"),
           QString()});
    m_operaceDochazky->setReadOnly(true);
    // The counterpart of the query above: the operations the group already has on this terminal.
    // An operation assigned to the group leaves that list and appears in this one once both are
    // read again.
    query(m_operacePruchodu, "Q_OperacePruchodu",
          {QStringLiteral("select OD.Kod, OD.Popis"), QStringLiteral("from OperacePruchoduProSkupinu O, OperaceDochazky OD"),
           QStringLiteral("where (O.Terminal = :Terminal) and"), QStringLiteral("           (O.TypRozdeleni = 7) and"),
           QStringLiteral("           (O.Rozdeleni = :Kod) and"), QStringLiteral("           (O.Operace = OD.Kod)"),
           QStringLiteral("order by OD.Kod")});
    m_operacePruchodu->setReadOnly(true);
    // A group comes once for each start date, so the same code can appear in several rows;
    // PlatnostOd is what tells them apart. Groups of other kinds than 7 are included as well.
    query(m_skupinyVTerminalu, "QL_SkupinyVTerminalu",
          {QStringLiteral("select P.Terminal, P.TypRozdeleni, P.Rozdeleni, P.PlatnostOd, R.popis"),
           QStringLiteral("from PovoleniPristupuRozdeleni P, Rozdeleni R"),
           QStringLiteral("where (P.Terminal = :Kod) and"),
           QStringLiteral("           (P.TypRozdeleni = R.KodTypuRozdeleni) and"),
           QStringLiteral("           (P.Rozdeleni = R.Kod)"), QStringLiteral("order by P.Rozdeleni, P.PlatnostOd")});
    m_skupinyVTerminalu->setReadOnly(true);
    // The groups and employments the terminal does not permit yet.
    query(m_dostupneSkupiny, "Q_DostupneSkupiny",
          {QStringLiteral("select R.KodTypuRozdeleni, R.Kod, R.Popis"), QStringLiteral("from Rozdeleni R"),
           QStringLiteral("where not exists(select * from PovoleniPristupuRozdeleni P"),
           QStringLiteral("                 where (P.Terminal = :Kod) and (P.TypRozdeleni = R.KodTypuRozdeleni) and"),
           QStringLiteral("                       (P.Rozdeleni = R.Kod))"),
           QStringLiteral("order by R.KodTypuRozdeleni, R.Kod")});
    m_dostupneSkupiny->setReadOnly(true);
    // Persons in the Czech order of their names.
    TConnection &connection = *TBrowserServices::instance().connection();
    // The text refers to the alias O, so the statements that use it must name the table Osoba O.
    // Both person queries below do, and share this order: surname first, then first name.
    const QString names = nameOrderItem(connection, QStringLiteral("O.Prijmeni"), QStringLiteral("Osoba"))
                          + QStringLiteral(", ") + nameOrderItem(connection, QStringLiteral("O.Jmeno"), QStringLiteral("Osoba"));
    // An employment is recognised by RC, OsobniCislo and DatumNastupu together, so a person with
    // two employments can still be offered for the second. The dates of the permission are not
    // looked at: one that has run out also keeps the employment off this list.
    query(m_dostupneOsoby, "Q_DostupneOsoby",
          {QStringLiteral("select P.RC, P.OsobniCislo, P.DatumNastupu, O.Prijmeni, O.Jmeno"),
           QStringLiteral("from PracovniPomer P, Osoba O"),
           QStringLiteral("where (O.RC = P.RC) and not exists(select * from PovoleniPristupuOsoby A"),
           QStringLiteral("                 where (A.Terminal = :Kod) and (A.RC = P.RC) and"),
           QStringLiteral("                       (A.OsobniCislo = P.OsobniCislo) and (A.DatumNastupu = P.DatumNastupu))"),
           QStringLiteral("order by %1, P.OsobniCislo").arg(names)});
    m_dostupneOsoby->setReadOnly(true);
    // The outer join keeps a permission even when no person is found for it; the names are then
    // null and the row can still be seen and chosen.
    query(m_povoleneOsoby, "Q_PovoleneOsoby",
          {QStringLiteral("select A.RC, A.OsobniCislo, A.DatumNastupu, A.PlatnostOd, O.Prijmeni, O.Jmeno"),
           QStringLiteral("from PovoleniPristupuOsoby A left outer join Osoba O on (O.RC = A.RC)"),
           QStringLiteral("where (A.Terminal = :Kod)"),
           QStringLiteral("order by %1, A.OsobniCislo").arg(names)});
    m_povoleneOsoby->setReadOnly(true);
    // Only the persons and employments the user's row restriction lets him see.
    const TBrowserServices &services = TBrowserServices::instance();
    // The alias names the table that carries the employment key in each statement: PracovniPomer P
    // in the first, PovoleniPristupuOsoby A in the second. A change of alias in the SQL above has
    // to be repeated here.
    for (auto [list, alias] : {std::pair{m_dostupneOsoby.get(), "P"}, std::pair{m_povoleneOsoby.get(), "A"}}) {
        const QString visible = visibleEmploymentCondition(QLatin1String(alias),
                                                           services.tableRestrictionCondition(QStringLiteral("Osoba")),
                                                           services.tableRestrictionCondition(QStringLiteral("PracovniPomer")));
        // An empty condition means there is nothing to restrict, and the statement stays as it was
        // built.
        if (visible.isEmpty())
            continue;
        // The lines are a copy, so the changed statement has to be set again. This happens before
        // the lists are first opened; the condition goes into the outer where part, ahead of the
        // ordering.
        QStringList lines = list->sqlLines();
        addSQLWhereCondition(lines, visible, getDBPlatformOfDataSet(*list));
        list->setSQLLines(lines);
    }
}

void TForm_Terminal::initializeForm()
{
    TAbstractBrowserMultiPageForm::initializeForm();
    TWaitCursorScope wait;
    // The list pages' and the copy's statements are logged under the form's name.
    m_sql = std::make_unique<TLoggedSQL>(*TBrowserServices::instance().connection(),
                                         TSQLLogContext{TBrowserServices::instance().applicationID(), TBrowserServices::instance().userName(),
                                                        GetSourceDescription()});
    TDataSet *terminal = GetDataSet();
    // The fields carry the titles of their columns, so that a message about
    // one names it as the user knows it ("Kód", not the server's "KOD").
    if (const TDBStructure *structure = TBrowserServices::instance().structure())
        for (int i = 0; i < terminal->fieldCount(); ++i)
            if (const QString title = structure->getFieldTitleOfField(terminal->field(i)); !title.isEmpty())
                terminal->field(i)->setDisplayLabel(title);
    // These queries take their parameters from the terminal record, so the link must be made
    // before any of them is opened, or they would run without a terminal.
    for (TDataSet *q : {m_povoleneOperace.get(), m_rozdeleni.get(), m_skupinyVTerminalu.get(), m_dostupneSkupiny.get(),
                        m_dostupneOsoby.get(), m_povoleneOsoby.get()})
        q->setMasterDataSet(terminal);
    // This makes a chain: the terminal record decides which groups QL_Rozdeleni holds, and its
    // current group decides what these two queries return. Moving to another group is enough to
    // change both operation lists.
    m_operaceDochazky->setMasterDataSet(m_rozdeleni.get());
    m_operacePruchodu->setMasterDataSet(m_rozdeleni.get());
    // Only the lists needed from the start are opened here, the first two being details of the
    // terminal. The available groups and persons stay closed at this point. The destructor closes
    // the same four.
    for (TDataSet *q : {m_rozdeleni.get(), m_skupinyVTerminalu.get(), m_urceni.get(), m_umisteni.get()})
        q->open();
    // The second code of ID media only where the firm uses it.
    bool secondCode = false;
    try {
        TKvorixApplicationSettings settings;
        settings.loadGlobalSettings(TBrowserServices::instance().connection(), TBrowserServices::instance().applicationID());
        secondCode = settings.getBoolean(3);
    } catch (const TGException &) {
        // No global settings: the default (off) holds.
    }
    // The check box is looked up by the name buildBasicPage gave it, so renaming it there would
    // leave it visible whatever the setting says.
    if (QWidget *w = findChild<QWidget *>(QStringLiteral("DBCB_PouzitKodKarty2")))
        w->setVisible(secondCode);
    fillDriverList();
    addDistinctValues();
    enableListActions();
    // This has to stay last. The second code's check box is also among the restricted widgets, and
    // the setVisible call above could bring it back; the list actions disabled here have been
    // through enableListActions just before.
    if (!m_maintenance)
        applyMaintenanceRestriction();
}

void TForm_Terminal::buildTree()
{
    TV->setHeaderHidden(true);
    TV->setRootIsDecorated(true);
    TV->setCursor(Qt::PointingHandCursor);
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The bar's colour is put in at both places marked %1, since one arg call replaces every
    // occurrence of the same marker. A selected item thus swaps the two colours: white behind, the
    // bar's colour for the text.
    TV->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; color: white; font-family: Tahoma; }"
                                     "QTreeWidget::item { padding: 2px; }"
                                     "QTreeWidget::item:selected { background: white; color: %1; }")
                          .arg(kTerminalBarColour.name()));
    TV->setFixedWidth(150);
    struct Node {
        const char *text;
        int number;
        int parent;
    };
    // A parent must be listed before its children: the loop looks it up in m_nodes, and a child
    // that came first would get a null parent and stay outside the tree. Parent 0 means a
    // top-level node, so 0 cannot serve as the number of a node that has children.
    const Node nodes[] = {
        {"Terminál", pgTerminal, 0},       {"Parametry", pgParametry, 0},     {"Spínání relé", pgSpinaniRele, 0},
        {"E-mail", pgEmail, 0},            {"Operace", pgOperace, 0},         {"Časy operací", pgCasyOperaci, 0},
        {"Přístupy", pgPristupy, 0},       {"Skupiny", pgSkupiny, pgPristupy}, {"Osoby", pgOsoby, pgPristupy},
        {"Operace skupiny", pgOperaceSkupiny, 0}, {"Seznam osob", pgSeznamOsob, 0}, {"Stav", pgStav, 0},
    };
    for (const Node &n : nodes) {
        auto *item = n.parent ? new QTreeWidgetItem(m_nodes.value(n.parent)) : new QTreeWidgetItem(TV);
        item->setText(0, gtr(n.text));
        // The number travels with the item, and treeSelectionChanged reads it back to find the
        // page; the translated text plays no part in that.
        item->setData(0, Qt::UserRole, n.number);
        m_nodes.insert(n.number, item);
    }
    TV->expandAll();
    // Connected after the nodes are in place, so filling the tree does not switch pages. While
    // m_changingTree is set the selection is being moved by the code itself and the handler stays
    // out of it.
    connect(TV, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_changingTree)
            treeSelectionChanged();
    });
}

// Turns the selected node into a page. Switching the page raises currentChanged, where pageShown
// runs and the selection is set back if the form ends up on another page than the one asked for.
void TForm_Terminal::treeSelectionChanged()
{
    QTreeWidgetItem *item = TV->currentItem();
    if (!item)
        return;
    int number = item->data(0, Qt::UserRole).toInt();
    // "Přístupy" has no page of its own: its first child's.
    if (number == pgPristupy && item->childCount() > 0) {
        // Selecting the child raises this same signal again. The flag suppresses that nested call,
        // and the page is switched once, below, with the child's number.
        m_changingTree = true;
        TV->setCurrentItem(item->child(0));
        m_changingTree = false;
        number = item->child(0)->data(0, Qt::UserRole).toInt();
    }
    if (QWidget *p = page(number))
        pageControl()->setCurrentWidget(p);
}

// Goes through the tree, not straight to the page, so that selection and page move together. A
// node removed by applyMaintenanceRestriction is no longer in m_nodes, and asking for it does
// nothing. Asking for pgPristupy ends on its first child.
void TForm_Terminal::showPage(int number)
{
    if (QTreeWidgetItem *item = m_nodes.value(number); item && item->treeWidget())
        TV->setCurrentItem(item);
}

void TForm_Terminal::buildHeader(QWidget *bar)
{
    // A plain widget does not paint its own background by default, so without this the palette
    // colour set below would not show and the white texts would stand on the form's background.
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, kTerminalBarColour);
    bar->setPalette(p);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 4, 4, 4);
    L_Popis = makeLabel(QString(), bar, true);
    L_Popis->setObjectName(QStringLiteral("L_Popis"));
    L_Popis->setStyleSheet(QStringLiteral("color: white; font-size: 11pt"));
    layout->addWidget(L_Popis, 1);
    auto *release = new TClickPanel(gtr("Uvolnit terminál"), A_UvolnitTerminal, bar);
    release->setObjectName(QStringLiteral("P_UvolnitTerminal"));
    // The panel starts hidden, but its action is left enabled; P_UvolnitTerminal keeps the pointer
    // by which the panel can be shown later.
    release->hide();
    P_UvolnitTerminal = release;
    layout->addWidget(release);
    auto *test = new TClickPanel(gtr("Test spojení"), A_TestSpojeni, bar);
    test->setObjectName(QStringLiteral("P_TestSpojeni"));
    layout->addWidget(test);
}

void TForm_Terminal::createActions()
{
    // The helper fills the member passed by reference and makes the form the owner of the action.
    // The member function is copied into the click handler, which lives on after this call, and
    // runs inside runGuarded like the form's other handlers.
    auto action = [this](QAction *&a, const char *name, const char *caption, const char *hint,
                         const QKeySequence &key, auto member) {
        a = new QAction(gtr(caption), this);
        a->setObjectName(QLatin1String(name));
        // Without a hint Qt takes the tool tip from the caption, so an empty text is not set.
        if (*hint)
            a->setToolTip(gtr(hint));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The shortcut works while the focus is in the form or in one of its children, and for
            // that the form must have the action itself, which addAction sees to.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        connect(a, &QAction::triggered, this, [this, member] { runGuarded([&] { (this->*member)(); }); });
    };
    action(A_EditovatParametry, "A_EditovatParametry", "Editovat &parametry", "Editovat parametry aktuálního terminálu",
           QKeySequence(Qt::CTRL | Qt::Key_P), &TForm_Terminal::EditParameters);
    action(A_TestSpojeni, "A_TestSpojeni", "   &Test spojení", "Provede test spojení terminálu", {},
           &TForm_Terminal::TestConnection);
    action(A_UvolnitTerminal, "A_UvolnitTerminal", "Uvolnit terminál",
           "Uvolní terminál, se kterým podle databáze pracuje jiný program", {}, &TForm_Terminal::ReleaseTerminal);
    action(A_NastaveniMaskyRele, "A_NastaveniMaskyRele", "Nastavení masky relé", "", {},
           &TForm_Terminal::EditRelayMask);
    action(A_NastaveniMaskyCtecek, "A_NastaveniMaskyCtecek", "Nastavení masky čteček", "", {},
           &TForm_Terminal::EditReaderMask);
    // F5 is taken here so that it does nothing in the form.
    A_StiskF5 = new QAction(this);
    A_StiskF5->setObjectName(QStringLiteral("A_StiskF5"));
    A_StiskF5->setShortcut(QKeySequence(Qt::Key_F5));
    A_StiskF5->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(A_StiskF5);
}

void TForm_Terminal::buildBasicPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *box = new QGroupBox(gtr("Základní údaje"), page);
    outer->addWidget(box, 1);
    auto *grid = new QGridLayout(box);
    // The helpers below share this counter and move it on with each control, so the order of the
    // calls is the order on the page.
    int row = 0;
    auto edit = [&](const char *name, const char *label, const char *field, bool bold, int width = 0) {
        auto *e = new TDBEdit(box);
        e->setObjectName(QLatin1String(name));
        if (width)
            e->setMaximumWidth(width);
        auto *l = makeLabel(gtr(label), box, bold);
        // The label's name comes from the control's by cutting off four characters: DBE_Kod gives
        // L_Kod. A name passed here must therefore begin with DBE_.
        l->setObjectName(QStringLiteral("L_") + QLatin1String(name).mid(4));
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1);
        bindControl(e, QLatin1String(field));
        return e;
    };
    auto lookup = [&](const char *name, const char *label, const char *field, TDataSet *list, bool bold) {
        auto *c = new TDBLookupComboBox(box);
        c->setObjectName(QLatin1String(name));
        // The list shows Popis, while the record's field holds Kod.
        c->setListSource(list, QStringLiteral("Kod"), QStringLiteral("Popis"));
        c->setDataSource(GetDataSet(), QLatin1String(field));
        auto *l = makeLabel(gtr(label), box, bold);
        l->setObjectName(QStringLiteral("L_") + QLatin1String(name).mid(5));
        grid->addWidget(l, row, 0);
        grid->addWidget(c, row++, 1);
        return std::pair<QLabel *, TDBLookupComboBox *>(l, c);
    };
    edit("DBE_Kod", "Kód", "Kod", true, 120);
    edit("DBE_Popis", "Popis", "Popis", true);
    auto [lUrceni, urceni] = lookup("DBLCB_KodUrceni", "Určení terminálu", "KodUrceni", m_urceni.get(), true);
    auto [lUmisteni, umisteni] = lookup("DBLCB_KodUmisteni", "Umístění", "KodUmisteni", m_umisteni.get(), false);
    edit("DBE_TextNaTerminalu", "Text na terminálu", "TextNaTerminalu", false);
    edit("DBE_IntervalCteni", "Čtení bez obsluhy", "IntervalCteni", false)
        ->setToolTip(gtr("Jak často terminál čte kvorix-reader: prázdné podle jeho nastavení, 30s, 5m, 1h, "
                         "časy dne 7:00 12:30 18:00, nebo 0 = nikdy."));
    // The controlling terminal is shown here for information: the box is read-only and disabled,
    // so the field cannot be typed into on this page.
    TDBEdit *master = edit("DBE_KodRidicihoTerminalu", "Řídící terminál", "KodRidicihoTerminalu", false, 120);
    master->setReadOnly(true);
    master->setEnabled(false);
    // edit returns the box but not its label, so the label is fetched from the grid. Seven rows
    // have been filled, the counter stands at 7, and row - 1 is 6, the row just added. Another
    // control inserted between that call and this loop would make it pick the wrong label.
    for (QWidget *w : {static_cast<QWidget *>(lUrceni), static_cast<QWidget *>(urceni),
                       static_cast<QWidget *>(lUmisteni), static_cast<QWidget *>(umisteni), static_cast<QWidget *>(master),
                       static_cast<QWidget *>(grid->itemAtPosition(row - 1, 0)->widget())})
        m_restricted.insert(w->objectName(), w);

    auto *checks = new QGridLayout;
    grid->addLayout(checks, row++, 0, 1, 2);
    const struct {
        const char *name, *text, *field;
        bool restricted;
    } boxes[] = {
        {"DBCB_NegenerovatPrava_Saldo", "Negenerovat přístupová práva/saldo", "NegenerovatPrava_Saldo", true},
        {"DBCB_BezMonitorovani", "Bez monitorování", "BezMonitorovani", true},
        {"DBCB_GenerovatNastaveniBezCasu", "Negenerovat datum a čas", "GenerovatNastaveniBezCasu", true},
        {"DBCB_IgnorovatNeznamaIDMedia", "Ignorovat neznámá id média", "IgnorovatNeznamaIDMedia", true},
        {"DBCB_NegenerovatSablony", "Negenerovat biometrické šablony", "NegenerovatSablony", true},
        // Last, since it is shown only where the firm uses a second code.
        {"DBCB_PouzitKodKarty2", "Používat kód média č.2 ", "PouzitKodKarty2", true},
    };
    int i = 0;
    for (const auto &b : boxes) {
        auto *c = new TDBCheckBox(gtr(b.text), box);
        c->setObjectName(QLatin1String(b.name));
        // Two check boxes to a row: the third has i = 2 and goes to row 1, column 0; the sixth has
        // i = 5 and goes to row 2, column 1.
        checks->addWidget(c, i / 2, i % 2);
        ++i;
        bindControl(c, QLatin1String(b.field));
        m_restricted.insert(c->objectName(), c);
    }
    auto *lPoznamka = makeLabel(gtr("Poznámka"), box);
    auto *poznamka = new QPlainTextEdit(box);
    poznamka->setObjectName(QStringLiteral("DBM_Poznamka"));
    poznamka->setMaximumHeight(90);
    grid->addWidget(lPoznamka, row, 0, Qt::AlignTop);
    grid->addWidget(poznamka, row++, 1);
    bindControl(poznamka, QStringLiteral("Poznamka"));
    auto *log = new TDBCheckBox(gtr("Zapisovat do Logu"), box);
    log->setObjectName(QStringLiteral("DBCB_ZapisovatDoLogu"));
    grid->addWidget(log, row++, 0, 1, 2);
    bindControl(log, QStringLiteral("ZapisovatDoLOGSouboru"));
    edit("DBE_LogSoubor", "- Log soubor", "LOGSoubor", false);
    // By now the counter points to the first unused row. Giving that empty row the spare height
    // keeps the controls together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

void TForm_Terminal::buildParametersPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *box = new QGroupBox(gtr("Parametry terminálu"), page);
    outer->addWidget(box, 1);
    auto *grid = new QGridLayout(box);
    int row = 0;
    // The label is named after the part of the control's name behind the first underscore, so
    // DBCB_C_TerminalType gives L_C_TerminalType. The control must have its object name before it
    // is passed in. The label is returned for callers that have to register it.
    auto labelled = [&](QWidget *control, const char *label, bool bold) {
        auto *l = makeLabel(gtr(label), box, bold);
        l->setObjectName(QStringLiteral("L_") + control->objectName().section(u'_', 1));
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row++, 1);
        return l;
    };
    ComboBoxSeznamDll = new TDBComboBox(box);
    ComboBoxSeznamDll->setObjectName(QStringLiteral("ComboBoxSeznamDll"));
    labelled(ComboBoxSeznamDll, "Ovladač", true);
    bindControl(ComboBoxSeznamDll, QStringLiteral("Driver"));
    // The signal activated comes from a choice made by the user, not from a value the record puts
    // into the box, so moving between records does not run driverChanged.
    connect(ComboBoxSeznamDll, &QComboBox::activated, this, [this] { runGuarded([this] { driverChanged(); }); });
    DBCB_C_TerminalType = new TDBComboBox(box);
    DBCB_C_TerminalType->setObjectName(QStringLiteral("DBCB_C_TerminalType"));
    labelled(DBCB_C_TerminalType, "Typ terminálu", false);
    bindControl(DBCB_C_TerminalType, QStringLiteral("C_TerminalType"));
    connect(DBCB_C_TerminalType, &QComboBox::activated, this, [this] { runGuarded([this] { terminalTypeChanged(); }); });
    DBLCB_C_CommType = new TDBLookupComboBox(box);
    DBLCB_C_CommType->setObjectName(QStringLiteral("DBLCB_C_CommType"));
    DBLCB_C_CommType->setListSource(m_commTypes.get(), QStringLiteral("Kod"), QStringLiteral("Popis"));
    DBLCB_C_CommType->setDataSource(GetDataSet(), QStringLiteral("C_CommType"));
    labelled(DBLCB_C_CommType, "Typ komunikace", true);
    connect(DBLCB_C_CommType, &QComboBox::activated, this, [this] {
        // A timer of zero puts the call off until the event loop comes round again, so the other
        // handlers of the same choice have finished when UpdateControls looks at the values.
        QTimer::singleShot(0, this, [this] { runGuarded([this] { UpdateControls(); }); });
    });

    // The communication's own page: the driver's note, TCP/IP or a serial line.
    PC_Komunikace = new QStackedWidget(box);
    PC_Komunikace->setObjectName(QStringLiteral("PC_Komunikace"));
    grid->addWidget(PC_Komunikace, row++, 0, 1, 2);
    auto *driverPage = new QWidget(PC_Komunikace);
    driverPage->setObjectName(QStringLiteral("TS_Driver"));
    auto *note = makeLabel(gtr("Parametry komunikace pro daný terminál se nastavují v parametrech ovladače."), driverPage);
    note->setWordWrap(true);
    (new QVBoxLayout(driverPage))->addWidget(note);
    auto *tcp = new QWidget(PC_Komunikace);
    tcp->setObjectName(QStringLiteral("TS_TCPIP"));
    auto *tcpGrid = new QGridLayout(tcp);
    tcpGrid->setContentsMargins(0, 0, 0, 0);
    auto *host = new TDBComboBox(tcp);
    host->setObjectName(QStringLiteral("DBCB_C_Host"));
    host->setEditable(true);
    bindControl(host, QStringLiteral("C_Host"));
    auto *lHost = makeLabel(gtr("Hostitel (IP)"), tcp);
    auto *port = new TDBEdit(tcp);
    port->setObjectName(QStringLiteral("DBE_Port"));
    port->setMaximumWidth(90);
    bindControl(port, QStringLiteral("C_Port"));
    auto *lPort = makeLabel(gtr("Port"), tcp);
    tcpGrid->addWidget(lHost, 0, 0);
    tcpGrid->addWidget(host, 0, 1);
    tcpGrid->addWidget(lPort, 0, 2);
    tcpGrid->addWidget(port, 0, 3);
    tcpGrid->setColumnStretch(1, 1);
    // Each label is kept together with its control, so that the two can be switched as one; the
    // serial controls below are stored in the same way.
    m_hostControls = {lHost, host};
    m_portControls = {lPort, port};
    auto *rs = new QWidget(PC_Komunikace);
    rs->setObjectName(QStringLiteral("TS_RS"));
    auto *rsGrid = new QGridLayout(rs);
    rsGrid->setContentsMargins(0, 0, 0, 0);
    // The last member points to the list of the form that the loop fills with the label and the
    // box. The port shows its code, the other two their description, and in each case the code is
    // what is stored.
    const struct {
        const char *name, *label, *field;
        TDataSet *list;
        const char *shown;
        QList<QWidget *> *controls;
    } serial[] = {
        {"DBLCB_C_ComPort", "Com port", "C_ComPort", m_comPorts.get(), "Kod", &m_comPortControls},
        {"DBLCB_C_BaudRate", "Baud rate", "C_BaudRate", m_baudRates.get(), "Popis", &m_baudControls},
        {"DBLCB_C_Parity", "Parity", "C_Parity", m_parities.get(), "Popis", &m_parityControls},
    };
    int col = 0;
    for (const auto &s : serial) {
        auto *c = new TDBLookupComboBox(rs);
        c->setObjectName(QLatin1String(s.name));
        c->setListSource(s.list, QStringLiteral("Kod"), QLatin1String(s.shown));
        c->setDataSource(GetDataSet(), QLatin1String(s.field));
        auto *l = makeLabel(gtr(s.label), rs);
        rsGrid->addWidget(l, 0, col);
        rsGrid->addWidget(c, 1, col++);
        *s.controls = {l, c};
    }
    // The order fixes the indexes: 0 for the driver's note, 1 for TCP/IP, 2 for the serial line.
    // The first page added is the one in front until another is chosen.
    PC_Komunikace->addWidget(driverPage);
    PC_Komunikace->addWidget(tcp);
    PC_Komunikace->addWidget(rs);

    // The driver's passwords (the Ombrel mailbox's) show masked; an edit
    // keeps them where the mask stays, and stores a new one scrambled.
    if (TField *params = GetDataSet()->findField(QStringLiteral("Parametry"))) {
        // The handlers are set before the memo is bound, so its first text is masked already. Only
        // the shown text changes; asString still returns the stored parameters. On the way back
        // the old value is passed along with the edited text, since a mask left standing can only
        // be resolved from it.
        params->onGetText = [](const TField &field, bool) { return DriverParameterSecrets::masked(field.asString()); };
        params->onSetText = [](TField &field, const QString &text) {
            field.setAsString(DriverParameterSecrets::unmasked(text, field.asString()));
        };
    }
    auto *memo = new QPlainTextEdit(box);
    memo->setObjectName(QStringLiteral("DBM_Parametry"));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bindControl(memo, QStringLiteral("Parametry"));
    auto *paramsButton = new QToolButton(box);
    paramsButton->setObjectName(QStringLiteral("B_EditovatParametry"));
    paramsButton->setDefaultAction(A_EditovatParametry);
    paramsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *paramsHead = new QHBoxLayout;
    paramsHead->addWidget(makeLabel(gtr("Parametry"), box));
    paramsHead->addStretch(1);
    paramsHead->addWidget(paramsButton);
    grid->addLayout(paramsHead, row++, 0, 1, 2);
    grid->addWidget(memo, row++, 0, 1, 2);
    // The counter has already moved past the memo, so row - 1 is the memo's own row, which gets
    // the spare height.
    grid->setRowStretch(row - 1, 1);

    auto *computer = new TDBComboBox(box);
    computer->setObjectName(QStringLiteral("DBCB_NazevPocitace"));
    computer->setEditable(true);
    bindControl(computer, QStringLiteral("NazevPocitace"));
    // The helper's name for this label is L_NazevPocitace, the same as the key used here; label
    // and box are registered separately so that both disappear under the restriction.
    m_restricted.insert(QStringLiteral("L_NazevPocitace"), labelled(computer, "Název počítače", false));
    m_restricted.insert(computer->objectName(), computer);

    // The remote broker.
    DBCB_useRemoteBroker = new TDBCheckBox(gtr("Použít vzdáleného zprostředkovatele"), box);
    DBCB_useRemoteBroker->setObjectName(QStringLiteral("DBCB_useRemoteBroker"));
    bindControl(DBCB_useRemoteBroker, QStringLiteral("useRemoteBroker"));
    // The signal clicked comes from the user, so loading a record with a different value does not
    // run UpdateControls from here.
    connect(DBCB_useRemoteBroker, &QCheckBox::clicked, this, [this] { runGuarded([this] { UpdateControls(); }); });
    grid->addWidget(DBCB_useRemoteBroker, row++, 0, 1, 2);
    auto *broker = new QHBoxLayout;
    grid->addLayout(broker, row++, 0, 1, 2);
    auto *brokerHost = new TDBEdit(box);
    brokerHost->setObjectName(QStringLiteral("DBE_remoteBrokerHost"));
    bindControl(brokerHost, QStringLiteral("remoteBrokerHost"));
    auto *brokerPort = new TDBEdit(box);
    brokerPort->setObjectName(QStringLiteral("DBE_remoteBrokerPort"));
    brokerPort->setMaximumWidth(80);
    bindControl(brokerPort, QStringLiteral("remoteBrokerPort"));
    DBCB_remoteBrokerLineCode = new TDBComboBox(box);
    DBCB_remoteBrokerLineCode->setObjectName(QStringLiteral("DBCB_remoteBrokerLineCode"));
    DBCB_remoteBrokerLineCode->setEditable(true);
    bindControl(DBCB_remoteBrokerLineCode, QStringLiteral("remoteBrokerLineCode"));
    auto *lHostB = makeLabel(gtr("Hostitel"), box);
    lHostB->setObjectName(QStringLiteral("L_remoteBrokerHost"));
    auto *lPortB = makeLabel(gtr("Port"), box);
    lPortB->setObjectName(QStringLiteral("L_remoteBrokerPort"));
    auto *lLine = makeLabel(gtr("Kód linky"), box);
    lLine->setObjectName(QStringLiteral("L_remoteBrokerLineCode"));
    // Labels keep their natural width, and the edits share what is left. The casts bring the
    // different types to one, as the braced list requires.
    for (QWidget *w : {static_cast<QWidget *>(lHostB), static_cast<QWidget *>(brokerHost),
                       static_cast<QWidget *>(lPortB), static_cast<QWidget *>(brokerPort),
                       static_cast<QWidget *>(lLine), static_cast<QWidget *>(DBCB_remoteBrokerLineCode)})
        broker->addWidget(w, qobject_cast<QLabel *>(w) ? 0 : 1);
    // This list holds the host and the port of the broker. The line code and its label are not in
    // it; they are entered only among the restricted widgets below.
    m_brokerControls = {lHostB, brokerHost, lPortB, brokerPort};
    for (QWidget *w : {static_cast<QWidget *>(DBCB_useRemoteBroker), static_cast<QWidget *>(lHostB),
                       static_cast<QWidget *>(brokerHost), static_cast<QWidget *>(lPortB),
                       static_cast<QWidget *>(brokerPort), static_cast<QWidget *>(lLine),
                       static_cast<QWidget *>(DBCB_remoteBrokerLineCode)})
        m_restricted.insert(w->objectName(), w);

    // The masks.
    auto *masks = new QWidget(box);
    masks->setObjectName(QStringLiteral("P_Masky"));
    auto *maskLayout = new QHBoxLayout(masks);
    maskLayout->setContentsMargins(0, 0, 0, 0);
    L_MaskaCtecek = makeLabel(QString(), masks);
    L_MaskaCtecek->setObjectName(QStringLiteral("L_MaskaCtecekHodnota"));
    L_MaskaRele = makeLabel(QString(), masks);
    L_MaskaRele->setObjectName(QStringLiteral("L_MaskaReleHodnota"));
    // A long list of relays or readers wraps instead of widening the form.
    for (QLabel *value : {L_MaskaCtecek, L_MaskaRele})
        value->setWordWrap(true);
    maskLayout->addWidget(makeLink(gtr("Maska čteček"), A_NastaveniMaskyCtecek, masks));
    maskLayout->addWidget(L_MaskaCtecek, 1);
    maskLayout->addWidget(makeLink(gtr("Maska relé"), A_NastaveniMaskyRele, masks));
    maskLayout->addWidget(L_MaskaRele, 1);
    grid->addWidget(masks, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Hiding the panel hides the links and both values inside it, so they need no entries of their
    // own.
    m_restricted.insert(masks->objectName(), masks);
    // The two value labels are not bound to fields and would keep an old text. They are refreshed
    // after a change of any field, as the signal's arguments are not looked at.
    connect(GetDataSet(), &TDataSet::fieldChanged, this, [this] { updateMaskTexts(); });
}

void TForm_Terminal::buildMailPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *box = new QGroupBox(gtr("Nastavení odesílání načtených dat e-mailem"), page);
    outer->addWidget(box);
    outer->addStretch(1);
    auto *grid = new QGridLayout(box);
    auto *send = new TDBCheckBox(gtr("Odesílat načtená data e-mailem"), box);
    send->setObjectName(QStringLiteral("DBCB_OdesilatNactenaDataMailem"));
    QFont bold = send->font();
    bold.setBold(true);
    send->setFont(bold);
    bindControl(send, QStringLiteral("OdesilatNactenaDataMailem"));
    grid->addWidget(send, 0, 0, 1, 2);
    const struct {
        const char *name, *label, *field;
    } edits[] = {
        {"DBE_MAILSoubor", "Mail soubor", "MAILSoubor"}, {"DBE_SMTPServer", "SMTP server", "SMTPServer"},
        {"DBE_SMTPport", "Port", "SMTPport"},           {"DBE_Odesilatel", "Odesílatel", "Odesilatel"},
        {"DBE_Prijemce", "Příjemce", "Prijemce"},       {"DBE_Uzivatel", "Uživatel", "Uzivatel"},
        {"DBE_Heslo", "Heslo", "Heslo"},
    };
    int row = 1;
    for (const auto &e : edits) {
        auto *edit = new TDBEdit(box);
        edit->setObjectName(QLatin1String(e.name));
        grid->addWidget(makeLabel(gtr(e.label), box), row, 0);
        grid->addWidget(edit, row++, 1);
        bindControl(edit, QLatin1String(e.field));
        // The password row is recognised by its object name, so renaming it in the table above
        // would make the password readable. The echo mode affects only the display; the box stays
        // bound to the field with its real value.
        if (qstrcmp(e.name, "DBE_Heslo") == 0) {
            // The mailbox password is never shown.
            edit->setEchoMode(QLineEdit::Password);
            DBE_Heslo = edit;
        }
    }
    grid->setColumnStretch(1, 1);
}

void TForm_Terminal::buildStatusPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    // Builds one box of read-only values, each named after its field, such as DBE_INF_MAC_Adresa.
    // The edits are read-only but not disabled, so their text can still be selected and copied.
    // Adding a value takes only another pair of label and field.
    auto group = [&](const char *title, std::initializer_list<std::pair<const char *, const char *>> fields) {
        auto *box = new QGroupBox(gtr(title), page);
        outer->addWidget(box);
        auto *grid = new QGridLayout(box);
        int row = 0;
        for (const auto &[label, field] : fields) {
            auto *edit = new TDBEdit(box);
            edit->setObjectName(QStringLiteral("DBE_") + QLatin1String(field));
            edit->setReadOnly(true);
            grid->addWidget(makeLabel(gtr(label), box), row, 0);
            grid->addWidget(edit, row++, 1);
            bindControl(edit, QLatin1String(field));
        }
        grid->setColumnStretch(1, 1);
    };
    group("Stav terminálu", {{"Čas posledního úspešného načtení", "CasPoslednihoNacteni"},
                             {"Počet neúspěšných načtení", "NeuspesnychNacteni"},
                             {"Čas posledního úspešného nastavení", "CasPoslednihoNastaveni"},
                             {"Počet neúspěšných nastavení", "NeuspesnychNastaveni"},
                             {"Čas posledního úspešného testu spojení", "CasPoslednihoTestuSpojeni"},
                             {"Počet neúspěšných testů spojení", "NeuspesnychTestuSpojeni"}});
    group("Informace terminálu", {{"Verze firmware", "INF_VerzeFirmware"},
                                  {"Sériové číslo", "INF_SerioveCislo"},
                                  {"MAC adresa", "INF_MAC_Adresa"},
                                  {"Počet operací", "INF_PocetOperaci"},
                                  {"Počet uživatelů", "INF_PocetOsob"},
                                  {"Počet záznamů salda/nastavení práv", "INF_PocetSalda"},
                                  {"Počet datových záznamů", "INF_PocetDatovychZaznamu"}});
    outer->addStretch(1);
}

// Works on what is already built, so the pages, the tree and the list actions must exist before it
// is called. It has no way back: the nodes are deleted, and nothing here enables or shows anything
// again.
void TForm_Terminal::applyMaintenanceRestriction()
{
    // Hiding the tool bar alone would not do, because an action's shortcut works without a visible
    // button; the actions are disabled themselves.
    for (QAction *a : {A_NewRecord, A_NewRecordFromCopy, A_DeleteRecord, A_NewRecord_F4, A_DeleteRecord_F8})
        a->setEnabled(false);
    toolBar()->setEnabled(false);
    toolBar()->hide();
    for (QWidget *w : std::as_const(m_restricted))
        w->hide();
    // The order of the numbers matters: pgSkupiny and pgOsoby are children of pgPristupy, and
    // deleting a tree item deletes its children. With the parent first, m_nodes would still hold
    // pointers to the deleted children, and they would be deleted twice. Taking a node out of the
    // map also makes showPage ignore its number; the page itself stays in the tab widget.
    for (int number : {pgEmail, pgSkupiny, pgOsoby, pgPristupy, pgOperaceSkupiny, pgSeznamOsob})
        delete m_nodes.take(number);
    // The page of permitted operations keeps its node, so its list can still be viewed. Its
    // editing actions are disabled, which stops their shortcuts, and hidden, which removes them
    // where they are offered.
    for (QAction *a : {A_PridejOperaci, A_PridejVsechnyOperace, A_ZrusOperaci, A_ZrusVsechnyOperace,
                       A_MoveUp_PovolenaOperaceTerminalu, A_MoveDown_PovolenaOperaceTerminalu}) {
        a->setEnabled(false);
        a->setVisible(false);
    }
}
