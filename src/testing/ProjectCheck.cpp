// The project checker. It reads a project file as the sequencer would and, step by step, as each
// step class reads its section, noting every key read (TIniFileSA's read log). What it finds comes
// from comparing the file with what the steps made of it: a key read as a number that is not one,
// a key no step reads, a value the step's setter changed (it would be clamped), a file the step
// needs that is missing. So a step class brings its own knowledge of its keys; the checker has
// none.
#include "testing/ProjectCheck.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <strings.h>
#include <unordered_set>

#include "inifile/Inifilesa.h"
#include "platform/Files.h"
#include "testing/TestBox.h"

namespace lumora {

namespace {

using TSev = TSeverity;

// Each id passed to Add must appear here. ProjectCheckRule returns null for an unknown id, and
// FindingLine reads the rule's Id through that pointer.
const std::array kRules = {
    TCheckRule{"unreadable", TSev::Error, "the file is missing or cannot be read"},
    TCheckRule{"encoding", TSev::Error,
               "text that is neither UTF-8 nor Windows-1250, or a character Windows-1250 cannot hold"},
    TCheckRule{"line-ends", TSev::Warning, "lines ending in LF or CR alone among lines ending in CR LF"},
    TCheckRule{"no-steps", TSev::Error, "no MeasNr, or MeasNr not above 0: the project has no steps"},
    TCheckRule{"too-many-steps", TSev::Error, "MeasNr above 995, the most a project file holds"},
    TCheckRule{"missing-step", TSev::Error, "a step section that MeasNr names is not in the file"},
    TCheckRule{"extra-step", TSev::Error, "a step section beyond MeasNr, which no run would reach"},
    TCheckRule{"duplicate-section", TSev::Error, "a section written twice: only the first is read"},
    TCheckRule{"unknown-section", TSev::Warning, "a section that is not part of a project, ignored"},
    TCheckRule{"unknown-type", TSev::Error, "a step whose ID is missing or is not a step type this station knows"},
    TCheckRule{"type-mismatch", TSev::Error, "a step whose ID and ModuleName name different types"},
    TCheckRule{"not-a-number", TSev::Error,
               "a value that is not a number (or not 0 or 1, or not a date) where the step reads one"},
    TCheckRule{"clamped", TSev::Error, "a value the step does not accept: it would run with another"},
    TCheckRule{"limits", TSev::Error, "a lower limit above the upper one: no unit could pass"},
    TCheckRule{"long-wait", TSev::Warning, "a wait of more than 10 minutes"},
    TCheckRule{"unknown-key", TSev::Warning, "a key the step does not read (a misspelt key leaves its default)"},
    TCheckRule{"missing-file", TSev::Error,
               "a file a step needs (programmer project, HEX image, voice file) missing or unusable"},
    TCheckRule{"file-kind", TSev::Warning, "a template named as a project, or a project named as a template"},
};

// Ten minutes in milliseconds: 600000.
constexpr int kLongWaitMs = 10 * 60 * 1000;
// Sections that belong to a project besides the MeasurementN ones; names are compared
// case-insensitively.
const char* const kFixedSections[] = {"General", "Header", "Footer", "Texts", "Results"};

std::string Fold(const AnsiString& s) { return std::move(s.LowerCase().str()); }
// Names of sections and keys are ASCII; compared without making folded copies.
bool SameName(const AnsiString& a, const AnsiString& b) {
    // The lengths are compared first, so strncasecmp over that length compares the whole names.
    return a.Length() == b.Length() && strncasecmp(a.c_str(), b.c_str(), static_cast<std::size_t>(a.Length())) == 0;
}

// The step number of a section named "MeasurementN" (any case, N without leading zeros); 0 for
// any other name.
int StepNumber(const AnsiString& section) {
    static constexpr std::string_view kPrefix = "measurement";
    const std::string name = Fold(section);
    // Example: "MEASUREMENT12" gives 12; "Measurement" alone fails the size test and gives 0.
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
    const std::string digits = name.substr(kPrefix.size());
    // A leading zero, as in "Measurement07", or more than six digits gives 0. The six-digit cap
    // keeps stoi in range, and digits[0] exists because the name is longer than the prefix.
    if (digits[0] == '0' || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return 0;
    return std::stoi(digits);
}

// The code at the end of a ModuleName ("Fluke V (V?) 101" → 101); -1 when it ends in none.
int ModuleNameCode(const AnsiString& text) {
    const std::string t = text.Trim().str();
    std::size_t i = t.size();
    while (i > 0 && t[i - 1] >= '0' && t[i - 1] <= '9') --i;
    // No trailing digits, or more than six, gives -1; leading zeros are allowed here, so "Test
    // 0042" gives 42.
    if (i == t.size() || t.size() - i > 6) return -1;
    return std::stoi(t.substr(i));
}

const char* KindWords(TIniFileSA::TKind kind) {
    switch (kind) {
        case TIniFileSA::TKind::Integer: return "a whole number";
        case TIniFileSA::TKind::Float: return "a number";
        case TIniFileSA::TKind::Bool: return "0 or 1";
        case TIniFileSA::TKind::Date: return "a date and time (yyyy-mm-dd hh:nn:ss)";
        case TIniFileSA::TKind::Text: break;
    }
    return "text";
}

// Whether two readings of a key's value are the same value (numbers compared as numbers: a file
// may write "4,850" where the step writes "4.85").
bool SameValue(TIniFileSA::TKind kind, const TIniFileSA& a, const TIniFileSA& b, const AnsiString& section,
               const AnsiString& key) {
    using K = TIniFileSA::TKind;
    switch (kind) {
        // The two sides use different defaults, so a key neither side can read counts as changed
        // rather than equal.
        case K::Integer: return a.ReadInteger(section, key, 0) == b.ReadInteger(section, key, 1);
        case K::Bool: return a.ReadBool(section, key, false) == b.ReadBool(section, key, true);
        case K::Float: {
            // The NaN default makes a value the saved store cannot read compare unequal. The
            // tolerance is relative with a floor of 1: for x = 1000 it is 1e-6.
            const double x = a.ReadFloat(section, key, 0), y = b.ReadFloat(section, key, std::nan(""));
            return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
        }
        // Dates are not compared, so a date key is never reported as clamped.
        case K::Date: return true;
        case K::Text: return a.ReadString(section, key, "") == b.ReadString(section, key, "");
    }
    return true;
}

bool IsWaitKey(const std::string& k) {
    // Matches "wait" followed only by digits, including "wait" alone: "wait12" matches, "waittime"
    // does not. begin()+4 is reached only after compare matched, so the key has at least four
    // characters.
    return k.compare(0, 4, "wait") == 0 &&
           std::all_of(k.begin() + 4, k.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A friend of the sequencer: it reads "General" as the sequencer does.
class TProjectChecker {
    // Read points into the step's read log, which stays unchanged while the pointers are used.
    struct TRead {
        const TIniFileSA::TKeyRead* Read;
        std::string Key;  // folded
    };

public:
    TProjectChecker(TIniFileSA& ini, const AnsiString& file, bool asTemplate, TProjectFindings& out)
        : ini_(ini), file_(file), asTemplate_(asTemplate), out_(out) {}

    void Run() {
        // Unreadable text stops everything. A step is checked only if it lies within 1..n and its
        // section exists.
        if (!CheckText()) return;
        const int n = CheckSections();
        CheckGeneral();
        for (int i = 1; i <= n; ++i)
            if (present_.count(i)) CheckStep(i);
        CheckKind();
    }

private:
    void Add(const char* rule, const AnsiString& section, const AnsiString& key, const AnsiString& text) {
        out_.push_back(TProjectFinding{ProjectCheckRule(rule), file_, section, key, text});
    }
    static AnsiString Q(const AnsiString& s) { return TTest::Quoted(s); }
    static AnsiString N(long long v) { return IntToStr(v); }

    // False for bytes that are not text: nothing more can be said of them.
    bool CheckText() {
        const TIniFileSA::TTextReport& r = ini_.TextReport();
        // A bad line is reported, but checking goes on unless the text is neither encoding.
        if (r.BadLine) Add("encoding", "", "", "line " + N(r.BadLine) + ": " + r.BadText);
        if (r.Encoding == TIniFileSA::TEncoding::Neither) return false;
        // Mixed line ends are only a warning, and only when both kinds occur.
        if (r.CrLfLines > 0 && r.OtherLines > 0)
            Add("line-ends", "", "",
                "line " + N(r.FirstOtherLine) + " ends in LF or CR alone (" + N(r.OtherLines) +
                    " lines do) while the others end in CR LF, as a station writes them");
        return true;
    }

    // The sections; the number of steps to check.
    int CheckSections() {
        std::vector<AnsiString> names;
        ini_.ReadSections(names);
        std::set<std::string> seen;
        std::vector<int> steps;
        for (const AnsiString& name : names) {
            // The first spelling of a name is classified; later ones, in any case, are only
            // reported as duplicates.
            if (!seen.insert(Fold(name)).second) {
                Add("duplicate-section", name, "", "the section " + Q("[" + name + "]") + " appears again; only the first is read");
                continue;
            }
            // StepNumber gives 0 for any name that is not a step section, so those fall through to
            // the fixed-section test.
            if (const int i = StepNumber(name)) {
                steps.push_back(i);
                continue;
            }
            const bool fixed = std::any_of(std::begin(kFixedSections), std::end(kFixedSections),
                                           [&](const char* f) { return Fold(name) == Fold(f); });
            if (!fixed)
                Add("unknown-section", name, "",
                    "the section " + Q("[" + name + "]") + " is not part of a project and is ignored" +
                        (Fold(name).find("meas") != std::string::npos ? AnsiString(" (a step section is named [MeasurementN])") : AnsiString()));
        }
        AnsiString raw;
        std::vector<TIniFileSA::TKeyRead> log;
        ini_.SetReadLog(&log);
        const int claimed = ini_.ReadInteger("General", "MeasNr", 0);
        ini_.SetReadLog(nullptr);
        // log.front() is the entry for MeasNr, the only read made while the log is set.
        const bool given = log.front().Present;
        // A missing MeasNr, one that is not a number, or one of 0 or less returns 0, so no step is
        // checked.
        if (!given || !log.front().Valid || claimed <= 0) {
            Add("no-steps", "General", "MeasNr",
                !given ? AnsiString("the file has no MeasNr: the project has no steps")
                       : "MeasNr=" + Q(log.front().Raw) + " gives no steps: the project has no steps");
            return 0;
        }
        if (claimed > TTestBox::MaxSteps) {
            Add("too-many-steps", "General", "MeasNr",
                "MeasNr=" + N(claimed) + ": a project holds at most " + N(TTestBox::MaxSteps) + " steps; only the first " +
                    N(TTestBox::MaxSteps) + " would be loaded");
        }
        // Steps beyond MaxSteps are neither checked nor reported as missing.
        const int n = std::min(claimed, TTestBox::MaxSteps);
        present_.insert(steps.begin(), steps.end());
        for (int i = 1; i <= n; ++i)
            if (!present_.count(i))
                Add("missing-step", "Measurement" + N(i), "",
                    "MeasNr=" + N(claimed) + " names the section [Measurement" + N(i) +
                        "], which is not in the file: the step would run as a base step that tests nothing");
        // Extra sections are judged only when MeasNr is within the limit; for example MeasNr=3
        // with [Measurement5] reports 5.
        if (claimed <= TTestBox::MaxSteps)
            for (int i : steps)
                if (i > claimed)
                    Add("extra-step", "Measurement" + N(i), "",
                        "the section [Measurement" + N(i) + "] is beyond MeasNr=" + N(claimed) + ": the step would never run");
        return n;
    }

    void NotANumber(const TIniFileSA::TKeyRead& r) {
        Add("not-a-number", r.Section, r.Ident, r.Ident + "=" + Q(r.Raw) + " is not " + KindWords(r.Kind) + ": it would be read as its default");
    }

    void CheckGeneral() {
        // A throwaway box reads General exactly as a load does, with the log capturing every key
        // it reads.
        TTestBox scratch;
        std::vector<TIniFileSA::TKeyRead> log;
        ini_.SetReadLog(&log);
        scratch.ReadGeneral(ini_, file_, asTemplate_);
        ini_.SetReadLog(nullptr);
        std::unordered_set<std::string> said{"general/measnr"};  // MeasNr has been judged already
        for (const TIniFileSA::TKeyRead& r : log)
            if (r.Present && !r.Valid && said.insert(Fold(r.Section) + "/" + Fold(r.Ident)).second) NotANumber(r);
    }

    void CheckStep(int i) {
        const AnsiString section = "Measurement" + N(i);
        std::vector<TIniFileSA::TKeyRead> log;
        ini_.SetReadLog(&log);
        const int code = ini_.ReadInteger(section, "ID", 100);
        const AnsiString module = ini_.ReadString(section, "ModuleName", "");
        ini_.SetReadLog(nullptr);
        // log[0] is ID and log[1] is ModuleName, in the order of the two reads above; the default
        // 100 never matters, because a missing ID returns.
        const TIniFileSA::TKeyRead id = log[0];
        if (!id.Present) {
            Add("unknown-type", section, "ID", "the step has no ID: it would run as a base step that tests nothing");
            return;
        }
        if (!id.Valid) {
            Add("unknown-type", section, "ID", "ID=" + Q(id.Raw) + " is not a type code: the step would run as a base step that tests nothing");
            return;
        }
        if (!TTest::StepTypeRegistered(code)) {
            Add("unknown-type", section, "ID",
                "ID=" + N(code) + " is not a step type this station knows (" + N(TTest::FirstNumer()) + ".." +
                    N(TTest::LastNumer()) + "): the step would run as a base step that tests nothing");
            return;
        }
        if (log[1].Present) {
            const int named = ModuleNameCode(module);
            // A mismatch needs a ModuleName that is present and ends in a code different from ID.
            if (named >= 0 && named != code)
                Add("type-mismatch", section, "ModuleName",
                    "ID=" + N(code) + " makes the step " + Q(TTest::Typ(code)) + ", but ModuleName says " + Q(module) +
                        ": one of them is wrong");
        }

        std::unique_ptr<TTest> step(TTest::CreateStep(code));
        // The step is given the project's folder before it loads.
        step->SetCurrentProjektPath(ExtractFilePath(file_));
        log.clear();
        ini_.SetReadLog(&log);
        if (asTemplate_)
            step->LoadTemplate(&ini_, section);
        else
            step->Load(&ini_, section);
        ini_.SetReadLog(nullptr);
        // This section's reads, each key once (a step may look elsewhere, e.g. at General, and
        // may read a key twice).
        std::vector<TRead> reads;
        std::unordered_set<std::string> readKeys{"modulename"};  // ModuleName is for the reader; judged above
        for (const TIniFileSA::TKeyRead& r : log) {
            // Reads the step made in other sections, such as General, are skipped.
            if (!SameName(r.Section, section)) continue;
            std::string key = Fold(r.Ident);
            if (readKeys.insert(key).second) reads.push_back(TRead{&r, std::move(key)});
        }
        for (const TRead& r : reads)
            if (r.Read->Present && !r.Read->Valid) NotANumber(*r.Read);

        // What the step would save is what it would run with: a value that does not come back
        // was changed on the way in.
        TIniFileSA saved("", TIniFileSA::StartEmpty);
        // The step saves into an empty store, so the saved section holds only what the step itself
        // writes.
        if (asTemplate_)
            step->SaveTemplate(&saved, section);
        else
            step->Save(&saved, section);
        std::vector<AnsiString> keys;
        saved.ReadSection(section, keys);
        std::unordered_set<std::string> writtenKeys;
        for (const AnsiString& k : keys) writtenKeys.insert(Fold(k));
        const TIniFileSA::TKeyRead *lo = nullptr, *hi = nullptr;
        for (const TRead& read : reads) {
            const TIniFileSA::TKeyRead& r = *read.Read;
            if (!r.Present || !r.Valid) continue;
            if (writtenKeys.count(read.Key)) {
                const AnsiString back = saved.ReadString(section, r.Ident, "");
                // Reported only when both the text and the value differ. "4,850" saved as "4.85"
                // passes; a value the step changed on load, for example 5000 saved back as 1000,
                // is reported.
                if (back != r.Raw && !SameValue(r.Kind, ini_, saved, section, r.Ident))
                    Add("clamped", section, r.Ident,
                        r.Ident + "=" + Q(r.Raw) + " is not a value a " + Q(step->Typ()) + " step accepts: it would run with " +
                            r.Ident + "=" + Q(back));
            }
            // Only whole-number wait keys are judged, and only above 600000 ms.
            if (r.Kind == TIniFileSA::TKind::Integer && IsWaitKey(read.Key) && ini_.ReadInteger(section, r.Ident, 0) > kLongWaitMs)
                Add("long-wait", section, r.Ident, r.Ident + "=" + Q(r.Raw) + " ms is a wait of more than 10 minutes");
            if (r.Kind == TIniFileSA::TKind::Float) {
                // Min and Max count only when read as floats; dedup means each points to a single
                // log entry.
                if (read.Key == "min") lo = &r;
                if (read.Key == "max") hi = &r;
            }
        }
        // Both limits are read again from the file as floats, with 0 for a value that cannot be
        // read.
        if (lo && hi && ini_.ReadFloat(section, lo->Ident, 0) > ini_.ReadFloat(section, hi->Ident, 0))
            Add("limits", section, lo->Ident,
                "the lower limit Min=" + Q(lo->Raw) + " is above the upper limit Max=" + Q(hi->Raw) + ": no unit could pass");

        ini_.ReadSection(section, keys);
        for (const AnsiString& k : keys) {
            const std::string key = Fold(k);
            // A key is unknown only if the step neither read it nor wrote it back.
            if (!readKeys.count(key) && !writtenKeys.count(key))
                Add("unknown-key", section, k,
                    "the key " + Q(k) + " is not one a " + Q(step->Typ()) +
                        " step reads: it is ignored (a misspelt key leaves the step's default)");
        }

        // Each text the step gives for a missing file becomes a finding as it is.
        for (const AnsiString& missing : step->MissingFiles()) Add("missing-file", section, "", missing);
    }

    // A template holds no results and no run's date; a project does.
    void CheckKind() {
        std::vector<AnsiString> keys;
        ini_.ReadSection("General", keys);
        const auto has = [&](const char* key) {
            return std::any_of(keys.begin(), keys.end(), [&](const AnsiString& k) { return Fold(k) == key; });
        };
        // A run's date or a Module100 key in General marks a project.
        const bool looksLikeProject = has("date") || has("module100");
        // An empty or absent General gives no verdict on the kind.
        if (keys.empty()) return;
        if (asTemplate_ && looksLikeProject)
            Add("file-kind", "General", "",
                "the file is named as a template (.tkvt) but holds a project (a run's date and its results)");
        else if (!asTemplate_ && !looksLikeProject)
            Add("file-kind", "General", "",
                "the file is named as a project but holds a template (no run's date, no results): name it .tkvt");
    }

    TIniFileSA& ini_;
    const AnsiString file_;
    const bool asTemplate_;
    TProjectFindings& out_;
    std::set<int> present_;  // the step sections the file has
};

namespace {
// The extension is lower-cased first, so ".TKVT" also counts.
bool IsTemplateName(const AnsiString& name) { return ExtractFileExt(name).LowerCase() == ".tkvt"; }

}  // namespace

std::span<const TCheckRule> ProjectCheckRules() { return kRules; }

const TCheckRule* ProjectCheckRule(const char* id) {
    // A linear search by id; an unknown id gives nullptr.
    for (const TCheckRule& r : kRules)
        if (std::strcmp(r.Id, id) == 0) return &r;
    return nullptr;
}

bool HasErrors(const TProjectFindings& findings) {
    return std::any_of(findings.begin(), findings.end(), [](const TProjectFinding& f) { return f.IsError(); });
}

QString FindingLine(const TProjectFinding& f) {
    // What comes from the file is written out; the text quotes it so already.
    QString where = EscapeControls(f.File.ToQString()) + ":";
    if (!f.Section.IsEmpty()) where += " [" + EscapeControls(f.Section.ToQString()) + "]";
    if (!f.Key.IsEmpty()) where += " " + EscapeControls(f.Key.ToQString());
    // Example: a.kvt: [Measurement2] Min: error: … (limits). The trailing colon appears only when
    // a section or key was named.
    if (!f.Section.IsEmpty() || !f.Key.IsEmpty()) where += ":";
    return where + (f.IsError() ? " error: " : " warning: ") + f.Text.ToQString() + " (" + QString::fromLatin1(f.Rule->Id) + ")";
}

void TTestBox::CheckStore(TIniFileSA& ini, const AnsiString& name, bool asTemplate, TProjectFindings& out) {
    // A temporary checker appends its findings to out without clearing it.
    TProjectChecker(ini, name, asTemplate, out).Run();
}

TProjectFindings TTestBox::CheckText(std::string_view bytes, const AnsiString& name) {
    TProjectFindings out;
    TIniFileSA ini("", TIniFileSA::StartEmpty);
    // The bytes go through the same text reader a file would, so encoding and line-end reports
    // apply.
    ini.SetText(bytes);
    CheckStore(ini, name, IsTemplateName(name), out);
    return out;
}

TProjectFindings TTestBox::CheckFile(const AnsiString& name) {
    QFile file(name.ToQString());
    if (!file.open(QIODevice::ReadOnly)) {
        TProjectFindings out;
        // Separates a file that exists but cannot be read from one that does not exist.
        out.push_back(TProjectFinding{ProjectCheckRule("unreadable"), name, "", "",
                                      AnsiString::FromQString(file.exists() ? "the file cannot be read: " + file.errorString()
                                                                            : QString("no such file"))});
        return out;
    }
    const QByteArray bytes = file.readAll();
    return CheckText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), name);
}

TProjectFindings TTestBox::Check(const AnsiString& name) {
    // An empty name means the box's current project file.
    const AnsiString file = name.IsEmpty() ? projectFile_ : name;
    const bool asTemplate = IsTemplateName(file);
    TIniFileSA ini("", TIniFileSA::StartEmpty);
    WriteProjectTo(ini, asTemplate);
    // Checked as the text it would be read back from, so that what a save and a load would lose
    // shows.
    const std::string text = ini.GetText();
    TIniFileSA back("", TIniFileSA::StartEmpty);
    back.SetText(text);
    TProjectFindings out;
    CheckStore(back, file, asTemplate, out);
    return out;
}

bool TTestBox::LoadChecked(AnsiString name, bool asTemplate) {
    // Stops at once when FileName refuses the name.
    if (!FileName(name, false, asTemplate)) return false;
    findings_ = CheckFile(name);
    // Warnings do not stop the load; the first error becomes lastFileError_, and findings_ keeps
    // them all.
    for (const TProjectFinding& f : findings_)
        if (f.IsError()) {
            lastFileError_ = AnsiString::FromQString(FindingLine(f));
            return false;
        }
    // Reached only when the file gave no error.
    return ReadProject(name, asTemplate);
}

bool TTestBox::LoadStrict(AnsiString name) { return LoadChecked(std::move(name), false); }
bool TTestBox::LoadTemplateStrict(AnsiString name) { return LoadChecked(std::move(name), true); }

}  // namespace lumora
