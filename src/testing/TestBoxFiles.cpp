// Project (".kvt") and template (".tkvt") files of the sequencer.
#include <QCryptographicHash>
#include <QFile>

#include "inifile/Inifilesa.h"
#include "platform/Files.h"
#include "platform/Prompt.h"
#include "testing/Test.h"
#include "testing/TestBox.h"

namespace lumora {

namespace {
const char* const kGeneral = "General";
const char* const kProjectFilter = "Brimsel files(*.kvt)|*.kvt|Brimsel template files(*.tkvt)|*.tkvt|All files (*.*)|*.*";
const char* const kTemplateFilter = "Brimsel template files(*.tkvt)|*.tkvt|All files (*.*)|*.*";
const char* const kOpenProjectFilter = "Brimsel files(*.kvt)|*.kvt|All files (*.*)|*.*";

AnsiString Section(int i) { return "Measurement" + IntToStr(i); }

AnsiString FileHash(const AnsiString& name) {
    QFile file(name.ToQString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return AnsiString();
    return AnsiString(hash.result().toHex().toStdString());
}
}  // namespace

// Only the dialog's title, default extension and filter differ between the four cases; a cancelled
// dialog returns an empty optional.
std::optional<AnsiString> TTestBox::AskFileName(bool save, bool asTemplate) {
    TFileDialogOptions o;
    if (save) {
        o.Title = "Zapisz jako";
        o.DefaultExt = asTemplate ? "tkvt" : "kvt";
        o.Filter = asTemplate ? kTemplateFilter : kProjectFilter;
        return Prompt().SaveFileName(o);
    }
    o.Title = "Otwórz"_ansi;
    o.DefaultExt = asTemplate ? "tkvt" : "kvt";
    o.Filter = asTemplate ? kTemplateFilter : kOpenProjectFilter;
    return Prompt().OpenFileName(o);
}

// Every save and load calls this first. It refuses while a run is active and clears the last
// error, so a later message belongs to this call. A given name is used as it stands; only an empty
// name opens a dialog, and a cancelled dialog returns false.
bool TTestBox::FileName(AnsiString& name, bool save, bool asTemplate) {
    if (running_) return false;
    lastFileError_ = AnsiString();
    if (!name.IsEmpty()) return true;
    auto chosen = AskFileName(save, asTemplate);
    if (!chosen) return false;
    name = *chosen;
    return true;
}

bool TTestBox::Save(AnsiString name) {
    if (!FileName(name, true, false)) return false;
    // Only the file name's own extension makes a template (not a folder that holds ".tkvt").
    if (ExtractFileExt(name) == ".tkvt") return SaveTemplate(name);
    // Everything that can be refused is asked before the file is touched.
    if (FProjectName.IsEmpty() && Setting() != 1) return false;
    // The prompt appears only when it is enabled and the field is still empty, so a value already
    // filled in is never asked for again.
    if (FPromptSPR && FSprawdzajacy.IsEmpty() && !GetPromptSPR()) return false;
    if (FPromptSerialNr && FNumerSeryjny.IsEmpty() && !GetPromptSN()) return false;
    return WriteProject(name, false);
}

bool TTestBox::SaveTemplate(AnsiString name) {
    if (!FileName(name, true, true)) return false;
    if (FProjectName.IsEmpty() && Setting() != 1) return false;
    return WriteProject(name, true);
}

std::array<std::pair<const char*, TFont*>, 4> TTestBox::FontSections() {
    return {{{"Header", &FCzcionkaNaglowka}, {"Footer", &FCzcionkaStopki}, {"Texts", &FCzcionkaNapisow},
             {"Results", &FCzcionkaWynikow}}};
}

// Each of the four fonts gets its own section holding its name, size and charset.
void TTestBox::WriteFonts(TIniFileSA& ini) {
    for (const auto& [section, font] : FontSections()) {
        ini.WriteString(section, "Name", font->Name());
        ini.WriteInteger(section, "Size", font->Size());
        ini.WriteInteger(section, "Charset", font->Charset());
    }
}

// MeasNr is written before the steps so ReadProject knows how many sections to read. The loop
// below writes one section per list entry, which is Count() sections.
void TTestBox::WriteProjectTo(TIniFileSA& ini, bool asTemplate) {
    const int n = Count();
    const char* g = kGeneral;
    ini.WriteInteger(g, "MeasNr", n);
    // Values tied to a run go only into projects: start time, cycle time, approver, checker and
    // serial. A template stores an empty serial and checker, so the next run starts without them.
    if (!asTemplate) {
        ini.WriteDateTime(g, "Date", FStartTime);
        ini.WriteInteger(g, "CykleTime", FCycleTime);
    }
    ini.WriteString(g, "ProjectName", FProjectName);
    if (asTemplate) {
        ini.WriteString(g, "NumerSeryjny", "");
        ini.WriteString(g, "Sprawdzajacy", "");
    } else {
        ini.WriteString(g, "Sprawdzajacy", FSprawdzajacy);
        ini.WriteString(g, "Akceptujacy", FAkceptujacy);
        ini.WriteString(g, "NumerSeryjny", FNumerSeryjny);
    }
    ini.WriteBool(g, "AutoSaveResults", FAutoSaveResults);
    ini.WriteBool(g, "AutoPrintResults", FAutoPrintResults);
    ini.WriteBool(g, "StopOnError", FStopOnError);
    ini.WriteBool(g, "PromptSPR", FPromptSPR);
    ini.WriteBool(g, "PromptACK", FPromptACK);
    ini.WriteBool(g, "PromptSerialNr", FPromptSerialNr);
    ini.WriteBool(g, "SaveToOracle", FSaveToOracle);
    ini.WriteInteger(g, "OracleTemplateNr", FOracleTemplateNr);
    ini.WriteString(g, "OracleNrDok", FOracleNrDok);
    ini.WriteString(g, "OracleWersja", FOracleWersja);
    ini.WriteString(g, "OraclePCBName", FOraclePCBName);
    ini.WriteString(g, "OracleDeviceName", FOracleDeviceName);
    ini.WriteString(g, "OracleDescription", FOracleDescription);
    WriteFonts(ini);
    // A project also records the type of every module code from FirstNumer to LastNumer, both
    // included.
    if (!asTemplate)
        for (int code = TTest::FirstNumer(); code <= TTest::LastNumer(); ++code)
            ini.WriteString(g, "Module" + IntToStr(code), TTest::Typ(code));
    int i = 0;
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        ++i;
        if (asTemplate)
            t->SaveTemplate(&ini, Section(i));
        else
            t->Save(&ini, Section(i));
        // Progress is reported as (i, n) after each step's section is written, with i counted from
        // 1.
        if (OnEventProgress) OnEventProgress(this, i, n);
    }
}

bool TTestBox::WriteProject(const AnsiString& name, bool asTemplate) {
    const int n = Count();
    // This check comes before the backup and before the file is opened, so a refused save leaves
    // both the old file and its backup as they were.
    if (n > MaxSteps) {
        // A longer project would not read back (the file would hold more sections than a
        // station reads): refuse rather than write a file that loads as empty.
        lastFileError_ = "Projekt ma " + IntToStr(n) + " kroków; plik mieści najwyżej "_ansi + IntToStr(MaxSteps) + ".";
        Prompt().MessageBox(lastFileError_, "Zapis projektu", mbOK | mbIconError);
        return false;
    }
    // A failed backup stops the save, so the existing file is never overwritten without a copy
    // beside it.
    if (!KeepBackup(name)) return false;
    // A new file from an empty store: nothing of the old one survives in it (nor is it read).
    TIniFileSA ini(name, TIniFileSA::StartEmpty);
    WriteProjectTo(ini, asTemplate);
    // On failure projectFile_ and projectHash_ keep their old values, so they still describe the
    // last save or load that succeeded.
    if (!ini.UpdateFile()) {
        lastFileError_ = ini.ErrorText();
        ini.SetText("");  // nothing more to write when the store goes
        return false;
    }
    projectFile_ = name;
    // The hash is taken from the file as read back from disk, not from the store, so it matches
    // what a later load will see.
    projectHash_ = FileHash(name);
    return true;
}

// Returns true when there is no file to back up. Otherwise any old backup is deleted, then the
// current file is copied; if the copy fails, the message names the backup path and the caller
// stops.
bool TTestBox::KeepBackup(const AnsiString& name) {
    // The previous file is kept as name.bak: copied, so that the file itself is never missing.
    if (!FileExists(name)) return true;
    const AnsiString backup = name + ".bak";
    if (FileExists(backup)) DeleteFile(backup);
    if (CopyFile(name, backup)) return true;
    lastFileError_ = "Nie można utworzyć kopii " + backup;
    return false;
}

// The number is kept in memory even when it cannot be written. With no project file yet the call
// succeeds without touching disk, and the value reaches a file with the next Save.
bool TTestBox::WriteTemplateNr(int number) {
    if (running_) return false;
    lastFileError_ = AnsiString();
    FOracleTemplateNr = number;
    if (projectFile_.IsEmpty()) return true;
    if (!KeepBackup(projectFile_)) return false;
    // Only the one key changes: the rest of the file stays as the engineer wrote it.
    TIniFileSA ini(projectFile_);
    ini.WriteInteger(kGeneral, "OracleTemplateNr", number);
    if (!ini.UpdateFile()) {
        lastFileError_ = ini.ErrorText();
        ini.SetText("");
        return false;
    }
    // The hash is refreshed so it matches the file after the one-key change.
    projectHash_ = FileHash(projectFile_);
    return true;
}

// Both loads share FileName's checks; ReadProject runs only when a name was given or chosen.
bool TTestBox::Load(AnsiString name) { return FileName(name, false, false) && ReadProject(name, false); }

bool TTestBox::LoadTemplate(AnsiString name) { return FileName(name, false, true) && ReadProject(name, true); }

// Fills the project-wide fields from General and returns MeasNr unchecked, or 0 when it is absent;
// the caller clamps it. Missing keys fall back to the defaults below, e.g. StopOnError true and
// every prompt off.
int TTestBox::ReadGeneral(const TIniFileSA& ini, const AnsiString& name, bool asTemplate) {
    const char* g = kGeneral;
    const int n = ini.ReadInteger(g, "MeasNr", 0);
    if (!asTemplate) {
        FStartTime = ini.ReadDateTime(g, "Date", Now());
        FCycleTime = ini.ReadInteger(g, "CykleTime", 0);
    }
    FProjectName = ini.ReadString(g, "ProjectName", "");
    // A project without a stored name takes the file's name, so its report header is never blank.
    // A template keeps an empty name.
    if (FProjectName.IsEmpty() && !asTemplate) FProjectName = ExtractFileName(name);
    FNumerSeryjny = ini.ReadString(g, "NumerSeryjny", "");
    FSprawdzajacy = ini.ReadString(g, "Sprawdzajacy", "");
    FAutoSaveResults = ini.ReadBool(g, "AutoSaveResults", false);
    FAutoPrintResults = ini.ReadBool(g, "AutoPrintResults", false);
    FStopOnError = ini.ReadBool(g, "StopOnError", true);
    FPromptSPR = ini.ReadBool(g, "PromptSPR", false);
    FPromptACK = ini.ReadBool(g, "PromptACK", false);
    FPromptSerialNr = ini.ReadBool(g, "PromptSerialNr", false);
    FSaveToOracle = ini.ReadBool(g, "SaveToOracle", false);
    FOracleTemplateNr = ini.ReadInteger(g, "OracleTemplateNr", 0);
    FOracleNrDok = ini.ReadString(g, "OracleNrDok", "");
    FOracleWersja = ini.ReadString(g, "OracleWersja", "");
    FOraclePCBName = ini.ReadString(g, "OraclePCBName", "");
    FOracleDeviceName = ini.ReadString(g, "OracleDeviceName", "");
    FOracleDescription = ini.ReadString(g, "OracleDescription", "");
    // Fonts are read back only for templates. A missing key gives Times New Roman, size 10,
    // charset 1.
    if (asTemplate) {
        for (const auto& [section, font] : FontSections()) {
            font->SetName(ini.ReadString(section, "Name", "Times New Roman"));
            font->SetSize(ini.ReadInteger(section, "Size", 10));
            font->SetCharset(ini.ReadInteger(section, "Charset", 1));
        }
    }
    return n;
}

bool TTestBox::ReadProject(const AnsiString& name, bool asTemplate) {
    // The step list is emptied before anything is read, so a load that returns false leaves an
    // empty project, not the previous one.
    Clear();
    TIniFileSA ini(name);  // a missing file reads as empty
    // However many steps the file claims, no more than a file can hold are made.
    int n = ReadGeneral(ini, name, asTemplate);
    // The message is kept even though loading continues and may return true.
    if (n > MaxSteps)
        lastFileError_ = AnsiString::FromQString(QString("the file claims %1 steps; only the first %2 were loaded").arg(n).arg(MaxSteps));
    // E.g. a MeasNr of -2 gives 0 steps, and MaxSteps + 5 gives MaxSteps. Zero ends the load with
    // false, after the file name and hash have been recorded.
    n = n < 0 ? 0 : (n > MaxSteps ? MaxSteps : n);
    projectFile_ = name;
    projectHash_ = FileHash(name);
    // Declining the approver prompt sets the step count to zero, so the load returns false and the
    // project stays empty.
    if (FPromptACK && !GetPromptACK()) n = 0;
    if (n == 0) return false;
    // Every step learns the project's folder (a step may keep files beside the project).
    const AnsiString folder = ExtractFilePath(name);
    TTest* last = nullptr;
    for (int i = 1; i <= n; ++i) {
        // The section's ID key (0 when absent) chooses what Create makes; the step then reads its
        // own keys from the same section.
        TTest* step = Create(ini.ReadInteger(Section(i), "ID", 0));
        step->SetCurrentProjektPath(folder);
        if (asTemplate)
            step->LoadTemplate(&ini, Section(i));
        else
            step->Load(&ini, Section(i));
        // The first step becomes the list head and each later one is appended after the previous,
        // keeping the file's order.
        if (!last)
            FFirstStep = step;
        else
            last->Add(step);
        last = step;
        if (i >= 2 && OnEventProgress) OnEventProgress(this, i, n);
    }
    if (asTemplate && FPromptACK && !GetPromptACK()) {
        Clear();
        return false;
    }
    return true;
}

}  // namespace lumora
