#pragma once
// Binds editors of a record form to fields of a data set: each editor shows
// its field's value on every move and state change, and an editor's change
// puts the data set into edit state and stores the value. Works with any
// widget through its user property (QLineEdit text, QCheckBox checked,
// QDateTimeEdit dateTime, QSpinBox value, QComboBox currentText ...). Each
// bound editor carries its binding (TDataBinding.h), so that rights and forms
// find its field.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class TDataSet;
class TField;

class TFieldBinder : public QObject {
    Q_OBJECT
public:
    explicit TFieldBinder(TDataSet *dataSet, QObject *parent = nullptr);

    void bind(QObject *editor, const QString &fieldName);
    void unbind(QObject *editor);
    // Shows the current record in every editor.
    void load();
    // The message of the last value an editor could not store.
    QString lastError() const { return m_lastError; }

signals:
    // An editor's value was refused by its field (a form shows the message).
    void valueRefused(QObject *editor, const QString &message);

private slots:
    void editorChanged();

private:
    struct Binding {
        QPointer<QObject> editor;
        QString fieldName;
    };
    void show(const Binding &b);
    QPointer<TDataSet> m_dataSet;
    QVector<Binding> m_bindings;
    bool m_loading = false;
    QString m_lastError;
};
