// Fills the component palette with every unit's components.
#include "avr/AvrIsp.h"
#include "database/DBTest.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplate.h"
#include "database/DBTestTemplateMeasurement.h"
#include "gps/Gps_nmea.h"
#include "platform/Palette.h"
#include "serial/Com.h"
#include "serial/LineCom.h"
#include "util/Crc.h"
#include "util/Unitid.h"

namespace lumora {

void RegisterAll() {
    // "Pelvane": serial, GPS, CRC, identification and the AVR programmer.
    Com::Register();
    LineCom::Register();
    Gps_nmea::Register();
    Crc::Register();
    Unitid::Register();
    AvrIsp::Register();
    // "Quorvel": the database records.
    DBTest::Register();
    DBTestMeasurement::Register();
    DBTestTemplate::Register();
    DBTestTemplateMeasurement::Register();
}

}  // namespace lumora
