/*
 * Holds one measured result of a test run and builds its INSERT for test_measurements. Each setter
 * checks its value before storing it; a refused value is logged, a specific exception is thrown,
 * and the field keeps its old content. The value type decides whether the float or the string
 * value is written. SetValueType must come before SetValueFloat or SetValueString, because it
 * clears both values and each of those setters refuses the other type. SaveSQL reads the stored
 * fields and records the number it was given.
 */
#include "database/DBTestMeasurement.h"

#include "platform/Palette.h"

namespace lumora {

TDBTestMeasurement::TDBTestMeasurement(TComponent* AOwner) : TComponent(AOwner) {}

void TDBTestMeasurement::SetIndicatorId(const AnsiString& value) {
    // More than 100 characters is refused; exactly 100 is kept.
    if (value.Length() > 100) {
        LogWarning("TDBTestMeasurement::SetIndicatorId(" + value + "): Identyfikator miernika zbyt długi."_ansi);
        throw EIndicatorIdTooLong();
    }
    FIndicatorId = value;
}

void TDBTestMeasurement::SetVerdict(const AnsiString& value) {
    // The empty entry lets a caller clear the verdict. Any text not in this list is logged and
    // refused, and the old verdict stays.
    static const char* const kVerdicts[] = {"", "PASS", "FAIL", NotRun, "ERROR", "CANCELLED"};
    for (const char* v : kVerdicts)
        if (value == v) {
            FVerdict = value;
            return;
        }
    LogError("TDBTestMeasurement::SetVerdict(" + value + "): Zły werdykt pomiaru."_ansi);
    throw EVerdictInvalid();
}

void TDBTestMeasurement::SetValueType(std::uint8_t kind) {
    // Any kind above rvtString is refused before the cast.
    if (kind > rvtString) {
        LogError("TDBTestMeasurement::SetValueType(" + IntToStr(kind) + "): Zły typ pomiaru."_ansi);
        throw EValueTypeInvalid();
    }
    FValueType = static_cast<TResultValueType>(kind);
    // Setting the type, even to the one already set, discards both values, so a value set before
    // SetValueType is lost.
    ResetValues();
}

void TDBTestMeasurement::ResetValues() {
    // The float value goes back to the text FloatToStr gives for zero, and the string value to
    // empty.
    FValueFloat = FloatToStr(0);
    FValueString = AnsiString();
}

void TDBTestMeasurement::SetValueFloat(const AnsiString& value) {
    // The checks run in the order type, length, format. A too-long text given under rvtString
    // therefore reports the wrong type, not the length.
    if (FValueType != rvtFloat) {
        LogError("TDBTestMeasurement::SetValueFloat(" + value +
                 "): Przypisano wartość float mimo, że typ jest ustawiony na string."_ansi);
        throw EImproperValueType("ValueType is not set to rvtFloat.");
    }
    if (value.Length() > 38) {
        LogError("TDBTestMeasurement::SetValueFloat(" + value + "): Liczba zbyt długa."_ansi);
        throw EValueFloatTooLong();
    }
    // SaveSQL puts this text into the statement unquoted, so it must pass IsFloatText as well as
    // the 38-character limit.
    if (!IsFloatText(value)) {
        LogError("TDBTestMeasurement::SetValueFloat(" + value + "): Zły format liczby."_ansi);
        throw EValueFloatInvalid();
    }
    FValueFloat = value;
}

void TDBTestMeasurement::SetValueString(const AnsiString& value) {
    if (FValueType != rvtString) {
        LogError("TDBTestMeasurement::SetValueString(" + value +
                 "): Przypisano ciąg mimo, że typ jest ustawiony na float."_ansi);
        throw EImproperValueType("ValueType is not set to rvtString.");
    }
    if (value.Length() > 100) {
        LogError("TDBTestMeasurement::SetValueString(" + value + "): Zbyt długa wartość ciągu."_ansi);
        throw EValueStringTooLong();
    }
    FValueString = value;
}

void TDBTestMeasurement::SetLimits(const AnsiString& min, const AnsiString& max) {
    // Both limits are checked before either is stored, so a bad maximum also keeps the old
    // minimum. An empty limit means none and skips the number check.
    for (const AnsiString* limit : {&min, &max})
        if (limit->Length() > 38 || (!limit->IsEmpty() && !IsFloatText(*limit)))
            throw EValueFloatInvalid("The limit " + *limit + " is not a number of at most 38 characters.");
    FLimitMin = min;
    FLimitMax = max;
}

AnsiString TDBTestMeasurement::SaveSQL(const AnsiString& testId, int no, bool withVerdict, bool withLimits) {
    // The verdict column is named only when it is asked for and a verdict is set. The limits are
    // named only when asked for, when the step ran, and when at least one limit exists. Example:
    // min "1" with an empty max ends the values with ", 1, NULL".
    const bool verdict = withVerdict && !FVerdict.IsEmpty();
    const bool limits = withLimits && FVerdict != NotRun && (!FLimitMin.IsEmpty() || !FLimitMax.IsEmpty());
    const auto limit = [](const AnsiString& l) { return l.IsEmpty() ? AnsiString("NULL") : l; };
    const AnsiString limitValues = limits ? ", " + limit(FLimitMin) + ", " + limit(FLimitMax) : AnsiString();
    AnsiString sql = "INSERT INTO test_measurements ";
    sql += "(test_id, measurement_no, value_type, value_float, value_string, indicator_id";
    if (verdict) sql += ", verdict";
    sql += limits ? ", limit_min, limit_max) " : ") ";
    sql += " VALUES ";
    sql += "(" + testId + ", " + IntToStr(no) + ", " + SqlQuote(ValueTypeCode(FValueType)) + ", ";
    // The limits flag is already false for NOT RUN, so the column list and the values stay matched
    // without the limit columns.
    if (FVerdict == NotRun) {
        // A step that did not run has no value, and no instrument answered it.
        sql += verdict ? "NULL, NULL, NULL, " + SqlQuote(FVerdict) + ")" : AnsiString("NULL, NULL, NULL)");
        FMeasurementNo = no;
        return sql;
    }
    // Example: rvtFloat, value "1.5", verdict "PASS", limits "1" and "2", testId "7", no 3. The
    // values are 7, 3, the quoted type code, 1.5, NULL, the quoted indicator, the quoted PASS, 1,
    // 2.
    switch (FValueType) {
        case rvtFloat:
            sql += FValueFloat + ", " + "NULL, ";
            break;
        case rvtString:
            sql += AnsiString("NULL, ") + SqlQuote(FValueString) + ", ";
            break;
        default:
            LogError("TDBTestMeasurement::SaveSQL(" + testId + ", " + IntToStr(no) + "): Zły typ pomiaru."_ansi);
            throw EValueTypeInvalid();
    }
    sql += SqlQuote(FIndicatorId);
    if (verdict) sql += ", " + SqlQuote(FVerdict);
    sql += limitValues + ")";
    // The number is recorded only once a statement has been built; a thrown type error leaves the
    // previous number.
    FMeasurementNo = no;
    return sql;
}

namespace DBTestMeasurement {
void Register() { RegisterComponents<TDBTestMeasurement>("Quorvel"); }
}  // namespace DBTestMeasurement

}  // namespace lumora
