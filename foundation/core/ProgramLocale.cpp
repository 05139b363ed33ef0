/*
 * Replaces the C locale with the Czech one and passes any other through.
 */
#include "ProgramLocale.h"

QLocale programLocale(const QLocale &system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Czech, QLocale::Czechia);
    return system;
}
