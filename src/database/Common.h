#pragma once
// What the result records share: SQL literals, the value-kind codes, the number check, the
// "tests.log" trace, and the exception classes both record families raise.

#include <cstdint>

#include "platform/AnsiString.h"
#include "platform/Exception.h"

namespace lumora {

enum TResultValueType : std::uint8_t { rvtFloat = 0, rvtString = 1 };

// The text as an SQL literal: apostrophes doubled; the empty text is " NULL ".
AnsiString SqlQuote(const AnsiString& text);
// "F" for rvtFloat, "S" for rvtString, empty for anything else.
AnsiString ValueTypeCode(std::uint8_t kind);
// A plain decimal number: optional sign, digits with at most one point, optional exponent.
// Such a text goes into a statement unquoted, so nothing else may pass.
bool IsFloatText(const AnsiString& text);
// An optional sign and decimal digits.
bool IsIntegerText(const AnsiString& text);

// Appends one line to "tests.log" in the current directory: time stamp, TAB, level word
// ("Error" 1, "Warning" 2, "Notice" 3), TAB, message, CR LF, bytes as they stand.
// 1 when written, 0 when the file could not be opened.
int WriteTestsLog(const AnsiString& message, int level);
// The folder "tests.log" is written in from now on; empty (the default): the current directory.
void SetTestsLogFolder(const AnsiString& folder);
// Keeps "tests.log" open from its first line until the last scope ends (a save writes a line
// per statement); each line is still one write of its own.
class TTestsLogScope {
public:
    TTestsLogScope();
    ~TTestsLogScope();
    TTestsLogScope(const TTestsLogScope&) = delete;
    TTestsLogScope& operator=(const TTestsLogScope&) = delete;
};
int LogError(const AnsiString& message);
int LogWarning(const AnsiString& message);
int LogNotice(const AnsiString& message);

// Raised by both the test records and the template records.
class EValueTypeInvalid : public Exception { using Exception::Exception; };
class EValueStringTooLong : public Exception { using Exception::Exception; };
class EImproperValueType : public Exception { using Exception::Exception; };
class EDescriptionTooLong : public Exception { using Exception::Exception; };
class ESequenceError : public Exception { using Exception::Exception; };
class EInsertError : public Exception { using Exception::Exception; };

}  // namespace lumora
