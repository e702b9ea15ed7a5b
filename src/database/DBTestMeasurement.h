#pragma once
// One measurement of a test run, as one row of test_measurements.

#include "database/Common.h"
#include "platform/Component.h"

namespace lumora {

class EIndicatorIdTooLong : public Exception { using Exception::Exception; };
class EValueFloatTooLong : public Exception { using Exception::Exception; };
class EValueFloatInvalid : public Exception { using Exception::Exception; };
class EVerdictInvalid : public Exception { using Exception::Exception; };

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
    // The measurement's own verdict: "PASS", "FAIL", "NOT RUN" (the step did not run: no value is
    // stored), "ERROR" or "CANCELLED"; empty: none (the statement is then the original one, which
    // a database without the verdict column takes).
    AnsiString Verdict() const { return FVerdict; }
    void SetVerdict(const AnsiString& value);
    static constexpr const char* NotRun = "NOT RUN";
    // The limits a numeric value was judged against (numbers, each at most 38 characters; empty:
    // none). Stored in limit_min and limit_max where the database has them.
    AnsiString LimitMin() const { return FLimitMin; }
    AnsiString LimitMax() const { return FLimitMax; }
    void SetLimits(const AnsiString& min, const AnsiString& max);

    // The INSERT for this measurement under the test's key, as measurement number `no`; the
    // verdict column is written when the measurement has a verdict and `withVerdict` is set, the
    // limits when it has them and `withLimits` is set.
    AnsiString SaveSQL(const AnsiString& testId, int no, bool withVerdict = true, bool withLimits = true);

private:
    int FMeasurementNo = 0;
    TResultValueType FValueType = rvtFloat;
    AnsiString FValueFloat;
    AnsiString FValueString;
    AnsiString FIndicatorId;
    AnsiString FVerdict;
    AnsiString FLimitMin, FLimitMax;
};

namespace DBTestMeasurement {
void Register();
}

}  // namespace lumora
