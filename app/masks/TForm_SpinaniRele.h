#pragma once
// The relay-mask dialog: which relays an operation, a group, a person or a
// schedule switches. The application's build has the 32 relays and the
// selection actions; the Tarnik parameter editor builds it with its terminal's
// eight relays and without them.

#include "TBitMaskDialog.h"

class TForm_SpinaniRele : public TBitMaskDialog {
    Q_OBJECT
public:
    explicit TForm_SpinaniRele(QWidget *owner = nullptr);
    // The eight-relay build: items "Relé 1" to "Relé 8", so a mask written back
    // holds bits 0 to 7 only; no selection actions, no Esc on "&Storno".
    static TForm_SpinaniRele *createEightRelayDialog(QWidget *owner);

    void SetRelayMask(std::int32_t mask) { setMask(mask); }
    std::int32_t GetRelayMask() const { return mask(); }

private:
    TForm_SpinaniRele(QWidget *owner, const Layout &layout);
};
