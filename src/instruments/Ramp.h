#pragma once
// What the generator, load and supply steps share (each is a step of its own, derived from TTest):
// their level settings with the clamps, the run of one fixed level or a ramp of levels, and the
// level controls of their editors.

#include <functional>

#include "platform/AnsiString.h"
#include "testing/StepKit.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace lumora {

class TLineCom;
class TTest;

namespace ramp {

// The level settings, each kept within its range by its setter.
struct TLevels {
    int Level = 0;     // 0..255, used when Step is 0
    int WaitStep = 0;  // 0..1000 ms at each ramp level
    int From = 0;      // 0..255
    int To = 0;        // 0..255, inclusive
    int Step = 0;      // 0..50; 0 selects the fixed level

    void SetLevel(int v);
    void SetWait(int v);
    void SetFrom(int v);
    void SetTo(int v);
    void SetStep(int v);
};

// The keys of the levels after the step's own first keys: `levelKey`, "From", "To", "Step",
// "WaitStep" (all default 0).
void AddKeys(stepkit::TOwnKeys& keys, TLevels& levels, const char* levelKey);

// The fixed level (cleared buffers, acknowledged reply), or the ramp From..To by Step: each level
// written, WaitStep waited, the reply read. The level 35 is never sent (the ramp goes on from
// 36, even past To); From past To sends nothing. False, with the debug entry `failure` and the
// reply, at the first setting not acknowledged (later levels are not sent).
bool Run(TTest& step, TLineCom* port, const TLevels& levels, const std::function<AnsiString(int level)>& command,
         const char* ack, const AnsiString& failure);

// The level controls of an editor: "Wartość stała" / "Przebieg" and the five number edits, at
// columns x1 and x2 from the top y0 (16 in the generator's group box, directly on the supply's
// panel).
struct TEditor {
    QRadioButton* Fixed = nullptr;
    QRadioButton* Ramp = nullptr;
    QLineEdit *Level = nullptr, *From = nullptr, *To = nullptr, *Step = nullptr, *WaitStep = nullptr;

    void Create(QWidget* parent, int x1, int x2, const char* levelName, const std::function<void()>& onFixed,
                const std::function<void()>& onRamp, const std::function<void(TObject*, char&)>& keyPress);
    void Release();
    // "Wartość stała" chosen: only the level edit is open, the ramp edits read 0.
    void FixedChosen();
    // "Przebieg" chosen: the level edit reads 0 and is closed; the ramp opens at step 10, 30 ms.
    void RampChosen();
    // Selects the mode (running its handler) and then writes the numbers.
    void Show(const TLevels& levels);
    // The numbers of the edits (0 where one is not a number) through the setters.
    void Store(TLevels& levels) const;
    // The end of the default title: "<From...To>,Step=S" for a ramp, else the level.
    AnsiString TitleTail() const;
};

}  // namespace ramp
}  // namespace lumora
