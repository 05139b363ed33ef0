/*
 * Runs the template designer window: a page canvas, a data tree, a script editor, a property table
 * and a preview, over one TBandReport that the form owns. An edit changes the report directly,
 * then rebuilds the scene and calls commit(), which compares the template's XML with the last
 * snapshot and pushes an undo step if they differ. Undo and redo read such a snapshot into a new
 * report, so pointers to bands and objects do not survive them and the selection is kept by name.
 * m_restoring and m_filling mute the signals that the form's own updates of its widgets raise.
 */
#include "TReportDesignerForm.h"

#include "DesignerItems.h"
#include "DesignerProperties.h"
#include "GMessags.h"
#include "ReportTemplateXml.h"
#include "TPreparedReport.h"
#include "TReportPreviewForm.h"
#include "TReportRenderer.h"
#include "WholeSaveFile.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One step of the undo stack: the template before and after a change.
class SnapshotCommand : public QUndoCommand {
public:
    // Holds two whole templates as XML instead of the difference, so one class serves for any kind
    // of edit.
    SnapshotCommand(TReportDesignerForm *form, QByteArray before, QByteArray after, const QString &text)
        : QUndoCommand(text), m_form(form), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_form->restore(m_before); }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, when the report already has the change.
        // Restoring at that point would replace the report while addBand, addObject and dropText
        // still hold references into it, which they return to their callers.
        if (m_first)
            m_first = false; // the change is already made
        else
            m_form->restore(m_after);
    }

private:
    // Not owned. The form owns the undo stack, and through it this command.
    TReportDesignerForm *m_form;
    QByteArray m_before, m_after;
    bool m_first = true;
};

// The data tree: its items drag the text they stand for.
class DataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // The text to drag is kept under Qt::UserRole. Headings and queries have none, and returning
    // null for them keeps the view from starting a drag. The first item alone is used. The text
    // goes in twice, under the designer's own type and as plain text; the caller takes over the
    // returned object.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty() || items.front()->data(0, Qt::UserRole).toString().isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(TDesignerView::dragMimeType(), items.front()->data(0, Qt::UserRole).toString().toUtf8());
        data->setText(items.front()->data(0, Qt::UserRole).toString());
        return data;
    }
};

// The name shown to the user in the band menu. It is separate from TReportBand::kindName(), which
// addBand uses to build band names and which therefore must not be translated.
QString kindCaption(TBandKind kind)
{
    switch (kind) {
    case TBandKind::ReportTitle: return QObject::tr("Titul sestavy");
    case TBandKind::PageHeader: return QObject::tr("Záhlaví stránky");
    case TBandKind::ColumnHeader: return QObject::tr("Záhlaví sloupců");
    case TBandKind::GroupHeader: return QObject::tr("Záhlaví skupiny");
    case TBandKind::MasterData: return QObject::tr("Data");
    case TBandKind::GroupFooter: return QObject::tr("Zápatí skupiny");
    case TBandKind::ReportSummary: return QObject::tr("Souhrn sestavy");
    case TBandKind::PageFooter: return QObject::tr("Zápatí stránky");
    }
    return {};
}

} // namespace

// The report must not be null. A page has to exist before the scene and the properties are filled,
// since both read page(), and buildUi() has to run before them because it creates the widgets they
// write to.
TReportDesignerForm::TReportDesignerForm(std::unique_ptr<TBandReport> report, QWidget *parent)
    : QDialog(parent), m_report(std::move(report))
{
    if (m_report->pages.empty())
        m_report->addPage();
    setObjectName(QStringLiteral("TReportDesignerForm"));
    setWindowTitle(tr("Návrh sestavy: %1").arg(m_report->name));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildUi();
    // The starting point for commit(). Taken after the page was added, so that page does not count
    // as a change by the user.
    m_snapshot = ReportTemplateXml::write(*m_report);
    rebuildScene();
    fillDataTree();
    fillProperties();
    // Kept as a replaceable function that returns the chosen path, or an empty string when the
    // user cancels. The dialog's own overwrite question is switched off because saveAs() puts the
    // path to mayWrite() afterwards.
    chooseFile = [this](const QString &suggested) {
        QFileDialog dialog(this, tr("Uložit sestavu jako"), suggested, tr("Šablony sestav (*.xml);;Všechny soubory (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
}

TReportDesignerForm::~TReportDesignerForm()
{
    // The scene goes with the window's children, after the template: it must
    // not tell the window about its items going.
    disconnect(m_scene, nullptr, this, nullptr);
    m_scene->changed = nullptr;
    // Deleted here, the scene goes while m_report is still alive; its items point to the report's
    // bands and objects.
    delete m_scene;
    m_undo.clear();
}

// Called once, from the constructor. The handlers connected here reach members that are created
// further down, which works because they run only after the table is filled or the user acts.
void TReportDesignerForm::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);

    // Adds a button to the tool bar, with an object name by which it can be found and a shortcut
    // if one is given.
    const auto action = [&](const QString &text, const QString &name, auto slot, QKeySequence key = {}) {
        QAction *a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    action(tr("Uložit"), QStringLiteral("A_Save"), [this] { save(); }, QKeySequence::Save);
    action(tr("Uložit jako..."), QStringLiteral("A_SaveAs"), [this] { saveAs(); });
    bar->addSeparator();
    action(tr("Zpět"), QStringLiteral("A_Undo"), [this] { undo(); }, QKeySequence::Undo);
    action(tr("Znovu"), QStringLiteral("A_Redo"), [this] { redo(); }, QKeySequence::Redo);
    bar->addSeparator();
    auto *bandButton = new QToolButton(bar);
    bandButton->setText(tr("Přidat band"));
    bandButton->setPopupMode(QToolButton::InstantPopup);
    auto *bandMenu = new QMenu(bandButton);
    for (TBandKind kind : {TBandKind::ReportTitle, TBandKind::PageHeader, TBandKind::ColumnHeader,
                           TBandKind::GroupHeader, TBandKind::MasterData, TBandKind::GroupFooter,
                           TBandKind::ReportSummary, TBandKind::PageFooter})
        bandMenu->addAction(kindCaption(kind), this, [this, kind] { addBand(kind); });
    bandButton->setMenu(bandMenu);
    bar->addWidget(bandButton);
    const struct { const char *caption; TReportObjectKind kind; } tools[] = {
        {"Text", TReportObjectKind::Memo},          {"Čára", TReportObjectKind::Line},
        {"Obrázek", TReportObjectKind::Picture},    {"Graf", TReportObjectKind::Chart},
        {"Čárový kód", TReportObjectKind::Barcode}, {"Zaškrtávátko", TReportObjectKind::CheckBox},
        {"Formátovaný text", TReportObjectKind::RichText},
    };
    for (const auto &t : tools) {
        // Copied for the lambda: t refers to a local array that is gone by the time the button is
        // clicked.
        const TReportObjectKind kind = t.kind;
        bar->addAction(tr(t.caption), this, [this, kind] {
            // The new object goes into the selected band, else the band of the selected object,
            // else the first band of the page. On a page without bands a data band is added first;
            // that call commits on its own, so such a click makes two undo steps.
            TReportBand *band = selectedBand();
            if (!band && selectedObject())
                band = bandOf(selectedObject());
            if (!band && !page().bands.empty())
                band = page().bandsInOrder().front();
            if (!band)
                band = &addBand(TBandKind::MasterData);
            addObject(kind, band->name, QPointF(8, 4));
        });
    }
    action(tr("Smazat"), QStringLiteral("A_Delete"), [this] { deleteSelected(); });
    bar->addSeparator();
    // The two factors cancel out: 1.25 times 0.8 is 1, so zooming in and out once returns to the
    // same scale.
    action(tr("Zvětšit"), QStringLiteral("A_ZoomIn"), [this] { zoom(1.25); }, QKeySequence::ZoomIn);
    action(tr("Zmenšit"), QStringLiteral("A_ZoomOut"), [this] { zoom(0.8); }, QKeySequence::ZoomOut);
    bar->addSeparator();
    action(tr("Náhled"), QStringLiteral("A_Preview"), [this] {
        // The preview needs a callback that prepares the report; without one the button does
        // nothing.
        if (!onPreview)
            return;
        try {
            TReportPreviewForm::showReport(onPreview(*m_report), this);
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    });

    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    m_tree = new DataTree(split);
    m_tree->setObjectName(QStringLiteral("DataTree"));
    m_tree->setHeaderLabel(tr("Data"));
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);

    m_tabs = new QTabWidget(split);
    m_scene = new TDesignerScene(this);
    // Items report a change from inside their own mouse handling: the scene
    // is rebuilt after that has returned.
    m_scene->changed = [this](const QString &what) {
        // The call is queued, so what is captured by value: the reference passed in may be gone
        // when it runs. With the form as context, Qt drops a waiting call if the form is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this, what] {
                rebuildScene();
                commit(what);
            },
            Qt::QueuedConnection);
    };
    m_view = new TDesignerView(m_scene, m_tabs);
    m_view->setObjectName(QStringLiteral("PageView"));
    m_view->scale(1.25, 1.25);
    m_view->onArrow = [this](int dx, int dy, bool resize) { resize ? resizeSelected(dx, dy) : moveSelected(dx, dy); };
    m_view->onDelete = [this] { deleteSelected(); };
    m_view->onDrop = [this](const QPointF &p, const QString &text) { dropText(p, text); };
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        // rebuildScene() clears the scene and selects items again, which raises this signal too.
        // Without the test, clearing would wipe m_selected before the new items could be matched
        // with it.
        if (m_restoring)
            return;
        // With several items selected, the first in the list is the one the panel and the commands
        // work on. With none, the name is empty and the panel shows the page.
        const QList<QGraphicsItem *> items = m_scene->selectedItems();
        m_selected.clear();
        if (!items.isEmpty()) {
            if (auto *o = dynamic_cast<TDesignerObjectItem *>(items.front()))
                m_selected = o->object()->name;
            else if (auto *b = dynamic_cast<TDesignerBandItem *>(items.front()))
                m_selected = b->band()->name;
        }
        fillProperties();
    });
    m_tabs->addTab(m_view, tr("Stránka"));
    m_script = new QPlainTextEdit(m_tabs);
    m_script->setObjectName(QStringLiteral("ScriptEdit"));
    m_script->setFont(QFont(QStringLiteral("Monospace")));
    m_script->setPlainText(m_report->scriptText);
    auto *scriptTimer = new QTimer(this);
    scriptTimer->setSingleShot(true);
    scriptTimer->setInterval(600);
    // Each change restarts the 600 ms timer, so a run of typing becomes one undo step. Changes at
    // 0, 300 and 500 ms lead to a single setScript() call at about 1100 ms. Text put in by
    // restore() or setScript() must not start the timer.
    connect(m_script, &QPlainTextEdit::textChanged, scriptTimer, [scriptTimer, this] {
        if (!m_restoring)
            scriptTimer->start();
    });
    connect(scriptTimer, &QTimer::timeout, this, [this] { setScript(m_script->toPlainText()); });
    m_tabs->addTab(m_script, tr("Skript"));
    m_previewArea = new QScrollArea(m_tabs);
    m_previewArea->setObjectName(QStringLiteral("LivePreview"));
    m_previewPagesWidget = new QWidget;
    m_previewLayout = new QVBoxLayout(m_previewPagesWidget);
    m_previewArea->setWidget(m_previewPagesWidget);
    m_previewArea->setWidgetResizable(true);
    m_tabs->addTab(m_previewArea, tr("Náhled s daty"));
    // The preview is prepared when its tab comes up, and by commit() while it is in front, so
    // editing on the other tabs does not pay for it.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_previewArea)
            refreshPreview();
    });

    m_properties = new QTableWidget(0, 2, split);
    m_properties->setObjectName(QStringLiteral("Properties"));
    m_properties->setHorizontalHeaderLabels({tr("Vlastnost"), tr("Hodnota")});
    m_properties->horizontalHeader()->setStretchLastSection(true);
    m_properties->verticalHeader()->hide();
    connect(m_properties, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // fillProperties() writes cells as well, and without m_filling its own writes would come
        // back here as edits.
        if (m_filling || column != 1)
            return;
        // The cell shows a translated caption; the property name that setProperty() understands is
        // in its user data.
        const QString name = m_properties->item(row, 0)->data(Qt::UserRole).toString();
        if (!setProperty(name, m_properties->item(row, 1)->text())) {
            m_status->setText(tr("Hodnotu vlastnosti %1 nelze použít.").arg(name));
            // Brings the old value back into the cell after a refusal.
            fillProperties();
        }
    });
    // Index 1 is the tab widget, the second child created in the splitter; it takes the extra
    // width when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800, 260});

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    layout->addWidget(m_status);
    resize(1200, 800);
}

// Keeps a copy of the list. Besides the tree, addBand() uses it to give a new data band the first
// data set.
void TReportDesignerForm::setDataSets(const std::vector<DataSet> &dataSets)
{
    m_dataSets = dataSets;
    fillDataTree();
}

// Quotes inside a field name are doubled: data set Orders and field a"b give [Orders."a""b"]. Both
// values go into one arg() call, so a %2 inside a data set name is not taken for a placeholder.
QString TReportDesignerForm::fieldText(const QString &dataSet, const QString &field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, QString(field).replace(u'"', QLatin1String("\"\"")));
}

// Built anew from the data sets and from the queries and variables of the current report, so it
// has to run again when either is replaced. An item can be dragged only if it is given a text
// under Qt::UserRole.
void TReportDesignerForm::fillDataTree()
{
    m_tree->clear();
    for (const DataSet &ds : m_dataSets) {
        auto *top = new QTreeWidgetItem(m_tree, {ds.name});
        for (const QString &f : ds.fields) {
            auto *item = new QTreeWidgetItem(top, {f});
            item->setData(0, Qt::UserRole, fieldText(ds.name, f));
        }
        top->setExpanded(true);
    }
    for (const TReportQuery &q : m_report->queries)
        new QTreeWidgetItem(m_tree, {q.name + tr(" (dotaz)")});
    auto *variables = new QTreeWidgetItem(m_tree, {tr("Proměnné")});
    QTreeWidgetItem *category = variables;
    for (const TReportVariable &v : m_report->variables) {
        // A variable whose name starts with a space is a heading for those after it. The list "
        // Totals", "Sum" puts Sum under Totals; variables before the first heading stay directly
        // under the common node.
        if (v.name.startsWith(u' ')) {
            category = new QTreeWidgetItem(variables, {v.name.trimmed()});
            continue;
        }
        auto *item = new QTreeWidgetItem(category, {v.name});
        item->setData(0, Qt::UserRole, QStringLiteral("[<%1>]").arg(v.name));
    }
    variables->setExpanded(true);
    auto *system = new QTreeWidgetItem(m_tree, {tr("Systémové")});
    for (const char *name : {"PAGE#", "TOTALPAGES#", "LINE#", "DATE", "TIME"}) {
        auto *item = new QTreeWidgetItem(system, {QString::fromLatin1(name)});
        item->setData(0, Qt::UserRole, QStringLiteral("[%1]").arg(QString::fromLatin1(name)));
    }
}

// Throws the items away and makes new ones from the report, then selects those that match
// m_selected. Every change of bands or objects has to be followed by this call, because items and
// m_bandRows hold plain pointers into the report.
void TReportDesignerForm::rebuildScene()
{
    // Mutes the selection handler and commit(). The flag is simply set to false at the end, so a
    // caller that needs it set for longer cannot keep it across this call.
    m_restoring = true;
    m_scene->clear();
    const double width = page().printableWidth();
    double bottom = 0;
    m_bandRows.clear();
    for (TReportBand *band : page().bandsInOrder()) {
        // y is where the band's own area starts, below its caption. With a first band 40 high, the
        // second one starts at kCaption + 40 + 6 + kCaption.
        const double y = bottom + TDesignerBandItem::kCaption;
        m_bandRows.emplace_back(band, y);
        auto *bandItem = new TDesignerBandItem(band, width, y);
        m_scene->addItem(bandItem);
        if (band->name == m_selected)
            bandItem->setSelected(true);
        for (const auto &o : band->objects) {
            // A child of the band's item, so it is deleted together with it when the scene is
            // cleared.
            auto *item = new TDesignerObjectItem(o.get(), bandItem);
            if (o->name.compare(m_selected, Qt::CaseInsensitive) == 0)
                item->setSelected(true);
        }
        bottom = y + band->height + 6;
    }
    // Leaves 20 free on the left, right and top and 40 below: with width 700 and bottom 300 the
    // scene runs from -20 to 720 and from -20 to 340.
    m_scene->setSceneRect(QRectF(-20, -20, width + 40, bottom + 60));
    m_restoring = false;
}

// Shows the selected object, else the selected band, else the page, in the same order in which
// setProperty() picks its target. The two must agree, or an edit would go to something other than
// what is shown.
void TReportDesignerForm::fillProperties()
{
    m_filling = true;
    std::vector<DesignerProperties::Property> props;
    if (TReportObject *o = selectedObject())
        props = DesignerProperties::ofObject(*o);
    else if (TReportBand *b = selectedBand())
        props = DesignerProperties::ofBand(*b);
    else
        props = DesignerProperties::ofPage(page());
    m_properties->setRowCount(int(props.size()));
    for (int i = 0; i < int(props.size()); ++i) {
        // Shown in the user's words, known by its name.
        auto *name = new QTableWidgetItem(DesignerProperties::caption(props[size_t(i)].name));
        name->setData(Qt::UserRole, props[size_t(i)].name);
        name->setToolTip(props[size_t(i)].name);
        // Enabled but not editable, so the user can change the value column only.
        name->setFlags(Qt::ItemIsEnabled);
        m_properties->setItem(i, 0, name);
        m_properties->setItem(i, 1, new QTableWidgetItem(props[size_t(i)].value));
    }
    m_filling = false;
}

// Called after the report has been changed, never before: the difference from m_snapshot is what
// makes the undo step. A call that changed nothing in the XML, such as setting a value to what it
// already was, adds no step and does not mark the template as modified.
void TReportDesignerForm::commit(const QString &what)
{
    if (m_restoring)
        return;
    QByteArray now = ReportTemplateXml::write(*m_report);
    if (now == m_snapshot)
        return;
    // The command copies both texts before now is moved into m_snapshot on the next line; the
    // order matters.
    m_undo.push(new SnapshotCommand(this, m_snapshot, now, what));
    m_snapshot = std::move(now);
    m_modified = true;
    fillProperties();
    if (m_tabs->currentWidget() == m_previewArea)
        refreshPreview();
}

// Reads the XML into a local first, so the present report stays in place until the new one is
// complete. Assigning it destroys the old report, and until rebuildScene() runs the scene items
// and m_bandRows still point into that, so nothing in between may use them.
void TReportDesignerForm::restore(const QByteArray &xml)
{
    auto restored = ReportTemplateXml::read(xml);
    m_report = std::move(restored);
    m_snapshot = xml;
    // Undoing after a save makes the template differ from the saved one again.
    m_modified = true;
    m_restoring = true;
    // Setting the text resets the editor's cursor and its own undo history, so it is done only
    // when the script really differs.
    if (m_script->toPlainText() != m_report->scriptText)
        m_script->setPlainText(m_report->scriptText);
    m_restoring = false;
    // The selected band or object may not exist in the restored template, for example after
    // undoing its creation.
    if (!m_report->findObject(m_selected) && !m_report->findBand(m_selected))
        m_selected.clear();
    rebuildScene();
    fillDataTree();
    fillProperties();
}

void TReportDesignerForm::undo()
{
    m_undo.undo();
}

void TReportDesignerForm::redo()
{
    m_undo.redo();
}

// Looked up by name at each call, because restore() replaces the objects. The pointer must not be
// kept across an undo or redo.
TReportObject *TReportDesignerForm::selectedObject() const
{
    return m_selected.isEmpty() ? nullptr : m_report->findObject(m_selected);
}

TReportBand *TReportDesignerForm::selectedBand() const
{
    return m_selected.isEmpty() ? nullptr : m_report->findBand(m_selected);
}

// Finds the owner by comparing addresses, on the current page; null when the object is not there.
TReportBand *TReportDesignerForm::bandOf(const TReportObject *object) const
{
    for (const auto &b : page().bands)
        for (const auto &o : b->objects)
            if (o.get() == object)
                return b.get();
    return nullptr;
}

QString TReportDesignerForm::selectedName() const
{
    return m_selected;
}

// An unknown name is refused and the present selection stays as it was.
bool TReportDesignerForm::select(const QString &name)
{
    if (!m_report->findObject(name) && !m_report->findBand(name))
        return false;
    m_selected = name;
    rebuildScene();
    fillProperties();
    return true;
}

// Adds the band, selects it and commits it as one undo step. The returned reference holds until
// undo, redo or deletion.
TReportBand &TReportDesignerForm::addBand(TBandKind kind)
{
    const QString prefix = kind == TBandKind::MasterData ? QStringLiteral("MasterData") : TReportBand::kindName(kind);
    TReportBand &band = page().addBand(kind, m_report->uniqueName(prefix));
    band.top += TDesignerBandItem::kCaption;
    band.height = kind == TBandKind::MasterData ? 24 : 40;
    // Without any known data set the band gets the name "MainDataSet", so its data set is not left
    // empty.
    if (kind == TBandKind::MasterData)
        band.dataSet = m_dataSets.empty() ? QStringLiteral("MainDataSet") : m_dataSets.front().name;
    m_selected = band.name;
    rebuildScene();
    commit(tr("Nový band"));
    return band;
}

// The position is relative to the top left corner of the band and is rounded to whole units. An
// unknown band throws before anything has been changed.
TReportObject &TReportDesignerForm::addObject(TReportObjectKind kind, const QString &bandName, const QPointF &position)
{
    TReportBand *band = m_report->findBand(bandName);
    if (!band)
        throw TGException(tr("Band %1 neexistuje.").arg(bandName));
    std::unique_ptr<TReportObject> object;
    QString prefix;
    // A new kind needs a case here: object is used right after the switch and would be null
    // without one.
    switch (kind) {
    case TReportObjectKind::Memo: object = std::make_unique<TReportMemo>(); prefix = QStringLiteral("Memo"); break;
    case TReportObjectKind::Line: object = std::make_unique<TReportLine>(); prefix = QStringLiteral("Line"); break;
    case TReportObjectKind::Picture: object = std::make_unique<TReportPicture>(); prefix = QStringLiteral("Picture"); break;
    case TReportObjectKind::Chart: object = std::make_unique<TReportChart>(); prefix = QStringLiteral("Chart"); break;
    case TReportObjectKind::Barcode: object = std::make_unique<TReportBarcode>(); prefix = QStringLiteral("Barcode"); break;
    case TReportObjectKind::CheckBox: object = std::make_unique<TReportCheckBox>(); prefix = QStringLiteral("CheckBox"); break;
    case TReportObjectKind::RichText: object = std::make_unique<TReportRichText>(); prefix = QStringLiteral("Rich"); break;
    }
    object->name = m_report->uniqueName(prefix);
    object->left = std::round(position.x());
    object->top = std::round(position.y());
    // Starting sizes by kind: a line is 100 by 0, a chart 240 by 160, a barcode 100 by 40, a check
    // box 14 by 14 and the others 100 by 18.
    object->width = kind == TReportObjectKind::Line ? 100 : kind == TReportObjectKind::Chart ? 240 : 100;
    object->height = kind == TReportObjectKind::Line ? 0 : kind == TReportObjectKind::Chart ? 160 : 18;
    if (kind == TReportObjectKind::Barcode)
        object->height = 40;
    if (kind == TReportObjectKind::CheckBox)
        object->width = object->height = 14;
    TReportObject &added = band->add(std::move(object));
    // The band grows to hold the object, but does not shrink: a memo at top 30 with height 18
    // makes a band of height 40 grow to 48.
    if (band->height < added.top + added.height)
        band->height = added.top + added.height;
    m_selected = added.name;
    rebuildScene();
    commit(tr("Nový objekt"));
    return added;
}

// Reads the rows noted by the last rebuildScene(). A band that is not on the page gives (0, 0).
QPointF TReportDesignerForm::bandOrigin(const QString &bandName) const
{
    for (const auto &[band, y] : m_bandRows)
        if (band->name.compare(bandName, Qt::CaseInsensitive) == 0)
            return QPointF(0, y);
    return {};
}

void TReportDesignerForm::zoom(double factor)
{
    m_view->scale(factor, factor);
}

TReportObject *TReportDesignerForm::dropText(const QPointF &scenePosition, const QString &text)
{
    // A copy, because addObject() rebuilds the scene and with it empties m_bandRows while this
    // loop is still using its elements.
    const auto rows = m_bandRows;
    for (const auto &[band, y] : rows)
        if (scenePosition.y() >= y && scenePosition.y() <= y + band->height) {
            // The cast is right because a Memo is asked for. A drop at scene y 130 on a band whose
            // area starts at 100 gives the memo a top of 30. A drop on a caption or between bands
            // matches no row and adds nothing.
            auto &memo = static_cast<TReportMemo &>(addObject(
                TReportObjectKind::Memo, band->name, QPointF(scenePosition.x(), scenePosition.y() - y)));
            memo.text = text;
            rebuildScene();
            // addObject() has already committed the empty memo, so the text becomes a second undo
            // step.
            commit(tr("Vložení pole"));
            return &memo;
        }
    return nullptr;
}

// Applies to objects; with a band selected it does nothing. Each call that moves the object is its
// own undo step.
void TReportDesignerForm::moveSelected(int dx, int dy)
{
    if (TReportObject *o = selectedObject()) {
        o->left += dx;
        o->top += dy;
        rebuildScene();
        commit(tr("Posun"));
    }
}

void TReportDesignerForm::resizeSelected(int dw, int dh)
{
    if (TReportObject *o = selectedObject()) {
        // Sizes stop at zero: width 3 with dw -5 gives 0. A band takes the height change alone,
        // since rebuildScene() draws it at the printable width of the page.
        o->width = qMax(0.0, o->width + dw);
        o->height = qMax(0.0, o->height + dh);
        rebuildScene();
        commit(tr("Změna velikosti"));
    } else if (TReportBand *b = selectedBand()) {
        b->height = qMax(0.0, b->height + dh);
        rebuildScene();
        commit(tr("Změna výšky bandu"));
    }
}

void TReportDesignerForm::deleteSelected()
{
    if (TReportObject *o = selectedObject()) {
        TReportBand *band = bandOf(o);
        for (auto it = band->objects.begin(); it != band->objects.end(); ++it)
            if (it->get() == o) {
                // Erasing destroys the object and makes the iterator unusable, hence the break. In
                // the branch below, the band's objects go with it.
                band->objects.erase(it);
                break;
            }
    } else if (TReportBand *b = selectedBand()) {
        for (auto it = page().bands.begin(); it != page().bands.end(); ++it)
            if (it->get() == b) {
                page().bands.erase(it);
                break;
            }
    } else {
        return;
    }
    m_selected.clear();
    rebuildScene();
    commit(tr("Smazání"));
}

// Returns false when the value was refused, and then neither redraws nor commits. A name gets an
// extra check against the other bands and objects.
bool TReportDesignerForm::setProperty(const QString &name, const QString &value)
{
    bool done = false;
    if (TReportObject *o = selectedObject()) {
        done = DesignerProperties::setOnObject(*o, name, value);
        if (done && name == QLatin1String("Name")) {
            // The new name is already in the object when this runs, so a clash is settled by
            // writing the old one back from m_selected.
            if (m_report->findObject(o->name) != o || m_report->findBand(o->name)) {
                o->name = m_selected; // names stay unique
                return false;
            }
            // The selection is a name, so it has to follow the renaming; otherwise the lookups
            // that come next would not find the object.
            m_selected = o->name;
        }
    } else if (TReportBand *b = selectedBand()) {
        done = DesignerProperties::setOnBand(*b, name, value);
        if (done && name == QLatin1String("Name")) {
            if (m_report->findBand(b->name) != b || m_report->findObject(b->name)) {
                b->name = m_selected;
                return false;
            }
            m_selected = b->name;
        }
    } else {
        done = DesignerProperties::setOnPage(page(), name, value);
    }
    if (done) {
        rebuildScene();
        commit(tr("Vlastnost %1").arg(name));
    }
    return done;
}

void TReportDesignerForm::setScript(const QString &text)
{
    if (m_report->scriptText == text)
        return;
    m_report->scriptText = text;
    // When the text came from the editor it is already there. When it came from elsewhere the
    // editor is brought up to date, muted so that this does not start the script timer.
    if (m_script->toPlainText() != text) {
        m_restoring = true;
        m_script->setPlainText(text);
        m_restoring = false;
    }
    commit(tr("Skript"));
}

bool TReportDesignerForm::save()
{
    // Stamped before onSave runs, so the dates are part of what it receives. A createDate of 0
    // means none was set yet, and it gets the same moment.
    m_report->lastChangeDate = Now();
    if (m_report->createDate == 0)
        m_report->createDate = m_report->lastChangeDate;
    // If the callback reports failure, m_modified stays as it was and closing the window asks
    // again. Without a callback the template counts as saved.
    if (onSave && !onSave(*m_report))
        return false;
    m_savedOnce = true;
    m_modified = false;
    m_status->setText(tr("Sestava byla uložena."));
    return true;
}

// Writes the XML to a file the user picks. m_modified is left alone, so exporting does not replace
// save() and closing still asks about changes.
bool TReportDesignerForm::saveAs()
{
    const QString file = chooseFile(m_report->name + QStringLiteral(".xml"));
    if (file.isEmpty() || !ReportExportQuestions::mayWrite(file))
        return false;
    QSaveFile out(file);
    // Gives the error text, or an empty string on success. The steps run in this order and stop at
    // the first failure. QSaveFile puts the new content in place only when it is committed, so a
    // failed open or write leaves an existing file as it was.
    const QString failure = !out.open(QIODevice::WriteOnly) || out.write(ReportTemplateXml::write(*m_report)) < 0
                                ? out.errorString()
                                : commitWhole(out);
    if (!failure.isEmpty()) {
        ErrorMsg(tr("Soubor \"%1\" nelze zapsat: %2").arg(file, failure));
        return false;
    }
    m_status->setText(tr("Sestava byla uložena do souboru %1.").arg(file));
    return true;
}

// Replaces the pages shown with fresh ones from onPreview. Returns the error message, or an empty
// string on success and when there is no callback.
QString TReportDesignerForm::refreshPreview()
{
    // takeAt() returns null once the layout is empty, which ends the loop. The stretch at the end
    // has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_previewLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_previewPages = 0;
    if (!onPreview)
        return QString();
    try {
        const std::shared_ptr<TPreparedReport> prepared = onPreview(*m_report);
        m_previewPages = prepared->pageCount();
        // At most five pages are drawn, while m_previewPages keeps the full count: a report of 12
        // pages shows 5 and counts 12.
        for (int i = 0; i < qMin(prepared->pageCount(), 5); ++i) {
            auto *label = new QLabel(m_previewPagesWidget);
            label->setPixmap(QPixmap::fromImage(TReportRenderer::pageImage(*prepared, i, 72)));
            label->setFrameShape(QFrame::Box);
            m_previewLayout->addWidget(label, 0, Qt::AlignHCenter);
        }
        m_previewLayout->addStretch();
        return QString();
    } catch (const TGException &e) {
        // The message takes its place in the layout, so the user reads the reason where the pages
        // would be.
        auto *label = new QLabel(e.message(), m_previewPagesWidget);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("PreviewError"));
        m_previewLayout->addWidget(label);
        return e.message();
    }
}

// Yes closes only if save() succeeds, No closes and drops the changes, and any other answer keeps
// the window open.
void TReportDesignerForm::closeEvent(QCloseEvent *event)
{
    if (m_modified) {
        switch (CancelQuestMsg(tr("Sestava byla změněna. Uložit změny?"))) {
        case mrYes:
            if (!save()) {
                event->ignore();
                return;
            }
            break;
        case mrNo: break;
        default: event->ignore(); return;
        }
    }
    QDialog::closeEvent(event);
}
