#include "ImportedRowChecks.h"

#include "TAbstractProgress.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"

TField &checkedImportField(TField &field)
{
    if (!TBrowserServices::instance().fieldEditRight(field))
        throw TGException(QStringLiteral("Nemáte právo měnit pole \"%1\"!").arg(field.displayLabel()));
    return field;
}

void postImportedRow(TDataSet &target, TBrowserScriptEvents *events)
{
    TBrowserServices::instance().checkRecordRestrictions(target);
    if (events)
        events->fireEvent(QStringLiteral("BEFORE_POST"), &target);
    target.post();
    if (events)
        events->fireEvent(QStringLiteral("AFTER_POST"), &target);
}

TImportProgress::TImportProgress(TAbstractProgress *progress, long toDo)
    : m_progress(progress), m_toDo(toDo)
{
    if (m_progress) {
        m_progress->SetMaxValue(m_toDo);
        m_cancelled = m_progress->SetBarPosition(0);
    }
    m_sinceShown.start();
}

bool TImportProgress::done(long doneSoFar)
{
    if (m_cancelled || !m_progress || m_sinceShown.elapsed() < kShowEveryMs)
        return m_cancelled;
    m_sinceShown.restart();
    m_cancelled = m_progress->SetBarPosition(doneSoFar);
    return m_cancelled;
}

bool TImportProgress::finished()
{
    if (m_progress && m_progress->SetBarPosition(m_toDo))
        m_cancelled = true;
    return m_cancelled;
}

QString importStoppedMessage()
{
    return QStringLiteral("Import souboru byl přerušen. Nebyl načten žádný záznam.");
}
