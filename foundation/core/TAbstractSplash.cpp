/*
 * Runs one turn of a waiting indicator, handling events before it reads the cancel flag so that a
 * fresh press counts at once.
 */
#include "TAbstractSplash.h"

#include <QCoreApplication>
#include <QThread>

bool TAbstractSplash::nextIteration(bool nextIterationImage)
{
    if (nextIterationImage)
        advanceImage();
    processMessages();
    return m_cancel.load();
}

void TAbstractSplash::processMessages()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QCoreApplication::processEvents();
}
