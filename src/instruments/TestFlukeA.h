#pragma once
// TTestFlukeA: a DC or AC current measured on the bench meter (see TTestFluke).

#include "instruments/TestFluke.h"

namespace lumora {

class TTestFlukeA : public TTestFluke {
    Q_OBJECT

public:
    static constexpr int Code = 102;
    explicit TTestFlukeA(TComponent* AOwner = nullptr);
    void Assign(TPersistent* Source) override;
};

namespace TestFlukeA {
void Register();
}

}  // namespace lumora
