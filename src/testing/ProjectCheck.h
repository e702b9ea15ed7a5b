#pragma once
// The project checker's findings. A finding names the rule it breaks (one row of the rule table),
// the file, the section and key it is about, and says in one English sentence what would go
// otherwise than the file says. An error means the project must not run; a warning means it runs
// as the file says, but probably not as its author meant.

#include <QString>
#include <span>
#include <vector>

#include "platform/AnsiString.h"

namespace lumora {

enum class TSeverity { Warning, Error };

struct TCheckRule {
    const char* Id;  // a short name, stable for scripts and tests
    TSeverity Severity;
    const char* What;  // what the rule finds, for the documentation and --help
};

// Every rule the checker applies, in the order it applies them.
std::span<const TCheckRule> ProjectCheckRules();
// The rule of that name (nullptr for none).
const TCheckRule* ProjectCheckRule(const char* id);

struct TProjectFinding {
    const TCheckRule* Rule = nullptr;
    AnsiString File, Section, Key;
    AnsiString Text;
    TSeverity Severity() const { return Rule->Severity; }
    bool IsError() const { return Rule->Severity == TSeverity::Error; }
};
using TProjectFindings = std::vector<TProjectFinding>;

bool HasErrors(const TProjectFindings& findings);
// "FILE: [SECTION] KEY: error: TEXT (RULE)", control characters written out: fit for a terminal.
QString FindingLine(const TProjectFinding& finding);

}  // namespace lumora
