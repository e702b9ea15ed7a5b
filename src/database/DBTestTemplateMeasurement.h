#pragma once
// One measurement definition of a test template, as one row of test_template_measurements.

#include "database/Common.h"
#include "platform/Component.h"

namespace lumora {

class EIndicatorNameTooLong : public Exception { using Exception::Exception; };
class EValueFloatMinTooLong : public Exception { using Exception::Exception; };
class EValueFloatMaxTooLong : public Exception { using Exception::Exception; };
class EValueFloatMinInvalid : public Exception { using Exception::Exception; };
class EValueFloatMaxInvalid : public Exception { using Exception::Exception; };
class EUnitTooLong : public Exception { using Exception::Exception; };

class TDBTestTemplateMeasurement : public TComponent {
    Q_OBJECT
public:
    explicit TDBTestTemplateMeasurement(TComponent* AOwner = nullptr);

    int MeasurementNo() const { return FMeasurementNo; }
    AnsiString Description() const { return FDescription; }
    TResultValueType ValueType() const { return FValueType; }
    AnsiString IndicatorName() const { return FIndicatorName; }
    AnsiString ValueFloatMin() const { return FValueFloatMin; }
    AnsiString ValueFloatMax() const { return FValueFloatMax; }
    AnsiString ValueString() const { return FValueString; }
    AnsiString Unit() const { return FUnit; }

    void SetDescription(const AnsiString& value);    // at most 500 characters
    void SetValueType(std::uint8_t kind);             // rvtFloat or rvtString; resets the values
    void SetIndicatorName(const AnsiString& value);  // at most 500
    void SetValueFloatMin(const AnsiString& value);  // rvtFloat only; a number, at most 38
    void SetValueFloatMax(const AnsiString& value);  // rvtFloat only; a number, at most 38
    void SetValueString(const AnsiString& value);    // rvtString only; at most 100
    void SetUnit(const AnsiString& value);           // at most 5; written for float definitions only
    void ResetValues();

    // The INSERT for this definition under the template's key, as measurement number `no`.
    AnsiString SaveSQL(const AnsiString& templateId, int no);

private:
    int FMeasurementNo = 0;
    AnsiString FDescription;
    TResultValueType FValueType = rvtFloat;
    AnsiString FIndicatorName;
    AnsiString FValueFloatMin;
    AnsiString FValueFloatMax;
    AnsiString FValueString;
    AnsiString FUnit;
};

namespace DBTestTemplateMeasurement {
void Register();
}

}  // namespace lumora
