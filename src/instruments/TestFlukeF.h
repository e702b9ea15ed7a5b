#pragma once
// TTestFlukeF: a frequency measured on the bench meter (see TTestFluke).

#include "instruments/TestFluke.h"

namespace lumora {

class TTestFlukeF : public TTestFluke {
    Q_OBJECT

public:
    static constexpr int Code = 103;
    explicit TTestFlukeF(TComponent* AOwner = nullptr);
    void Assign(TPersistent* Source) override;
};

namespace TestFlukeF {
void Register();
}

}  // namespace lumora
