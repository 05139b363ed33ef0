#pragma once
// The report designer: the template's page with its bands as stripes and the
// objects on them, placed, moved and sized with the mouse or the keyboard;
// a panel of the selected object's (band's, page's) properties; the tree of
// data fields, variables and system values to drag onto a band; the script;
// undo and redo of every change; a live preview of the report with its data.
// Saving hands the template to the caller, which may refuse it; "Uložit
// jako" writes it to a file of the user's choice.

#include "TBandReport.h"

#include <QDialog>
#include <QUndoStack>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QVBoxLayout;
class TDesignerScene;
class TDesignerView;
class TPreparedReport;

class TReportDesignerForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportDesignerForm(std::unique_ptr<TBandReport> report, QWidget *parent = nullptr);
    ~TReportDesignerForm() override;

    const TBandReport &report() const { return *m_report; }

    // The data sets of the tree: their names and fields.
    struct DataSet {
        QString name;
        QStringList fields;
    };
    void setDataSets(const std::vector<DataSet> &dataSets);

    // A plain save: the caller stores the template; false refuses the save.
    std::function<bool(const TBandReport &report)> onSave;
    // Prepares the report with its data for the live preview.
    std::function<std::shared_ptr<TPreparedReport>(const TBandReport &report)> onPreview;
    // The file a "save as" writes (empty: cancelled); replaced by tests.
    std::function<QString(const QString &suggested)> chooseFile;

    // The operations of the tools and keys (also what tests drive).
    TReportBand &addBand(TBandKind kind);
    TReportObject &addObject(TReportObjectKind kind, const QString &bandName, const QPointF &position);
    // A text dropped on the band under the point of the page; nullptr when no band is there.
    TReportObject *dropText(const QPointF &scenePosition, const QString &text);
    bool select(const QString &name);
    QString selectedName() const;
    void moveSelected(int dx, int dy);
    void resizeSelected(int dw, int dh);
    void deleteSelected();
    // Sets a property of the selection (page when nothing is selected); false when refused.
    bool setProperty(const QString &name, const QString &value);
    void setScript(const QString &text);
    bool canUndo() const { return m_undo.canUndo(); }
    void undo();
    void redo();
    // True when the caller took the template.
    bool save();
    bool saveAs();
    bool savedOnce() const { return m_savedOnce; }
    bool modified() const { return m_modified; }
    // Prepares and shows the preview now; the error text when it failed.
    QString refreshPreview();
    int previewPageCount() const { return m_previewPages; }
    // The text of the data tree item for a field ("[MainDataSet.\"F\"]").
    static QString fieldText(const QString &dataSet, const QString &field);

    // The designer's page point of a band's top left corner.
    QPointF bandOrigin(const QString &bandName) const;
    void zoom(double factor);

    // Restores a state (undo and redo).
    void restore(const QByteArray &xml);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void rebuildScene();
    void fillDataTree();
    void fillProperties();
    void commit(const QString &what);
    TReportObject *selectedObject() const;
    TReportBand *selectedBand() const;
    TReportBand *bandOf(const TReportObject *object) const;
    TReportPage &page() const { return *m_report->pages.front(); }

    std::unique_ptr<TBandReport> m_report;
    QUndoStack m_undo;
    QByteArray m_snapshot;
    QString m_selected;
    bool m_modified = false;
    bool m_savedOnce = false;
    bool m_restoring = false;
    bool m_filling = false;
    std::vector<DataSet> m_dataSets;
    int m_previewPages = 0;
    // Where the designer shows each band: the bands one below another in the
    // order of their tops, each with its caption.
    std::vector<std::pair<TReportBand *, double>> m_bandRows;

    TDesignerScene *m_scene = nullptr;
    TDesignerView *m_view = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTableWidget *m_properties = nullptr;
    QPlainTextEdit *m_script = nullptr;
    QTabWidget *m_tabs = nullptr;
    QScrollArea *m_previewArea = nullptr;
    QWidget *m_previewPagesWidget = nullptr;
    QVBoxLayout *m_previewLayout = nullptr;
    QLabel *m_status = nullptr;
};
