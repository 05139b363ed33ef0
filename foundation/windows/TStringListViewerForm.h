#pragma once
// Shows the lines of a string list read-only and saves them to a text file
// (change lists, restructuring protocols, task results).

#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QPlainTextEdit;
class QToolBar;

// Saves the text to the file as UTF-8 lines. An existing file is replaced only
// when confirmOverwrite (given the file name) agrees. Answers whether the file
// was written; a failed write raises EWriteError with the file's name.
bool saveViewerText(const QString &fileName, const QString &text,
                    const std::function<bool(const QString &)> &confirmOverwrite);

class TStringListViewerForm : public QWidget {
    Q_OBJECT
public:
    TStringListViewerForm(QWidget *owner, const QStringList &strings);

    QAction *A_SaveToFile;
    QAction *A_Close;
    QPlainTextEdit *Memo;

    // Closing a viewer that is not shown modally frees it.
    void setShownModally(bool modal) { m_modal = modal; }

public slots:
    void A_SaveToFileExecute();
    void A_CloseExecute();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    static constexpr QSize kDesignedSize {584, 364};
    void fitToLines(const QStringList &strings, int toolBarHeight);

    bool m_modal = false;
};

// Creates the viewer with the lines; modal: shown and freed before returning,
// else shown and freed when closed (the viewer is then returned).
TStringListViewerForm *ShowStringListViewer(const QString &caption, const QStringList &strings, bool showModal,
                                            bool stayOnTop);
