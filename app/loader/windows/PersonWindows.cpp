#include "PersonWindows.h"

#include "TCSB_Osoba.h"
#include "TCSB_PuvDochazka.h"
#include "TNacteniOsobZTerminalu_Form.h"

void registerPersonAndAttendanceLists()
{
    registerFormClass<TCSB_Osoba>();
    registerFormClass<TCSB_PuvDochazka>();
}

int showPersonLoader(QWidget *owner)
{
    TNacteniOsobZTerminalu_Form form(owner);
    return form.exec();
}
