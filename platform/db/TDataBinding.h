#pragma once
// Which field of which data set a control shows. The binding is kept on the
// control itself, so that rights, keys and forms can ask any control, whoever
// bound it (a field binder, a lookup combo box, a grid's editor).

#include <QPointer>
#include <QString>

class QObject;
class TDataSet;

struct TDataBindingInfo {
    QPointer<TDataSet> dataSet; // null when the data set is gone or none was given
    QString fieldName;
};

// Marks the control as showing the field; a second call replaces the first.
void setDataBinding(QObject *control, TDataSet *dataSet, const QString &fieldName);
void clearDataBinding(QObject *control);
// Whether the control is bound, and to what.
bool dataBindingOf(const QObject *control, TDataBindingInfo &binding);
