/*
 * Keeps form editors and data set fields in step both ways. Signals of the data set lead to
 * show(), which writes the field's value into the editor's user property; the editor's change
 * signal leads to editorChanged(), which starts editing and stores the value. m_loading is set
 * during either transfer, so that one does not set off the other. Editors and data set are held by
 * QPointer, and destroyed ones are skipped.
 */
#include "TFieldBinder.h"

#include "TDataBinding.h"
#include "TDataSet.h"

#include <QMetaProperty>

TFieldBinder::TFieldBinder(TDataSet *dataSet, QObject *parent) : QObject(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TDataSet::recordChanged, this, &TFieldBinder::load);
    connect(dataSet, &TDataSet::dataSetChanged, this, &TFieldBinder::load);
    connect(dataSet, &TDataSet::stateChanged, this, &TFieldBinder::load);
    connect(dataSet, &TDataSet::fieldChanged, this, [this](TField *f) {
        if (m_loading)
            return;
        for (const Binding &b : std::as_const(m_bindings))
            if (b.fieldName.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                show(b);
    });
}

void TFieldBinder::bind(QObject *editor, const QString &fieldName)
{
    m_bindings.append({editor, fieldName});
    setDataBinding(editor, m_dataSet, fieldName);
    const QMetaProperty prop = editor->metaObject()->userProperty();
    // A date-time editor shows and gives the wall clock as stored, converted
    // through no zone (a time the machine's zone skips included).
    if (prop.metaType().id() == QMetaType::QDateTime && editor->metaObject()->indexOfProperty("timeSpec") >= 0)
        editor->setProperty("timeSpec", QVariant::fromValue(Qt::UTC));
    QMetaMethod notify = prop.notifySignal();
    // A plain-text editor's user property has no notify signal of its own.
    if (!notify.isValid()) {
        const int i = editor->metaObject()->indexOfSignal("textChanged()");
        if (i >= 0)
            notify = editor->metaObject()->method(i);
    }
    // An editor with neither signal still shows its field, but nothing typed into it reaches the
    // data set.
    if (notify.isValid()) {
        const int slot = metaObject()->indexOfSlot("editorChanged()");
        connect(editor, notify, this, metaObject()->method(slot));
    }
    show(m_bindings.last());
}

void TFieldBinder::unbind(QObject *editor)
{
    // Drops the connection made in bind(); the entry goes last, so no change is stored for the
    // editor afterwards.
    editor->disconnect(this);
    clearDataBinding(editor);
    m_bindings.removeIf([editor](const Binding &b) { return b.editor == editor; });
}

void TFieldBinder::show(const Binding &b)
{
    if (!b.editor || !m_dataSet)
        return;
    const QMetaProperty prop = b.editor->metaObject()->userProperty();
    // A closed data set or an unknown field is no error: the editor is shown empty.
    TField *f = m_dataSet->active() ? m_dataSet->findField(b.fieldName) : nullptr;
    QVariant v;
    if (f) {
        // The property's type picks the reader. Text editors get text(), the editable form, not
        // the formatted display text.
        const QVariant value = f->value();
        if (prop.metaType().id() == QMetaType::QString)
            v = f->text();
        else if (prop.metaType().id() == QMetaType::QDateTime)
            v = f->asQDateTime();
        else if (prop.metaType().id() == QMetaType::QDate)
            v = f->asQDateTime().date();
        else if (prop.metaType().id() == QMetaType::Bool)
            v = f->asBoolean();
        else
            v = value;
    }
    // Null becomes the default value of the property's type, such as 0 in a spin box or an empty
    // string in a line edit.
    if (!v.isValid())
        v = QVariant(prop.metaType());
    // The earlier value is restored instead of false, so a nested show() does not lift the guard
    // of an outer transfer.
    const bool wasLoading = m_loading;
    m_loading = true;
    prop.write(b.editor, v);
    m_loading = wasLoading;
}

void TFieldBinder::load()
{
    // An editor handing its text to its field (which puts the record into
    // edit) keeps what was typed.
    if (m_loading)
        return;
    for (const Binding &b : std::as_const(m_bindings))
        show(b);
}

void TFieldBinder::editorChanged()
{
    if (m_loading || !m_dataSet || !m_dataSet->active())
        return;
    // sender() is only set during a signal, so calling this slot directly stores nothing.
    QObject *editor = sender();
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.editor != editor)
            continue;
        TField *f = m_dataSet->findField(b.fieldName);
        if (!f)
            return;
        const QVariant v = editor->metaObject()->userProperty().read(editor);
        m_loading = true;
        try {
            if (!m_dataSet->isEditing())
                m_dataSet->edit();
            // Text goes through setText(), so the onSetText hook and the empty-means-null rule
            // apply; other values are stored directly.
            if (v.typeId() == QMetaType::QString)
                f->setText(v.toString());
            else
                f->setValue(v);
            m_lastError.clear();
        } catch (const TGException &e) {
            // No exception crosses the event loop; the form asks lastError()
            // or hears valueRefused.
            m_lastError = e.message();
            // Lifted before the signal, so that a handler may call load() to bring back the stored
            // value.
            m_loading = false;
            emit valueRefused(editor, m_lastError);
            return;
        }
        m_loading = false;
        return;
    }
}
