#pragma once
// What the Ombrel parameter dialog edits, without its window: the fourteen
// parameters of an Ombrel terminal in the order the dialog writes them, and
// last the permission of a clear-text POP3 password, written only when given.
// Flags read as checked for "TRUE", "YES" or "ANO" (any case) and are written
// "true" or "false"; every other value is shown and written as it stands (the
// two numbers of the ID medium trimmed, the POP3 password scrambled as the
// program stores it); an empty value writes no line. A
// number that is no number or out of its range (port 1 - 65535, the ID
// medium's index and count 1 - 99) is refused with ParameterFieldError.

#include "ParameterForm.h"
#include "ParameterList.h"

namespace kvorix::editors::ombrel {

class OmbrelParameterForm : public ParameterForm {
public:
    void load(const ParameterList &params);
    // Raises ParameterFieldError for a number it cannot write.
    ParameterList store() const;
};

} // namespace kvorix::editors::ombrel
