#pragma once
// TTestFlukeO: a resistance measured on the bench meter (see TTestFluke).

#include "instruments/TestFluke.h"

namespace lumora {

class TTestFlukeO : public TTestFluke {
    Q_OBJECT

public:
    static constexpr int Code = 104;
    explicit TTestFlukeO(TComponent* AOwner = nullptr);
    void Assign(TPersistent* Source) override;
};

namespace TestFlukeO {
void Register();
}

}  // namespace lumora
