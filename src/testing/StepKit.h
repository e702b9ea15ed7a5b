#pragma once
// What the tester's own steps share: the exchange variants they run through StandardRead, their
// own keys as one list (written and read in the same order, read through the clamping setters),
// the descriptions a confirmed editor fills in, and the report entry of a step that shows a
// measured level.

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QRadioButton>
#include <functional>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Canvas.h"
#include "platform/Palette.h"
#include "testing/Test.h"

namespace lumora {

class TForm;
class TIniFileSA;
class TLineCom;

namespace stepkit {

// Free command lines answered, the channel selected, identified and released (twice at most).
inline const TExchange kAwaited{};
// The same with the free command lines sent without awaiting their replies.
inline const TExchange kNotAwaited{true, false, true, 2, true, {}};
// No channel selection, no identification, no release: the step routes the line itself.
inline const TExchange kRouting{false, false, false, 0, true, {}};

// The usual own exchange: clear the buffers, send the line; true when the reply holds `ack`,
// otherwise the step's debug entry `failure` with the reply, a station error (the tester
// acknowledges its own settings) and false.
bool Acknowledged(TTest& step, TLineCom* port, const AnsiString& line, const char* ack, const AnsiString& failure);

// An own key of a step: an integer (or a bool, written "1"/"0") read back through the setter.
struct TOwnKey {
    const char* Name;
    bool Bool;
    int Default;
    std::function<int()> Get;
    std::function<void(int)> Set;
};
using TOwnKeys = std::vector<TOwnKey>;

void WriteOwnKeys(TIniFileSA* ini, const AnsiString& section, const TOwnKeys& keys);
// Reads the keys only when the section's "ID" (already loaded into the step) is the step's own
// code; false otherwise, nothing read.
bool ReadOwnKeys(TIniFileSA* ini, const AnsiString& section, int loadedCode, int ownCode, const TOwnKeys& keys);

// The base keys (the base Save or SaveTemplate), then the own keys.
bool SaveWithKeys(TTest& step, TIniFileSA* ini, const AnsiString& section, const TOwnKeys& keys, bool asTemplate);
// The base keys, then the own keys when the section is of the step's own type.
bool LoadWithKeys(TTest& step, TIniFileSA* ini, const AnsiString& section, int ownCode, const TOwnKeys& keys,
                  bool asTemplate);

// Copying from a step of the same class copies its own values too.
template <class T>
void AssignStep(T& self, TPersistent* source) {
    if (auto* same = qobject_cast<T*>(source))
        self = *same;
    else
        self.TTest::Assign(source);
}

// The palette page and the type code of a step class.
template <class T>
void RegisterStep(int code) {
    RegisterComponents<T>("Vantrel");
    TTest::RegisterStepType<T>(code);
}

// Radio buttons in a column (17 px high), named name0, name1, ...; siblings exclude each other.
std::vector<QRadioButton*> RadioColumn(QWidget* parent, const std::vector<AnsiString>& captions, int left, int top,
                                       int step, int width, const char* name);
// The index of the checked button (-1: none); checking a button by index (out of range: the first).
int CheckedIndex(const std::vector<QRadioButton*>& buttons);
void CheckIndex(const std::vector<QRadioButton*>& buttons, int index);
// A three-state check box as a value: clear 0, ticked 1, greyed 2.
int TriState(const QCheckBox* box);
void SetTriState(QCheckBox* box, int value);  // other values: greyed
// Deletes a step's own controls and clears the pointers.
template <class... W>
void Release(W*&... controls) {
    ((delete controls, controls = nullptr), ...);
}
void Release(std::vector<QRadioButton*>& buttons);

// The base dialog's text fields by the property they edit.
QLineEdit* Field(TForm* form, const char* property);
// Fills the descriptions of a confirmed editor: "Opis podglądu" becomes `title` when it is a
// placeholder, "Opis w raporcie" takes "Opis podglądu" when it is one, and "Opis przyrządu"
// becomes "Tester" when it is one.
void FillDescriptions(TForm* form, const AnsiString& title);
// Whether "Opis podglądu" is a placeholder (so the step builds its default title).
bool TitleIsPlaceholder(TForm* form);

// The report entry of a step showing a level: the base entry (names and mark), "Wynik=" and the
// level in bold beside the mark's height, and below them, smaller, the expected value.
bool PaintLevel(TTest& step, TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont, const AnsiString& level,
                const AnsiString& expected);

// A font size a few points smaller, never below one point.
int Smaller(int points, int by);

}  // namespace stepkit
}  // namespace lumora
