/*
 * Holds one measurement definition of a test template and builds its INSERT for
 * test_template_measurements. The setters check length, and for the float limits also the number
 * format, and throw without logging. SetValueType must come before the value setters, because it
 * clears all three values and each value setter refuses the other type. SaveSQL writes either the
 * float columns or the string column, according to the type, and records the number it was given.
 */
#include "database/DBTestTemplateMeasurement.h"

#include "platform/Palette.h"

namespace lumora {

TDBTestTemplateMeasurement::TDBTestTemplateMeasurement(TComponent* AOwner) : TComponent(AOwner) {}

void TDBTestTemplateMeasurement::SetDescription(const AnsiString& value) {
    if (value.Length() > 500) throw EDescriptionTooLong();
    FDescription = value;
}

void TDBTestTemplateMeasurement::SetValueType(std::uint8_t kind) {
    // Any kind above rvtString is refused before the cast.
    if (kind > rvtString) throw EValueTypeInvalid();
    FValueType = static_cast<TResultValueType>(kind);
    ResetValues();
}

void TDBTestTemplateMeasurement::ResetValues() {
    // After SetValueType, a float definition saved without its limits set stores zero as both
    // minimum and maximum.
    FValueFloatMin = FloatToStr(0);
    FValueFloatMax = FloatToStr(0);
    FValueString = AnsiString();
}

void TDBTestTemplateMeasurement::SetIndicatorName(const AnsiString& value) {
    if (value.Length() > 500) throw EIndicatorNameTooLong();
    FIndicatorName = value;
}

void TDBTestTemplateMeasurement::SetValueFloatMin(const AnsiString& value) {
    // The checks run in the order type, length, format. Min and max each check only themselves, so
    // a minimum above the maximum is not refused here.
    if (FValueType != rvtFloat) throw EImproperValueType("ValueType is not set to rvtFloat.");
    if (value.Length() > 38) throw EValueFloatMinTooLong();
    if (!IsFloatText(value)) throw EValueFloatMinInvalid();
    FValueFloatMin = value;
}

void TDBTestTemplateMeasurement::SetValueFloatMax(const AnsiString& value) {
    if (FValueType != rvtFloat) throw EImproperValueType("ValueType is not set to rvtFloat.");
    if (value.Length() > 38) throw EValueFloatMaxTooLong();
    if (!IsFloatText(value)) throw EValueFloatMaxInvalid();
    FValueFloatMax = value;
}

void TDBTestTemplateMeasurement::SetValueString(const AnsiString& value) {
    if (FValueType != rvtString) throw EImproperValueType("ValueType is not set to rvtString.");
    if (value.Length() > 100) throw EValueStringTooLong();
    FValueString = value;
}

void TDBTestTemplateMeasurement::SetUnit(const AnsiString& value) {
    if (value.Length() > 5) throw EUnitTooLong();
    FUnit = value;
}

AnsiString TDBTestTemplateMeasurement::SaveSQL(const AnsiString& templateId, int no) {
    AnsiString sql = "INSERT INTO test_template_measurements (test_template_id, ";
    sql += "measurement_no, description, value_type, value_float_min, ";
    sql += "value_float_max, value_string, unit, indicator_name) ";
    sql += " VALUES ";
    sql += "(" + templateId + ", " + IntToStr(no) + ", " + SqlQuote(FDescription) + ", " +
           SqlQuote(ValueTypeCode(FValueType)) + ", ";
    switch (FValueType) {
        case rvtFloat:
            // Example: template "15", no 2, min "0.5", max "1.2", unit "V". The values continue
            // with 0.5, 1.2, NULL and the quoted unit; the limits go in unquoted.
            sql += FValueFloatMin + ", " + FValueFloatMax + ", " + "NULL, " + SqlQuote(FUnit) + ", ";
            break;
        case rvtString:
            // A string definition stores NULL as its unit, whatever SetUnit was given.
            sql += AnsiString("NULL, ") + "NULL, " + SqlQuote(FValueString) + ", " + "NULL, ";
            break;
        default:
            throw EValueTypeInvalid();
    }
    sql += SqlQuote(FIndicatorName) + ")";
    // The number is recorded only once a statement has been built; a type error leaves the
    // previous number.
    FMeasurementNo = no;
    return sql;
}

namespace DBTestTemplateMeasurement {
void Register() { RegisterComponents<TDBTestTemplateMeasurement>("Quorvel"); }
}  // namespace DBTestTemplateMeasurement

}  // namespace lumora
