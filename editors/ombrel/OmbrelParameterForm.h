#pragma once
// What the Ombrel parameter dialog edits, without its window: the fourteen
// parameters of an Ombrel terminal in the order the dialog writes them. Flags
// read as checked for "TRUE", "YES" or "ANO" (any case) and are written "true"
// or "false"; every other value is shown and written as it stands (the two
// numbers of the ID medium trimmed); an empty value writes no line. Writing
// cannot fail.

#include "ParameterForm.h"
#include "ParameterList.h"

namespace kvorix::editors::ombrel {

class OmbrelParameterForm : public ParameterForm {
public:
    void load(const ParameterList &params);
    ParameterList store() const;
};

} // namespace kvorix::editors::ombrel
