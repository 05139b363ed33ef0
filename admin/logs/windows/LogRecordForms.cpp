/*
 * Shows the current row of a borrowed query and steps through that query without closing. The
 * constructor picks the columns by the kind of log and builds a label for each, then shows the
 * first row through showRow. The four movement actions go through moveQuery, which steps the query
 * and calls showRow again. The query has to outlive the form, as only a reference is kept.
 */
#include "LogRecordForms.h"

#include "GMessags.h"
#include "TDataSet.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TLogRecordForm::TLogRecordForm(QWidget *owner, TDataSet &query, TLogKind kind) : TAbstractForm(owner), m_query(query)
{
    setObjectName(kind == TLogKind::EventLog ? QStringLiteral("LogRecordForm") : QStringLiteral("DBLogRecordForm"));
    setWindowTitle(QStringLiteral("Prohlížení log záznamu události"));
    const bool events = kind == TLogKind::EventLog;
    // These five columns are shown for both logs; the rest depends on the kind.
    QList<QPair<QString, QString>> rows{{QStringLiteral("Identifikátor aplikace"), QStringLiteral("applicationID")},
                                       {QStringLiteral("Datum a čas"), QStringLiteral("GTimeStamp")},
                                       {QStringLiteral("Uživatel"), QStringLiteral("UserName")},
                                       {QStringLiteral("Počítač"), QStringLiteral("GComputerName")},
                                       {QStringLiteral("Síťový uživatel"), QStringLiteral("GNetUser")}};
    if (events) {
        // The column name is spelled as in the table. With another spelling findField would find
        // nothing and the label would stay empty.
        rows << qMakePair(QStringLiteral("Kategorie"), QStringLiteral("GCategory"))
             << qMakePair(QStringLiteral("Popis"), QStringLiteral("GDecription"));
    } else {
        rows << qMakePair(QStringLiteral("Typ události"), QStringLiteral("GEventType"))
             << qMakePair(QStringLiteral("Zdroj události"), QStringLiteral("GSrcDescription"))
             << qMakePair(QStringLiteral("Tabulka"), QStringLiteral("GTableName"));
    }
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (const auto &[caption, column] : rows) {
        auto *value = new QLabel(this);
        value->setObjectName(QStringLiteral("L_") + column);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        form->addRow(caption + QLatin1Char(':'), value);
        // Labels and column names are added in step, because showRow pairs them by index.
        values << value;
        m_columns << column;
    }
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Komentář:"), this));
    MemoComment = new QPlainTextEdit(this);
    MemoComment->setObjectName(QStringLiteral("MemoComment"));
    MemoComment->setReadOnly(true);
    // Long lines scroll sideways, so the comment keeps its own line breaks.
    MemoComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(MemoComment, 1);

    auto makeAction = [this](const char *name, const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // Added to the form itself, so that the shortcut works without the action being in a menu
        // or toolbar.
        addAction(a);
        return a;
    };
    A_First = makeAction("A_First", QStringLiteral("Skok na první záznam"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    A_Prior = makeAction("A_Prior", QStringLiteral("Skok na předchozí záznam"), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    A_Next = makeAction("A_Next", QStringLiteral("Skok na následující záznam"), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    A_Last = makeAction("A_Last", QStringLiteral("Skok na poslední záznam"), QKeySequence(Qt::CTRL | Qt::Key_End));
    A_Close = makeAction("A_Close", QStringLiteral("&Zavřít"), QKeySequence(Qt::Key_Escape));
    auto *buttons = new QHBoxLayout;
    for (QAction *a : {A_First, A_Prior, A_Next, A_Last}) {
        auto *button = new QToolButton(this);
        // The button takes its text, tip and enabled state from the action.
        button->setDefaultAction(a);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *close = new QPushButton(A_Close->text(), this);
    close->setObjectName(QStringLiteral("B_Close"));
    // The button triggers the action instead of closing the form itself, so a click and Escape
    // take the same path.
    connect(close, &QPushButton::clicked, A_Close, &QAction::trigger);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(A_First, &QAction::triggered, this, [this] { moveQuery(&TDataSet::first); });
    connect(A_Prior, &QAction::triggered, this, [this] { moveQuery(&TDataSet::prior); });
    connect(A_Next, &QAction::triggered, this, [this] { moveQuery(&TDataSet::next); });
    connect(A_Last, &QAction::triggered, this, [this] { moveQuery(&TDataSet::last); });
    connect(A_Close, &QAction::triggered, this, &QDialog::accept);
    resize(560, 420);
    // Placed after the resize, so that the position suits the final size.
    PlaceDialogOverOwner(this, owner);
    // Comes last, since it writes into the labels and the memo created above.
    showRow();
}

// Takes the step as a pointer to a TDataSet method, so the four actions share one error path.
void TLogRecordForm::moveQuery(void (TDataSet::*step)())
{
    try {
        (m_query.*step)();
    } catch (const TGException &e) {
        // A failed step is reported and the form stays open.
        ErrorMsg(e.message());
    }
    // Runs after a failure too, so the labels match the row the query is really on.
    showRow();
}

void TLogRecordForm::showRow()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const TField *field = m_query.findField(m_columns[i]);
        // A column the query does not have gives an empty label, which also clears the text of the
        // row shown before.
        values[i]->setText(field ? field->asString().trimmed() : QString());
    }
    const TField *comment = m_query.findField(QStringLiteral("GComment"));
    QString text = comment ? comment->asString() : QString();
    // The pair is replaced before the lone carriage return: "a\r\nb" becomes two lines, while the
    // other order would put a blank line between them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    MemoComment->setPlainText(text);
}
