// The records' setters, limits, log lines and the statements they render (no database needed).
#include <gtest/gtest.h>

#include <functional>

#include "DatabaseTestSupport.h"
#include "database/DBTest.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplate.h"
#include "database/DBTestTemplateMeasurement.h"
#include "platform/Palette.h"

namespace lumora::test {
namespace {

// Each test runs in its own temporary current directory (cwd_ is built before SetUp runs). SetUp
// then deletes tests.log, so LevelsAndMessages returns only the lines the test itself caused.
class RecordTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveTestsLog(); }
    TTempCwd cwd_;
};

// Builds strings that sit exactly at a length limit or one past it. For example, Repeat('R', 22)
// is accepted as a report number and Repeat('R', 23) is refused.
AnsiString Repeat(char c, int n) { return StringOfChar(c, n); }

// EXPECT_THROW needs the exception type at compile time. Wrapping it in a returned checker lets
// the case tables below store "which exception" as an ordinary value.
template <class E>
std::function<void(const std::function<void()>&)> Throws() {
    return [](const std::function<void()>& f) { EXPECT_THROW(f(), E); };
}

// Each text setter of TDBTest: a notice of the call, then the length limit with its warning.
TEST_F(RecordTest, TestSettersLogAndRefuseTooLongValues) {
    // One row per setter. It holds the name used in the trace and in the expected log text, the
    // length limit, the setter and getter (member pointers wrapped in std::function), the warning
    // suffix, the exception checker, and the fill character.
    struct Case {
        const char* setter;
        int limit;
        std::function<void(TDBTest&, const AnsiString&)> set;
        std::function<AnsiString(const TDBTest&)> get;
        AnsiString suffix;
        std::function<void(const std::function<void()>&)> throws;
        char fill;
    };
    // Limits are 22 for the report number, 10 for the hardware version and for both person ids,
    // and 38 for the template id. The template id is filled with '7' because its setter also
    // demands an integer.
    const Case cases[] = {
        {"SetReportNumber", 22, &TDBTest::SetReportNumber, &TDBTest::ReportNumber, "): Numer raportu zbyt długi."_ansi,
         Throws<EReportNumberTooLong>(), 'R'},
        {"SetHardwareVersion", 10, &TDBTest::SetHardwareVersion, &TDBTest::HardwareVersion,
         "): Numer wersji elektroniki zbyt długi."_ansi, Throws<EHardwareVersionTooLong>(), 'H'},
        {"SetInspectorId", 10, &TDBTest::SetInspectorId, &TDBTest::InspectorId,
         "): Numer pracownika testującego zbyt długi."_ansi, Throws<EInspectorIdTooLong>(), 'I'},
        {"SetSupervisorId", 10, &TDBTest::SetSupervisorId, &TDBTest::SupervisorId,
         "): Numer pracownika nadzorującego zbyt długi."_ansi, Throws<ESupervisorIdTooLong>(), 'S'},
        {"SetTestTemplateId", 38, &TDBTest::SetTestTemplateId, &TDBTest::TestTemplateId,
         "): Identyfikator szablonu zbyt długi."_ansi, Throws<ETestTemplateIdTooLong>(), '7'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        TDBTest t;
        // The log is cleared after constructing t. Otherwise the constructor's own notice would
        // shift the indices checked below.
        RemoveTestsLog();
        const AnsiString atLimit = Repeat(c.fill, c.limit);
        const AnsiString over = Repeat(c.fill, c.limit + 1);
        c.set(t, atLimit);
        EXPECT_EQ(c.get(t), atLimit);
        // The first refusal is caught as the base Exception only to show that its message is
        // empty. The Polish reason goes to the log, not into the exception.
        try {
            c.set(t, over);
            ADD_FAILURE() << "accepted " << c.limit + 1 << " characters";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().IsEmpty());
        }
        // A second over-limit call checks the exact exception type. It also adds more log lines,
        // which is why the size check below uses GE rather than EQ.
        c.throws([&] { c.set(t, over); });
        EXPECT_EQ(c.get(t), atLimit) << "a refused value must leave the old one";
        // Each setter logs a notice of the call, including rejected values, and then a warning for
        // a refusal. The suffix begins with ")" and so closes the call text built here. For
        // example: "TDBTest::SetReportNumber(RRR…)".
        const AnsiString call = AnsiString("TDBTest::") + c.setter + "(";
        const auto log = LevelsAndMessages();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], Notice(call + atLimit + ")"));
        EXPECT_EQ(log[1], Notice(call + over + ")"));
        EXPECT_EQ(log[2], Warning(call + over + c.suffix));
    }
}

// The other required fields are filled first so that Validate gets past the report number and
// hardware version. It then reaches the duration check, which comes before the template id check.
TEST_F(RecordTest, DurationLimitAndNegativeRefusedByValidate) {
    TDBTest t;
    t.SetReportNumber("R1");
    t.SetHardwareVersion("HW");
    t.SetTestTemplateId("17");
    RemoveTestsLog();
    // 99999 is the largest accepted duration; 100000 throws and keeps the old value. A negative
    // value passes the setter and is refused only by Validate, with the "not given" warning. The
    // expected log has no setter warning for -1.
    t.SetDurationInSec(99999);
    EXPECT_EQ(t.DurationInSec(), 99999);
    EXPECT_THROW(t.SetDurationInSec(100000), EDurationInSecTooLong);
    EXPECT_EQ(t.DurationInSec(), 99999);
    t.SetDurationInSec(-1);
    EXPECT_EQ(t.DurationInSec(), -1);
    EXPECT_THROW(t.Validate(), EDurationInSecInvalid);
    const auto log = LevelsAndMessages();
    const std::vector<std::pair<std::string, std::string>> expected = {
        Notice("TDBTest::SetDurationInSec(99999)"),
        Notice("TDBTest::SetDurationInSec(100000)"),
        Warning("TDBTest::SetDurationInSec(100000): Czas trwania testu zbyt długi."_ansi),
        Notice("TDBTest::SetDurationInSec(-1)"),
        Notice("TDBTest::Validate()"),
        Warning("TDBTest::Validate(): Nie podano długości trwania testu."_ansi),
    };
    EXPECT_EQ(log, expected);
}

// The key goes into the statement unquoted, so only an integer passes the setter.
TEST_F(RecordTest, TemplateIdMustBeAnInteger) {
    TDBTest t;
    t.SetTestTemplateId("17");
    // Each value is refused even though it starts with a number. Spaces, decimals and trailing SQL
    // are all rejected, and the stored "17" stays untouched.
    for (const char* bad : {"17 OR 1=1", "1); DELETE FROM tests; --", "1.5", "abc", " 17"}) {
        RemoveTestsLog();
        EXPECT_THROW(t.SetTestTemplateId(bad), ETestTemplateIdInvalid) << bad;
        EXPECT_EQ(t.TestTemplateId(), "17");
        const auto log = LevelsAndMessages();
        // The log is cleared at the start of each iteration, so a refusal produces exactly two
        // lines: the call notice and the warning.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1], Warning("TDBTest::SetTestTemplateId(" + AnsiString(bad) +
                                  "): Identyfikator szablonu nie jest liczbą całkowitą."_ansi));
    }
    t.SetTestTemplateId("");  // empty passes here; Validate refuses it
    EXPECT_EQ(t.TestTemplateId(), "");
}

// The cases are listed in the order Validate checks them. Inspector and supervisor have no case
// because Validate accepts them empty.
TEST_F(RecordTest, ValidateChecksInOrder) {
    struct Case {
        std::function<void(TDBTest&)> breakIt;
        AnsiString warning;
        std::function<void(const std::function<void()>&)> throws;
    };
    const Case cases[] = {
        {[](TDBTest& t) { t.SetReportNumber(""); }, "TDBTest::Validate(): Nie podano numeru raportu.",
         Throws<EReportNumberEmpty>()},
        {[](TDBTest& t) { t.SetHardwareVersion(""); }, "TDBTest::Validate(): Nie podano wersji elektroniki.",
         Throws<EHardwareVersionEmpty>()},
        {[](TDBTest& t) { t.SetDurationInSec(-5); }, "TDBTest::Validate(): Nie podano długości trwania testu."_ansi,
         Throws<EDurationInSecInvalid>()},
        {[](TDBTest& t) { t.SetTestTemplateId(""); }, "TDBTest::Validate(): Nie podano identyfikatora szablonu.",
         Throws<ETestTemplateIdEmpty>()},
    };
    // Breaking every field at once reports the first in order.
    TDBTest all;
    // Breaking every field makes Validate stop at its first check, the report number, so only that
    // exception comes out.
    for (const Case& c : cases) c.breakIt(all);
    EXPECT_THROW(all.Validate(), EReportNumberEmpty);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning.str());
        TDBTest t;
        t.SetReportNumber("R1");
        t.SetHardwareVersion("HW");
        t.SetTestTemplateId("17");
        EXPECT_NO_THROW(t.Validate());  // inspector and supervisor may stay empty
        c.breakIt(t);
        // Clearing after breakIt drops the setter notices. What remains is Validate's own notice
        // followed by its single warning.
        RemoveTestsLog();
        c.throws([&] { t.Validate(); });
        const auto log = LevelsAndMessages();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], Notice("TDBTest::Validate()"));
        EXPECT_EQ(log[1], Warning(c.warning));
    }
}

// A new record logs exactly one notice. TranslateResult gives the 'T'/'F' letters that appear in
// the result column of the insert statements below. A new record has an empty id, zero duration, a
// false result, a zero start date, no measurements and no database.
TEST_F(RecordTest, ConstructorLogsAndTranslateResult) {
    TDBTest t;
    EXPECT_EQ(LevelsAndMessages(), (std::vector<std::pair<std::string, std::string>>{Notice("TDBTest::TDBTest()")}));
    EXPECT_EQ(t.TranslateResult(true), "T");
    EXPECT_EQ(t.TranslateResult(false), "F");
    EXPECT_EQ(t.TestId(), "");
    EXPECT_EQ(t.DurationInSec(), 0);
    EXPECT_FALSE(t.Result());
    EXPECT_EQ(t.StartDate(), 0.0);
    EXPECT_TRUE(t.Measurements().empty());
    EXPECT_EQ(t.Database(), nullptr);
}

TEST_F(RecordTest, MeasurementSettersLogAndRefuse) {
    TDBTestMeasurement m;
    // A new measurement is a float measurement with an empty value.
    EXPECT_EQ(m.ValueType(), rvtFloat);
    EXPECT_EQ(m.ValueFloat(), "");

    // The indicator id takes at most 100 characters.
    m.SetIndicatorId(Repeat('M', 100));
    EXPECT_THROW(m.SetIndicatorId(Repeat('M', 101)), EIndicatorIdTooLong);
    EXPECT_EQ(m.IndicatorId(), Repeat('M', 100));

    // 2 is refused as a value type, and the type stays float.
    EXPECT_THROW(m.SetValueType(2), EValueTypeInvalid);
    EXPECT_EQ(m.ValueType(), rvtFloat);

    m.SetValueFloat("12.5");
    // Float values are text of at most 38 characters in dot-decimal form. A comma or trailing SQL
    // is refused, so the value can later go into a statement unquoted.
    EXPECT_THROW(m.SetValueFloat(Repeat('1', 39)), EValueFloatTooLong);
    EXPECT_THROW(m.SetValueFloat("12,5"), EValueFloatInvalid);
    EXPECT_THROW(m.SetValueFloat("1); DROP TABLE tests; --"), EValueFloatInvalid);
    EXPECT_EQ(m.ValueFloat(), "12.5");
    // Setting a value of the wrong kind throws EImproperValueType with an English message, while
    // the log receives a Polish error.
    try {
        m.SetValueString("abc");
        ADD_FAILURE() << "string accepted on a float measurement";
    } catch (const EImproperValueType& e) {
        EXPECT_EQ(e.Message(), "ValueType is not set to rvtString.");
    }

    // Changing the type resets both values: the float becomes "0" and the string "". Switching
    // back to float does the same in the other direction.
    m.SetValueType(rvtString);
    EXPECT_EQ(m.ValueFloat(), "0");
    EXPECT_EQ(m.ValueString(), "");
    m.SetValueString(Repeat('s', 100));
    EXPECT_THROW(m.SetValueString(Repeat('s', 101)), EValueStringTooLong);
    EXPECT_EQ(m.ValueString(), Repeat('s', 100));
    try {
        m.SetValueFloat("1.0");
        ADD_FAILURE() << "float accepted on a string measurement";
    } catch (const EImproperValueType& e) {
        EXPECT_EQ(e.Message(), "ValueType is not set to rvtFloat.");
    }
    m.SetValueType(rvtFloat);
    EXPECT_EQ(m.ValueString(), "");
    EXPECT_EQ(m.ValueFloat(), "0");

    // Accepted calls on a measurement log nothing, unlike TDBTest. Only the indicator length
    // refusal is a Warning; every other refusal here is logged as an Error.
    const auto log = LevelsAndMessages();
    const AnsiString m101 = Repeat('M', 101);
    const std::vector<std::pair<std::string, std::string>> expected = {
        Warning("TDBTestMeasurement::SetIndicatorId(" + m101 + "): Identyfikator miernika zbyt długi."_ansi),
        Error("TDBTestMeasurement::SetValueType(2): Zły typ pomiaru."_ansi),
        Error("TDBTestMeasurement::SetValueFloat(" + Repeat('1', 39) + "): Liczba zbyt długa."_ansi),
        Error("TDBTestMeasurement::SetValueFloat(12,5): Zły format liczby."_ansi),
        Error("TDBTestMeasurement::SetValueFloat(1); DROP TABLE tests; --): Zły format liczby."_ansi),
        Error("TDBTestMeasurement::SetValueString(abc): Przypisano ciąg mimo, że typ jest ustawiony na float."_ansi),
        Error("TDBTestMeasurement::SetValueString(" + Repeat('s', 101) + "): Zbyt długa wartość ciągu."_ansi),
        Error("TDBTestMeasurement::SetValueFloat(1.0): Przypisano wartość float mimo, że typ jest ustawiony na string."_ansi),
    };
    EXPECT_EQ(log, expected);
}

TEST_F(RecordTest, MeasurementStatements) {
    TDBTestMeasurement f;
    f.SetValueType(rvtFloat);
    f.SetIndicatorId("M1");
    f.SetValueFloat("12.5");
    // SaveSQL takes the test key and the position, and records that position as MeasurementNo. A
    // float value goes in unquoted with value_string NULL, and the type letter is 'F'.
    EXPECT_EQ(f.SaveSQL("1001", 3),
              "INSERT INTO test_measurements (test_id, measurement_no, value_type, value_float, value_string, "
              "indicator_id)  VALUES (1001, 3, 'F', 12.5, NULL, 'M1')");
    EXPECT_EQ(f.MeasurementNo(), 3);

    TDBTestMeasurement s;
    s.SetValueType(rvtString);
    s.SetValueString("it's OK");
    // For text, the quote is doubled ('it''s OK'), value_float is NULL, and an empty indicator
    // renders as " NULL " with spaces around it.
    EXPECT_EQ(s.SaveSQL("7", 1),
              "INSERT INTO test_measurements (test_id, measurement_no, value_type, value_float, value_string, "
              "indicator_id)  VALUES (7, 1, 'S', NULL, 'it''s OK',  NULL )");
    EXPECT_EQ(s.MeasurementNo(), 1);
}

// Used to render a fixed statement. The empty inspector must come out as NULL, and the quote in
// the supervisor as a doubled quote.
TDBTest& FillRecord(TDBTest& t) {
    t.SetTestTemplateId("17");
    t.SetReportNumber("2006/0042");
    t.SetHardwareVersion("v1.2");
    t.SetInspectorId("");
    t.SetSupervisorId("K'7");
    t.SetStartDate(EncodeDate(2006, 3, 7) + EncodeTime(9, 5, 3, 0));
    t.SetDurationInSec(125);
    t.SetResult(true);
    return t;
}

TEST_F(RecordTest, TestRowStatementPerDialect) {
    TDBTest t;
    FillRecord(t);
    // Only the start date literal changes between dialects; everything before it is shared. The
    // key passed to InsertSQL goes in unquoted.
    const AnsiString head =
        "INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, inspector_id, supervisor_id, "
        "start_date, duration_in_sec, result)  VALUES (1001, 17, '2006/0042', 'v1.2',  NULL , 'K''7', ";
    // The Oracle form does not zero-pad: 7 March 09:05:03 renders as '2006-03-7 9:5:3'. PostgreSQL
    // and SQLite both get '2006-03-07 09:05:03'.
    EXPECT_EQ(t.InsertSQL("1001", TSqlDialect::For(TSqlServer::Oracle)),
              head + "TO_DATE('2006-03-7 9:5:3', 'YYYY-MM-DD HH24:MI:SS'), 125, 'T')");
    EXPECT_EQ(t.InsertSQL("1001", TSqlDialect::For(TSqlServer::PostgreSQL)),
              head + "TIMESTAMP '2006-03-07 09:05:03', 125, 'T')");
    EXPECT_EQ(t.InsertSQL("1001", TSqlDialect::For(TSqlServer::SQLite)), head + "'2006-03-07 09:05:03', 125, 'T')");
    t.SetResult(false);
    t.SetStartDate(EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 0));
    // Changing the result and date after a first render shows that each call renders the current
    // field values.
    EXPECT_EQ(t.InsertSQL("5", TSqlDialect::For(TSqlServer::Oracle)),
              "INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, inspector_id, "
              "supervisor_id, start_date, duration_in_sec, result)  VALUES (5, 17, '2006/0042', 'v1.2',  NULL , "
              "'K''7', TO_DATE('2024-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS'), 125, 'F')");
}

TEST_F(RecordTest, SequenceQueryPerDialect) {
    // Oracle reads a sequence through sequence.nextval FROM DUAL, while PostgreSQL calls
    // nextval('name'). Both name the column with the given alias.
    EXPECT_EQ(TSqlDialect::For(TSqlServer::Oracle).NextValueSQL("tests_seq", "seq_value"),
              "SELECT tests_seq.nextval AS seq_value FROM DUAL");
    EXPECT_EQ(TSqlDialect::For(TSqlServer::Oracle).NextValueSQL("test_templates_seq", "seq_value"),
              "SELECT test_templates_seq.nextval AS seq_value FROM DUAL");
    EXPECT_EQ(TSqlDialect::For(TSqlServer::PostgreSQL).NextValueSQL("tests_seq", "seq_value"),
              "SELECT nextval('tests_seq') AS seq_value");
    // An unknown server falls back to the Oracle dialect.
    EXPECT_EQ(TSqlDialect::For(TSqlServer::Unknown).Name(), std::string("oracle"));
}

// The template classes refuse too-long values by throwing. TemplateSettersRefuseWithoutLogging
// ends by checking that no log file was written.
TEST_F(RecordTest, TemplateSettersRefuseWithoutLogging) {
    TDBTestTemplate t;
    struct Case {
        const char* name;
        int accepted;
        std::function<void(const AnsiString&)> set;
        std::function<AnsiString()> get;
        std::function<void(const std::function<void()>&)> throws;
    };
    TDBTestTemplateMeasurement m;
    // Limits are 20, 10, 255, 500, 500, 500, 5, 38 and 38. The fill '5' keeps the float limits
    // parseable as numbers. The lambdas capture t and m by reference, so every case works on the
    // same two objects.
    const Case cases[] = {
        {"DocumentationNumber", 20, [&](const AnsiString& v) { t.SetDocumentationNumber(v); },
         [&] { return t.DocumentationNumber(); }, Throws<EDocumentationNumberTooLong>()},
        {"CircuitBoardName", 10, [&](const AnsiString& v) { t.SetCircuitBoardName(v); },
         [&] { return t.CircuitBoardName(); }, Throws<ECircuitBoardNameTooLong>()},
        {"DeviceName", 255, [&](const AnsiString& v) { t.SetDeviceName(v); }, [&] { return t.DeviceName(); },
         Throws<EDeviceNameTooLong>()},
        {"Description", 500, [&](const AnsiString& v) { t.SetDescription(v); }, [&] { return t.Description(); },
         Throws<EDescriptionTooLong>()},
        {"m.Description", 500, [&](const AnsiString& v) { m.SetDescription(v); }, [&] { return m.Description(); },
         Throws<EDescriptionTooLong>()},
        {"m.IndicatorName", 500, [&](const AnsiString& v) { m.SetIndicatorName(v); },
         [&] { return m.IndicatorName(); }, Throws<EIndicatorNameTooLong>()},
        {"m.Unit", 5, [&](const AnsiString& v) { m.SetUnit(v); }, [&] { return m.Unit(); }, Throws<EUnitTooLong>()},
        {"m.ValueFloatMin", 38, [&](const AnsiString& v) { m.SetValueFloatMin(v); },
         [&] { return m.ValueFloatMin(); }, Throws<EValueFloatMinTooLong>()},
        {"m.ValueFloatMax", 38, [&](const AnsiString& v) { m.SetValueFloatMax(v); },
         [&] { return m.ValueFloatMax(); }, Throws<EValueFloatMaxTooLong>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiString ok = Repeat('5', c.accepted);
        c.set(ok);
        EXPECT_EQ(c.get(), ok);
        c.throws([&] { c.set(Repeat('5', c.accepted + 1)); });
        EXPECT_EQ(c.get(), ok);
    }
    // Like measurement values, the limits accept only dot-decimal numbers.
    EXPECT_THROW(m.SetValueFloatMin("4,75"), EValueFloatMinInvalid);
    EXPECT_THROW(m.SetValueFloatMax("5.25; DROP"), EValueFloatMaxInvalid);
    EXPECT_THROW(m.SetValueType(2), EValueTypeInvalid);
    // Switching a definition to text resets both limits to "0". Limits cannot be set again until
    // the type is float.
    m.SetValueType(rvtString);
    EXPECT_EQ(m.ValueFloatMin(), "0");
    EXPECT_EQ(m.ValueFloatMax(), "0");
    try {
        m.SetValueFloatMin("1");
        ADD_FAILURE() << "limit accepted on a string definition";
    } catch (const EImproperValueType& e) {
        EXPECT_EQ(e.Message(), "ValueType is not set to rvtFloat.");
    }
    EXPECT_THROW(m.SetValueFloatMax("1"), EImproperValueType);
    m.SetValueString(Repeat('x', 100));
    EXPECT_THROW(m.SetValueString(Repeat('x', 101)), EValueStringTooLong);
    // Switching back to float clears the expected text and blocks SetValueString.
    m.SetValueType(rvtFloat);
    EXPECT_EQ(m.ValueString(), "");
    try {
        m.SetValueString("x");
        ADD_FAILURE() << "expected text accepted on a float definition";
    } catch (const EImproperValueType& e) {
        EXPECT_EQ(e.Message(), "ValueType is not set to rvtString.");
    }
    EXPECT_FALSE(QFile::exists("tests.log")) << "the template classes log nothing";
}

// Validate checks documentation number, circuit board name and device name in that order, throwing
// the first empty one.
TEST_F(RecordTest, TemplateValidateInOrder) {
    TDBTestTemplate t;
    EXPECT_THROW(t.Validate(), EDocumentationNumberEmpty);
    t.SetDocumentationNumber("DOC-1");
    EXPECT_THROW(t.Validate(), ECircuitBoardNameEmpty);
    t.SetCircuitBoardName("PCB");
    EXPECT_THROW(t.Validate(), EDeviceNameEmpty);
    t.SetDeviceName("Device");
    EXPECT_NO_THROW(t.Validate());  // the description may be empty
}

TEST_F(RecordTest, TemplateStatements) {
    TDBTestTemplateMeasurement f;
    f.SetDescription("Napięcie"_ansi);
    f.SetValueType(rvtFloat);
    f.SetIndicatorName("M1");
    f.SetValueFloatMin("4.75");
    f.SetValueFloatMax("5.25");
    f.SetUnit("V");
    // The column order differs from test_measurements. Both limits and the unit are written for a
    // float definition, and the value_string is NULL.
    EXPECT_EQ(f.SaveSQL("17", 2),
              "INSERT INTO test_template_measurements (test_template_id, measurement_no, description, value_type, "
              "value_float_min, value_float_max, value_string, unit, indicator_name)  VALUES (17, 2, 'Napięcie', "
              "'F', 4.75, 5.25, NULL, 'V', 'M1')"_ansi);
    EXPECT_EQ(f.MeasurementNo(), 2);

    TDBTestTemplateMeasurement s;
    s.SetDescription("Wersja");
    s.SetValueType(rvtString);
    s.SetIndicatorName("");
    s.SetValueString("1.0");
    // For a text definition the unit and both limits render as NULL, and an empty indicator name
    // renders as " NULL ".
    s.SetUnit("V");  // stored, never written for text
    EXPECT_EQ(s.Unit(), "V");
    EXPECT_EQ(s.SaveSQL("17", 1),
              "INSERT INTO test_template_measurements (test_template_id, measurement_no, description, value_type, "
              "value_float_min, value_float_max, value_string, unit, indicator_name)  VALUES (17, 1, 'Wersja', 'S', "
              "NULL, NULL, '1.0', NULL,  NULL )");

    TDBTestTemplate t;
    t.SetDocumentationNumber("DOC-1");
    t.SetCircuitBoardName("PCB-7");
    t.SetDeviceName("Zasilacz");
    // An empty description renders as " NULL ".
    EXPECT_EQ(t.InsertSQL("17"),
              "INSERT INTO test_templates (test_template_id, documentation_number, circuit_board_name, device_name, "
              "description)  VALUES (17, 'DOC-1', 'PCB-7', 'Zasilacz',  NULL )");
}

// The records' measurement lists hold plain pointers. QPointer becomes null when a QObject is
// deleted, so the two isNull checks prove that neither clear() nor the records' destruction
// deleted the entries. The test deletes them itself.
TEST_F(RecordTest, ListsDoNotOwnTheirEntries) {
    QPointer<TDBTestMeasurement> m = new TDBTestMeasurement;
    QPointer<TDBTestTemplateMeasurement> d = new TDBTestTemplateMeasurement;
    {
        TDBTest t;
        TDBTestTemplate tt;
        t.Measurements().push_back(m.data());
        tt.Measurements().push_back(d.data());
        t.Measurements().clear();
        t.Measurements().push_back(m.data());
    }
    EXPECT_FALSE(m.isNull());
    EXPECT_FALSE(d.isNull());
    delete m.data();
    delete d.data();
}

TEST_F(RecordTest, RegisteredOnQuorvel) {
    // Each Register call puts its class on the named palette page. The loop then finds each class
    // by name and creates an instance through the palette. The instance's Qt class name carries
    // the lumora:: namespace.
    DBTest::Register();
    DBTestMeasurement::Register();
    DBTestTemplate::Register();
    DBTestTemplateMeasurement::Register();
    const auto classes = TPalette::Instance().ClassesOn("Quorvel");
    for (const char* name : {"TDBTest", "TDBTestMeasurement", "TDBTestTemplate", "TDBTestTemplateMeasurement"}) {
        EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString(name)), classes.end()) << name;
        const TComponentClass* cls = TPalette::Instance().Find(name);
        ASSERT_NE(cls, nullptr) << name;
        std::unique_ptr<TComponent> made(cls->Create(nullptr));
        EXPECT_EQ(AnsiString(made->metaObject()->className()), AnsiString("lumora::") + name);
    }
}

}  // namespace
}  // namespace lumora::test
