// Fills the component palette with every unit's components.
#include "avr/AvrIsp.h"
#include "avr/TestProgramator.h"
#include "database/DBTest.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplate.h"
#include "database/DBTestTemplateMeasurement.h"
#include "gps/Gps_nmea.h"
#include "instruments/TestFlukeA.h"
#include "instruments/TestFlukeF.h"
#include "instruments/TestFlukeO.h"
#include "instruments/TestFlukeV.h"
#include "instruments/TestGenerator.h"
#include "instruments/TestObciazenie.h"
#include "instruments/TestPower.h"
#include "instruments/TestQBus.h"
#include "instruments/TestVoiceDial.h"
#include "instruments/TestZasilanie.h"
#include "platform/Palette.h"
#include "serial/Com.h"
#include "serial/LineCom.h"
#include "testing/Test.h"
#include "testing/TestBox.h"
#include "testing/TestDigitalIn.h"
#include "testing/TestDigitalOut.h"
#include "testing/TestPulseIn.h"
#include "testing/TestPulseOut.h"
#include "testing/TestASet.h"
#include "testing/TestVSet.h"
#include "testing/TestRSSet.h"
#include "testing/TestOutSet.h"
#include "testing/TestBus.h"
#include "testing/TestOther.h"
#include "util/Crc.h"
#include "util/Unitid.h"

namespace lumora {

namespace {
// The library's own step classes by type code. They are filed when the library is loaded, so the
// sequencer's factory (and loading a project) makes them with no call by the host; RegisterAll
// files them again with the palette, after which a host may file its own classes.
template <class... T>
void FileStepTypes() {
    (TTest::RegisterStepType<T>(T::Code), ...);
}

[[maybe_unused]] const bool kLibraryStepsFiled = [] {
    TTest::RegisterStepType<TTest>(100);
    FileStepTypes<TTestFlukeV, TTestFlukeA, TTestFlukeF, TTestFlukeO, TTestProgramator, TTestObciazenie,
                  TTestZasilanie, TTestGenerator, TTestDigitalOut, TTestDigitalIn, TTestRSSet, TTestOutSet, TTestVSet,
                  TTestASet, TTestQBus, TTestPulseOut, TTestPulseIn, TTestOther, TTestPower, TTestVoiceDial,
                  TTestBus>();
    return true;
}();
}  // namespace

void RegisterAll() {
    // "Pelvane": serial, GPS, CRC, identification and the AVR programmer.
    Com::Register();
    LineCom::Register();
    Gps_nmea::Register();
    Crc::Register();
    Unitid::Register();
    // "Vantrel": the test framework and its steps (each step also files its type code).
    Test::Register();
    TestBox::Register();
    TestDigitalIn::Register();
    TestDigitalOut::Register();
    TestPulseIn::Register();
    TestPulseOut::Register();
    TestASet::Register();
    TestVSet::Register();
    TestRSSet::Register();
    TestOutSet::Register();
    TestBus::Register();
    TestOther::Register();
    TestObciazenie::Register();
    TestZasilanie::Register();
    TestFlukeV::Register();
    TestFlukeA::Register();
    TestFlukeF::Register();
    TestFlukeO::Register();
    TestGenerator::Register();
    TestPower::Register();
    TestQBus::Register();
    TestVoiceDial::Register();
    TestProgramator::Register();
    // "Pelvane": the programmer.
    AvrIsp::Register();
    // "Quorvel": the database records.
    DBTest::Register();
    DBTestMeasurement::Register();
    DBTestTemplate::Register();
    DBTestTemplateMeasurement::Register();
}

}  // namespace lumora
