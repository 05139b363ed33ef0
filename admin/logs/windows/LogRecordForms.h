#pragma once
// The read-only form of one log row: a label per column, trimmed, and the
// comment in a memo; its actions move the log window's query to the first,
// previous, next or last row and show it (the window's grid follows).

#include "TAbstractForm.h"
#include "TLogFilters.h"

#include <QList>

class QAction;
class QLabel;
class QPlainTextEdit;
class TDataSet;

class TLogRecordForm : public TAbstractForm {
    Q_OBJECT
public:
    TLogRecordForm(QWidget *owner, TDataSet &query, TLogKind kind);

    // The value labels in the order of the columns shown.
    QList<QLabel *> values;
    QPlainTextEdit *MemoComment;
    QAction *A_Close, *A_First, *A_Prior, *A_Next, *A_Last;

    void showRow();

private:
    // Moves the query by one of its steps and shows the row it lands on.
    void moveQuery(void (TDataSet::*step)());
    TDataSet &m_query;
    QStringList m_columns;
};
