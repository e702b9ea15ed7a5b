// Fills the component palette with every unit's components.
#include "platform/Palette.h"
#include "serial/Com.h"

namespace lumora {

void RegisterAll() {
    Com::Register();
}

}  // namespace lumora
