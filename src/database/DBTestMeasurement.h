#pragma once
// One measurement of a test run, as one row of test_measurements.

#include "database/Common.h"
#include "platform/Component.h"

namespace lumora {

class EIndicatorIdTooLong : public Exception { using Exception::Exception; };
class EValueFloatTooLong : public Exception { using Exception::Exception; };
class EValueFloatInvalid : public Exception { using Exception::Exception; };

class TDBTestMeasurement : public TComponent {
    Q_OBJECT
public:
    explicit TDBTestMeasurement(TComponent* AOwner = nullptr);

    int MeasurementNo() const { return FMeasurementNo; }
    TResultValueType ValueType() const { return FValueType; }
    AnsiString ValueFloat() const { return FValueFloat; }
    AnsiString ValueString() const { return FValueString; }
    AnsiString IndicatorId() const { return FIndicatorId; }

    void SetIndicatorId(const AnsiString& value);      // at most 100 characters
    void SetValueType(std::uint8_t kind);               // rvtFloat or rvtString; resets the values
    void SetValueFloat(const AnsiString& value);        // rvtFloat only; a number, at most 38 characters
    void SetValueString(const AnsiString& value);       // rvtString only; at most 100 characters
    void ResetValues();

    // The INSERT for this measurement under the test's key, as measurement number `no`.
    AnsiString SaveSQL(const AnsiString& testId, int no);

private:
    int FMeasurementNo = 0;
    TResultValueType FValueType = rvtFloat;
    AnsiString FValueFloat;
    AnsiString FValueString;
    AnsiString FIndicatorId;
};

namespace DBTestMeasurement {
void Register();
}

}  // namespace lumora
