// The device families' routines. Each takes the selected device's row (AvrDevices.cpp); the
// per-device members at the end are thin wrappers over them.
//
// Frame of a transfer routine: the chip is checked (CheckProc), the device type selected, the
// progress window shown, programming mode entered; the transfer runs; programming mode is left
// with ESC 'L'. A failure inside a transfer loop is reported and ends the loop, and 'L' is still
// sent, except on the paths marked "without 'L'" (a missing reply during a verification that
// follows programming, a failed address before it), which leave the target in reset.
#include <cstring>

#include "avr/Avr910Protocol.h"
#include "avr/AvrIsp.h"
#include "avr/AvrOperation.h"
#include "avr/AvrWindows.h"

namespace lumora {

namespace {

// The 1-based position of the last byte that is not 0xFF, or 0 for an empty or all-0xFF image;
// bytes 12 FF FF give 1.
int LastUsed(const AnsiString& image) {
    for (int p = image.Length(); p >= 1; --p)
        if (static_cast<unsigned char>(image[p]) != 0xFF) return p;
    return 0;
}

// The first such position, or 0 in the same cases; callers read 0 as nothing used.
int FirstUsed(const AnsiString& image) {
    for (int p = 1; p <= image.Length(); ++p)
        if (static_cast<unsigned char>(image[p]) != 0xFF) return p;
    return 0;
}

// Rounds a 1-based end up to the high byte of its word: 5 gives 6, 6 stays 6, 0 stays 0.
int RoundEven(int p) { return (p + 1) & ~1; }
// Words sit at positions (1,2), (3,4) and so on, so an even position moves back to its word's low
// byte: 4 gives 3, 5 stays 5.
int StartOfWord(int p) { return p % 2 == 0 ? p - 1 : p; }

bool IsText(const TAvrDevice& d) { return d.Family == TAvrFamily::ClassicText; }

// A transfer's command and data byte as one text, the form the text family sends.
AnsiString Unit(char command, char data) { return AnsiString(std::string{command, data}); }

}  // namespace

// What a flash verification covers: with trim, up to the last used byte (the whole image when
// nothing is used); a used-range device starts at the first used word.
TAvrIsp::TSpan TAvrIsp::FlashVerifySpan(const TAvrDevice& d, bool trim) const {
    // Without both range limiting and trim, the span starts at 1 and ends where VerifyRangeEnd
    // puts it.
    if (!(d.RangeLimited && trim)) return {1, VerifyRangeEnd(flash_, trim, true)};
    const int last = LastUsed(flash_);
    // A last used position below 2 counts as nothing used. Example: used bytes 7..19 give
    // StartOfWord(7)=7 and RoundEven(19)=20, so positions 7..20 are verified.
    return last < 2 ? TSpan{1, RoundEven(flash_.Length())} : TSpan{StartOfWord(FirstUsed(flash_)), RoundEven(last)};
}

// An end below 2 falls back to the whole length, so a trimmed all-0xFF image of 8192 bytes still
// verifies all 8192.
int TAvrIsp::VerifyRangeEnd(const AnsiString& image, bool trim, bool roundEven) const {
    int end = trim ? LastUsed(image) : image.Length();
    if (end < 2) end = image.Length();
    return roundEven ? RoundEven(end) : end;
}

void TAvrIsp::Progress(const AnsiString& label, int max, int min) {
    // The window is made on first use. If none exists afterwards, only OnProgress hears of
    // progress.
    if (!progressWindow_) CreatePWindow();
    // Kept so ProgressAt can pass the same label and maximum to OnProgress with each position.
    progressLabel_ = label;
    progressMax_ = max;
    if (progressWindow_) {
        progressWindow_->SetLabel(label);
        progressWindow_->SetRange(max, min);
        progressWindow_->show();
    }
    if (OnProgress) OnProgress(label, min, max);
}

void TAvrIsp::ProgressAt(int position) {
    if (progressWindow_) progressWindow_->SetPosition(position);
    if (OnProgress) OnProgress(progressLabel_, position, progressMax_);
}

int TAvrIsp::FrameStart(const TAvrDevice& d, const AnsiString& label, int begin, int end) {
    // Each early return here comes before programming mode is entered, so no 'L' is sent. The chip
    // is checked before any selection goes out.
    if (CheckProc() != 0) return Ret(d.MismatchError);
    AnsiString select = ProcID();
    if (select.IsEmpty()) return Ret(eNoProcessor);
    if (WriteString(select)) return Ret(eNoAck);
    // The bar of a device whose transfers cover only the used range runs over that range.
    Progress(label, end, d.RangeLimited ? begin : 0);
    // The error and the abort flag are cleared only after the chip and device type are accepted,
    // just before programming mode.
    FLastError = 0;
    abort_ = false;
    AnsiString enter = avr910::EnterProgramming();
    if (WriteString(enter)) return Ret(eNoAck);
    return 0;
}

// The routine's last step: ESC 'L'. A failure is reported (with Ret, when `ret`); the result is
// LastError.
int TAvrIsp::LeaveProgramming(bool ret) {
    AnsiString leave = avr910::LeaveProgramming();
    if (WriteString(leave)) return ret ? Ret(eNoAck) : Err(eNoAck);
    // A failure recorded earlier in the routine stays in FLastError and becomes the result even
    // when 'L' succeeds.
    return FLastError;
}

// ---- flash -----------------------------------------------------------------------------------

// One read of a transfer loop: the command byte, then its reply of n bytes. The text family
// sends it as a text and waits for whatever comes (1 ms after each empty read); the others send
// the byte, let window messages through and wait for exactly n bytes.
AnsiString TAvrIsp::ReadUnit(const TAvrDevice& d, char command, int n, int position, int attempts) {
    // The text loop stops at the first non-empty reply, even one shorter than n. Callers check the
    // length; FlashWordLoop treats fewer than 2 bytes as no data.
    if (IsText(d)) {
        Send(AnsiString(command));
        AnsiString r;
        for (int i = 0; i < attempts && r.IsEmpty() && GetIsOpen(); ++i) {
            r = LinkRead(n, false);
            ProgressAt(position);
            if (r.IsEmpty()) Delay(1);
        }
        return r;
    }
    SendChar(command);
    ProgressAt(position);
    Pump();
    return ReadReply(n, attempts, true, true, 0);
}

// Reads (or verifies against the image) the words of positions begin..end, the programmer's
// address already set. A verification failure is reported with its position.
int TAvrIsp::FlashWordLoop(const TAvrDevice& d, int begin, int end, bool verify, bool viaRet) {
    const bool text = IsText(d);
    // Flash reads wait on FRSProgTimeOut for the paged family and on FRSTimeOut for the two byte
    // families.
    const int attempts = d.Family == TAvrFamily::MegaPaged ? Attempts(FRSProgTimeOut, 30) : Attempts(FRSTimeOut, 30);
    // Standalone reads and verifications pass viaRet true. The verification after programming
    // passes false, so it reports with Err.
    const auto fail = [&](int code) { return viaRet ? Ret(code) : Err(code); };
    for (int p = begin; p <= end; p += 2) {
        const AnsiString r = ReadUnit(d, avr910::kReadWord, 2, p, attempts);
        // A short reply is recorded with Err whatever viaRet says, and it ends the loop.
        if (r.Length() < 2) {
            Err(eNoData);
            break;
        }
        if (abort_) {
            // The text family leaves programming mode here and returns: eNoAck when that 'L'
            // failed, else eAborted.
            if (text) {
                LeaveProgramming();
                DeletePWindow();
                return FLastError == eNoAck ? Ret(eNoAck) : Ret(eAborted);
            }
            fail(eAborted);
            break;
        }
        // Reading puts the reply's second byte at the low position p and its first at p+1: a reply
        // AB CD gives flash_[p]=CD and flash_[p+1]=AB.
        if (!verify) {
            flash_[p] = r[2];
            // An odd-length image has no room for the last word's high byte, which is dropped.
            if (p + 1 <= flash_.Length()) flash_[p + 1] = r[1];
            continue;
        }
        if (flash_[p] != r[2]) {
            fail(Verified(p));
            break;
        }
        // Only the first differing byte is reported.
        if (p + 1 <= flash_.Length() && flash_[p + 1] != r[1]) {
            fail(Verified(p + 1));
            break;
        }
    }
    return FLastError;
}

int TAvrIsp::ReadFlashOf(const TAvrDevice& d) {
    TProgressScope window(*this);
    // An odd length is rounded up so the last word is read: length 8191 reads positions 1..8192.
    const int end = RoundEven(flash_.Length());
    if (int e = FrameStart(d, "Odczyt Flash", 1, end)) return e;
    AnsiString address = avr910::SetAddress(0);
    // If the address cannot be set the loop is skipped, but 'L' is still sent.
    if (WriteString(address) == 0) FlashWordLoop(d, 1, end, false, true);
    return LeaveProgramming();
}

int TAvrIsp::ProgFlashOf(const TAvrDevice& d, bool verify, bool trim) {
    TProgressScope window(*this);
    const bool text = IsText(d);
    const int P = d.PageBytes;
    // The end is the last used byte rounded to its word. An all-0xFF image gives End 0, so nothing
    // is written.
    TSpan span{1, RoundEven(LastUsed(flash_))};
    if (d.RangeLimited) {
        const int first = FirstUsed(flash_);
        // Range-limited devices start at the word of the first used byte. With nothing used the
        // span is empty (1..0).
        span = first ? TSpan{StartOfWord(first), span.End} : TSpan{1, 0};
    }
    if (int e = FrameStart(d, "Programowanie Flash", span.Begin, span.End)) return e;

    if (d.Family == TAvrFamily::MegaPaged) {
        Delay(50);
        // A range-limited start inside a page needs its word address set here; at a page start the
        // loop sets it. With P=256, Begin 301 gives (301-1)%256=44, so address 150 is sent. On
        // failure End becomes 0 and the loop does not run.
        if (d.RangeLimited && span.End > 0 && (span.Begin - 1) % P != 0) {
            AnsiString a = avr910::SetAddress(static_cast<unsigned>((span.Begin - 1) / 2));
            if (WriteString_Prog(a.str().data(), a.Length())) {
                Ret(eNoAck);
                span.End = 0;
            }
        }
    } else {
        // The byte families start at address 0. The text family sends it as text and then waits
        // 1000 ms; the other waits 100 ms.
        AnsiString a = avr910::SetAddress(0);
        const int r = text ? WriteString(a) : WriteString_Prog(a.str().data(), a.Length());
        if (r) Ret(eNoAck);
        Delay(text ? 1000 : 100);
    }

    // Returns nonzero when the transfer fails; the text family pauses 1 ms after each.
    const auto load = [&](char command, char data) {
        if (text) {
            AnsiString unit = Unit(command, data);
            const int r = WriteString(unit);
            Delay(1);
            return r;
        }
        char buf[2] = {command, data};
        return WriteString_Prog(buf, 2);
    };
    for (int p = span.Begin; p <= span.End; p += 2) {
        // At each page start (p-1 a multiple of P) the address is set again. P is 0 for the byte
        // families, which never take this branch. With P=128, p=129 sends address 128.
        if (P > 0 && (p - 1) % P == 0) {
            // The page's byte offset: only its in-page bits (zero) reach the page buffer.
            AnsiString a = avr910::SetAddress(static_cast<unsigned>(p - 1));
            if (WriteString_Prog(a.str().data(), a.Length())) {
                Ret(eNoAck);
                break;
            }
        }
        if (load(avr910::kLoadLow, flash_[p])) {
            Ret(eNoAck);
            break;
        }
        ProgressAt(p);
        // With an odd length the last word has no high byte, so the loop ends after its low byte.
        if (p + 1 > flash_.Length()) break;
        if (load(avr910::kLoadHigh, flash_[p + 1])) {
            Ret(eNoAck);
            break;
        }
        ProgressAt(p + 1);
        // Pump lets window messages through before abort_ is checked.
        if (!text) Pump();
        if (abort_) {
            if (text) {
                LeaveProgramming();
                return FLastError == eNoAck ? Ret(eNoAck) : Ret(eAborted);
            }
            Ret(eAborted);
            break;
        }
        // A page is written after its last word or after the span's last word. q rounds p+1 up to
        // the page end, and q/2-P/2 is the page's first word: P=128 and End=200 give q=256 and
        // address 64.
        if (P > 0 && ((p + 1) % P == 0 || p + 1 == span.End)) {
            const int q = (p + 1 + P - 1) / P * P;
            AnsiString a = avr910::SetAddress(static_cast<unsigned>(q / 2 - P / 2));
            if (WriteString_Prog(a.str().data(), a.Length())) {
                Ret(eNoAck);
                break;
            }
            AnsiString page = avr910::WritePage();
            WriteString(page);  // a failure is reported; the next page goes on
        }
    }
    DeletePWindow();

    // Verification runs only when programming recorded no error. It gets a new window and clears
    // the error and the abort flag.
    if (verify && FLastError == 0) {
        const TSpan v = FlashVerifySpan(d, trim);
        Progress("Weryfikowanie Flash", v.End);
        FLastError = 0;
        abort_ = false;
        AnsiString a = avr910::SetAddress(static_cast<unsigned>((v.Begin - 1) / 2));
        const int r = text ? WriteString(a) : WriteString_Prog(a.str().data(), a.Length());
        // A failed address returns here without 'L'.
        if (r) {
            DeletePWindow();
            return Ret(eNoAck);
        }
        FlashWordLoop(d, v.Begin, v.End, true, false);
        // A text-family abort has already sent 'L' inside the loop, so the routine returns without
        // another.
        if (FLastError == eAborted && text) return FLastError;
        DeletePWindow();
    }
    return LeaveProgramming(true);
}

int TAvrIsp::VerifyFlashOf(const TAvrDevice& d, bool trim) {
    TProgressScope window(*this);
    const TSpan v = FlashVerifySpan(d, trim);
    if (int e = FrameStart(d, "Weryfikowanie Flash", v.Begin, v.End)) return e;
    // (Begin-1)/2 turns a 1-based byte position into a word address: Begin 7 gives 3.
    AnsiString a = avr910::SetAddress(static_cast<unsigned>((v.Begin - 1) / 2));
    if (WriteString(a) == 0) FlashWordLoop(d, v.Begin, v.End, true, true);
    return LeaveProgramming();
}

// ---- EEPROM ----------------------------------------------------------------------------------

// Reads or verifies image positions begin..end, the programmer's address already set.
int TAvrIsp::EepromByteLoop(const TAvrDevice& d, int begin, int end, AnsiString* image, bool verify, bool viaRet, bool& missing) {
    const bool text = IsText(d);
    // Unlike flash, EEPROM reads wait on FRSTimeOut for the text family and on FRSProgTimeOut for
    // the other two.
    const int attempts = text ? Attempts(FRSTimeOut, 30) : Attempts(FRSProgTimeOut, 30);
    missing = false;
    for (int i = begin; i <= end; ++i) {
        const AnsiString r = ReadUnit(d, avr910::kReadEeprom, 1, i, attempts);
        // Sets missing and returns at once; the verifying callers then return eNoData without
        // sending 'L'.
        if (r.IsEmpty()) {
            missing = true;
            return Err(eNoData);
        }
        if (abort_) {
            if (text) {
                LeaveProgramming();
                DeletePWindow();
                return FLastError == eNoAck ? Ret(eNoAck) : Ret(eAborted);
            }
            viaRet ? Ret(eAborted) : Err(eAborted);
            break;
        }
        // Each reply byte goes to the same 1-based position of the image.
        if (!verify) {
            (*image)[i] = r[1];
        } else if ((*image)[i] != r[1]) {
            viaRet ? Ret(Verified(i)) : Err(Verified(i));
            break;
        }
    }
    return FLastError;
}

int TAvrIsp::ReadEepromOf(const TAvrDevice& d, int address, AnsiString* data) {
    TProgressScope window(*this);
    // With a caller's buffer the read starts at the given EEPROM byte address and covers the
    // buffer's length; otherwise eeprom_ is read from 0. An empty buffer gives end 0 and no reads.
    AnsiString& image = data ? *data : eeprom_;
    const int end = image.Length();
    if (int e = FrameStart(d, "Odczyt Eeprom", 1, end)) return e;
    AnsiString a = avr910::SetAddress(static_cast<unsigned>(data ? address : 0));
    bool missing = false;
    if (WriteString(a) == 0) {
        EepromByteLoop(d, 1, end, &image, false, true, missing);
        // A text-family abort has already sent 'L', so the routine returns here.
        if (FLastError == eAborted && IsText(d)) return FLastError;
    }
    return LeaveProgramming();
}

int TAvrIsp::ProgEepromOf(const TAvrDevice& d, int address, const AnsiString* data, bool verify, bool trim) {
    TProgressScope window(*this);
    const bool text = IsText(d);
    // Caller data is copied into own, so the routine works on the copy and eeprom_ is not touched.
    AnsiString own = data ? *data : AnsiString();
    AnsiString& image = data ? own : eeprom_;
    TSpan span{1, image.Length()};
    int base = data ? address : 0;
    // Trim applies only to eeprom_. Used bytes 10..40 give span 10..40 from address 9 on a
    // range-limited device, else 1..40 from address 0. All 0xFF gives End 0 and no writes.
    if (!data && trim) {
        span.End = LastUsed(image);
        if (d.RangeLimited) span.Begin = span.End ? FirstUsed(image) : 1;
        base = span.Begin - 1;
    }
    if (int e = FrameStart(d, "Programowanie Eeprom", span.Begin, span.End)) return e;
    AnsiString a = avr910::SetAddress(static_cast<unsigned>(base));
    // A failed address is recorded with Err, which stops the loop below before any write.
    if (WriteString(a)) Err(eNoAck);
    if (d.Family == TAvrFamily::ClassicByte) Delay(100);
    if (text) Delay(1000);
    // The loop runs only while no error is recorded; a failed write just ends it.
    for (int i = span.Begin; i <= span.End && FLastError == 0; ++i) {
        int r;
        if (text) {
            AnsiString unit = Unit(avr910::kWriteEeprom, image[i]);
            r = WriteString(unit);
            Delay(1);
        } else {
            char buf[2] = {avr910::kWriteEeprom, image[i]};
            r = WriteString_Prog(buf, 2);
        }
        if (r) break;
        ProgressAt(i);
        if (!text) Pump();
        if (abort_) {
            if (text) {
                LeaveProgramming();
                return FLastError == eNoAck ? Ret(eNoAck) : Ret(eAborted);
            }
            Ret(eAborted);
            break;
        }
    }
    DeletePWindow();

    if (verify && FLastError == 0) {
        // The verified span can differ from the written one. A trimmed end is rounded to even, so
        // writing 1..41 verifies 1..42, and an end below 2 verifies the whole image.
        TSpan v{1, data ? image.Length() : VerifyRangeEnd(image, trim, true)};
        int vbase = data ? address : 0;
        // Starts at the first used byte only when VerifyRangeEnd did not fall back to the whole
        // image.
        if (!data && trim && d.RangeLimited && LastUsed(image) >= 2) {
            v.Begin = FirstUsed(image);
            vbase = v.Begin - 1;
        }
        Progress("Weryfikowanie Eeprom", v.End);
        AnsiString va = avr910::SetAddress(static_cast<unsigned>(vbase));
        if (WriteString(va)) {
            DeletePWindow();
            return Ret(eNoAck);
        }
        bool missing = false;
        EepromByteLoop(d, v.Begin, v.End, &image, true, false, missing);
        // No reply ends verification without 'L'.
        if (missing) {
            DeletePWindow();
            return Ret(eNoData);
        }
        if (FLastError == eAborted && text) return FLastError;
        DeletePWindow();
    }
    return LeaveProgramming(true);
}

int TAvrIsp::VerifyEepromOf(const TAvrDevice& d, bool trim) {
    TProgressScope window(*this);
    // Follows the same span rules as the verification in ProgEepromOf.
    TSpan v{1, VerifyRangeEnd(eeprom_, trim, true)};
    int base = 0;
    if (trim && d.RangeLimited && LastUsed(eeprom_) >= 2) {
        v.Begin = FirstUsed(eeprom_);
        base = v.Begin - 1;
    }
    if (int e = FrameStart(d, "Weryfikowanie Eeprom", v.Begin, v.End)) return e;
    AnsiString a = avr910::SetAddress(static_cast<unsigned>(base));
    if (WriteString(a) == 0) {
        bool missing = false;
        EepromByteLoop(d, v.Begin, v.End, &eeprom_, true, true, missing);
        if (missing) {
            DeletePWindow();
            return Ret(eNoData);
        }
        if (FLastError == eAborted && IsText(d)) return FLastError;
    }
    return LeaveProgramming(true);
}

// ---- lock and fuse bytes ---------------------------------------------------------------------

// The device type, then programming mode (the text family's lock and fuse routines).
int TAvrIsp::SelectAndEnter() {
    // Unlike FrameStart, there is no chip check and no window; the || stops at the first failed
    // write.
    AnsiString select = ProcID();
    if (select.IsEmpty()) return Ret(eNoProcessor);
    AnsiString enter = avr910::EnterProgramming();
    if (WriteString(select) || WriteString(enter)) return Ret(eNoAck);
    return 0;
}

// A universal read: the data byte, then the trailing byte. 0, or eNoData (reported with Ret).
int TAvrIsp::ReadUniversal(const std::uint8_t* cmd, int& value, int pauseMs, int dataPauseMs) {
    // Sends three instruction bytes, then reads two single bytes. The first is the value; the
    // second only has to arrive.
    Send(avr910::Universal(cmd[0], cmd[1], cmd[2]));
    const int attempts = Attempts(FRSTimeOut, 30);
    for (int k = 0; k < 2; ++k) {
        // dataPauseMs, when set, replaces pauseMs only before the value byte. Each pause comes
        // before a read attempt.
        const int pause = k == 0 && dataPauseMs > 0 ? dataPauseMs : pauseMs;
        AnsiString r;
        for (int i = 0; i < attempts && r.IsEmpty() && GetIsOpen(); ++i) {
            if (pause > 0) Delay(pause);
            r = LinkRead(1, false);
        }
        // value keeps what it held when the first byte does not arrive.
        if (r.IsEmpty()) return Ret(eNoData);
        if (k == 0) value = static_cast<unsigned char>(r[1]);
    }
    return 0;
}

int TAvrIsp::WriteUniversal(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
    AnsiString c = avr910::NewUniversal(b1, b2, b3, b4);
    return WriteString0(c);
}

// Verification of the ATmega bytes: fuse, high fuse (bit 5 set), extended fuse, lock. The first
// mismatch is reported; a missing reply ends with eNoData (returned as -1: without 'L').
int TAvrIsp::MegaFuseSequence(const TAvrDevice& d) {
    // SetBits are ORed into the chip's value before comparing. A high fuse read with SPI enable
    // programmed (bit 5 clear), such as 0xD9, compares as 0xF9 with the stored 0xF9.
    struct TCheck {
        const std::uint8_t* Cmd;
        int* Field;
        int SetBits;
        int Code;
        bool Present;
    };
    const TCheck checks[] = {
        {avr910::spi::kReadFuse, &FFuseBits, 0, eFuseVerify, true},
        {avr910::spi::kReadHighFuse, &FHighFuseBits, 0x20, eHighFuseVerify, true},
        {avr910::spi::kReadExtFuse, &FExtendedFuseBits, 0x20, eExtFuseVerify, d.ExtFuse},
        {avr910::spi::kReadLock, &FLockBits, 0, eLockVerify, true},
    };
    // The extended fuse is skipped when the row has none. The first mismatch ends the loop.
    for (const TCheck& c : checks) {
        if (!c.Present) continue;
        int value = -1;
        // A missing reply returns -1 at once; callers test < 0 to return without 'L'.
        if (ReadUniversal(c.Cmd, value)) return -1;
        if ((value | c.SetBits) != *c.Field) {
            Err(c.Code);
            break;
        }
    }
    return FLastError;
}

// The lock is derived from the signature. The locked answer gives 0xF9, which clears bits 1 and 2
// (the two boxes kClassicLock enables); any other answer gives 0xFF.
int TAvrIsp::ClassicLockFromSignature(int& lock) {
    const AnsiString sig = ReadProcesorID();
    if (sig.IsEmpty()) return Ret(eNoData);
    lock = std::memcmp(sig.data(), avr910::kLockedClassicSignature, 3) == 0 ? 0xF9 : 0xFF;
    return 0;
}

// AT90S4433: lock, then fuse. Reading stores them; comparing reports a mismatch of each.
int TAvrIsp::ClassicTextLockFuse(const TAvrDevice&, bool compare) {
    int lock = -1, fuse = -1;
    // Lock, then fuse, with 1 ms pauses; the fuse waits 50 ms before its value byte. If either is
    // missing the routine returns -1 and stores nothing.
    if (ReadUniversal(avr910::spi::kReadLock, lock, 1)) return -1;
    if (ReadUniversal(avr910::spi::kReadFuse, fuse, 1, 50)) return -1;
    if (!compare) {
        FLockBits = lock;
        FFuseBits = fuse;
        return 0;
    }
    // The lock is compared in its low 8 bits.
    if ((lock & 0xFF) != FLockBits) Err(eLockVerify);
    // The chip reads SPI enable as programmed (0) whenever it can be programmed serially: bit 5
    // is set on both sides, as the ATmega high fuse is compared.
    if (((fuse | 0x20) & 0xFF) != ((FFuseBits | 0x20) & 0xFF)) Err(eFuseVerify);
    return FLastError;
}

int TAvrIsp::ReadLockFuseOf(const TAvrDevice& d) {
    AnsiString enter = avr910::EnterProgramming();
    switch (d.Family) {
        // ProcID is only checked for being non-empty here; the selection is not sent.
        case TAvrFamily::MegaPaged: {
            if (CheckProc() != 0) return Ret(d.MismatchError);
            if (ProcID().IsEmpty()) return Ret(eNoProcessor);
            if (WriteString(enter)) return Ret(eNoAck);
            struct TRead {
                const std::uint8_t* Cmd;
                int* Field;
                bool Present;
            };
            // Read in the order lock, fuse, high fuse, extended fuse (when present), calibration.
            // Each field is replaced only after its reply arrives.
            const TRead reads[] = {{avr910::spi::kReadLock, &FLockBits, true},
                                   {avr910::spi::kReadFuse, &FFuseBits, true},
                                   {avr910::spi::kReadHighFuse, &FHighFuseBits, true},
                                   {avr910::spi::kReadExtFuse, &FExtendedFuseBits, d.ExtFuse},
                                   {avr910::spi::kReadCalibration, &calibration_, true}};
            for (const TRead& r : reads) {
                if (!r.Present) continue;
                int value = -1;
                // A missing reply returns without 'L' and keeps the fields already read.
                if (ReadUniversal(r.Cmd, value)) return FLastError;
                *r.Field = value;
            }
            break;
        }
        // No chip check for the byte family: programming mode is entered and the lock derived from
        // the signature.
        case TAvrFamily::ClassicByte: {
            if (WriteString(enter)) return Ret(eNoAck);
            int lock = 0xFF;
            if (ClassicLockFromSignature(lock)) return FLastError;
            FLockBits = lock;
            break;
        }
        case TAvrFamily::ClassicText: {
            // The text family selects and enters through SelectAndEnter, also without a chip
            // check.
            if (int e = SelectAndEnter()) return e;
            if (ClassicTextLockFuse(d, false) < 0) return FLastError;
            break;
        }
    }
    return LeaveProgramming(true);
}

int TAvrIsp::ProgLockFuseOf(const TAvrDevice& d, bool verify) {
    using namespace avr910::spi;
    AnsiString enter = avr910::EnterProgramming();
    // Unlike reading, programming checks the chip for every family before anything is sent.
    if (CheckProc() != 0) return Ret(d.MismatchError);
    FLastError = 0;
    switch (d.Family) {
        case TAvrFamily::MegaPaged: {
            if (ProcID().IsEmpty()) return Ret(eNoProcessor);
            if (WriteString(enter)) return Ret(eNoAck);
            FHighFuseBits |= 0x20;  // SPI enable stays programmed; the stored value keeps the bit
            const auto b = [](int v) { return static_cast<std::uint8_t>(v); };
            // Written in the order fuse, high fuse, extended fuse (when present), lock. The first
            // failure stops the chain and returns without 'L'.
            if (WriteUniversal(kWrite, kWriteFuse, 0, b(FFuseBits)) || WriteUniversal(kWrite, kWriteHighFuse, 0, b(FHighFuseBits)) ||
                (d.ExtFuse && WriteUniversal(kWrite, kWriteExtFuse, 0, b(FExtendedFuseBits))) ||
                WriteUniversal(kWrite, kWriteMegaLock, 0, b(FLockBits)))
                return Ret(eNoAck);
            if (verify && FLastError == 0 && MegaFuseSequence(d) < 0) return FLastError;
            break;
        }
        case TAvrFamily::ClassicByte: {
            if (WriteString(enter)) return Ret(eNoAck);
            FLastError = 0;
            // The lock value goes in the second instruction byte after 0xAC; the other two are 0.
            if (WriteUniversal(kWrite, static_cast<std::uint8_t>(FLockBits), 0, 0)) return Ret(eNoAck);
            if (verify) {
                int lock = 0xFF;
                // Read back through the signature, so only 0xF9 or 0xFF can ever match.
                if (ClassicLockFromSignature(lock)) return FLastError;
                if (lock != FLockBits) Err(eLockVerify);
            }
            break;
        }
        case TAvrFamily::ClassicText: {
            if (int e = SelectAndEnter()) return e;
            // The fuse is sent with bit 6 cleared and bit 5 set (0xDA goes out as 0xBA), while
            // FFuseBits itself is unchanged.
            if (WriteUniversal(kWrite, static_cast<std::uint8_t>((FFuseBits & 0xBF) | 0x20), 0, 0) ||
                WriteUniversal(kWrite, static_cast<std::uint8_t>(FLockBits), 0, 0))
                return Ret(eNoAck);
            if (verify && FLastError == 0 && ClassicTextLockFuse(d, true) < 0) return FLastError;
            break;
        }
    }
    return LeaveProgramming(true);
}

int TAvrIsp::VerifyLockFuseOf(const TAvrDevice& d) {
    AnsiString enter = avr910::EnterProgramming();
    FLastError = 0;
    switch (d.Family) {
        case TAvrFamily::MegaPaged:
            if (CheckProc() != 0) return Ret(d.MismatchError);
            if (ProcID().IsEmpty()) return Ret(eNoProcessor);
            if (WriteString(enter)) return Ret(eNoAck);
            if (MegaFuseSequence(d) < 0) return FLastError;
            break;
        // Here the byte family neither checks the chip nor enters programming mode, and returns
        // without 'L'.
        case TAvrFamily::ClassicByte: {
            int lock = 0xFF;
            if (ClassicLockFromSignature(lock)) return FLastError;
            if (lock != FLockBits) Err(eLockVerify);
            return FLastError;
        }
        case TAvrFamily::ClassicText: {
            if (int e = SelectAndEnter()) return e;
            if (ClassicTextLockFuse(d, true) < 0) return FLastError;
            break;
        }
    }
    return LeaveProgramming(true);
}

// ---- per-device members ----------------------------------------------------------------------

#define LUMORA_AVR_DEVICE_DEFINE(S, NAME)                                                                       \
    int TAvrIsp::ReadFlash##S() { return ReadFlashOf(*FindAvrDevice(NAME)); }                                   \
    int TAvrIsp::ProgFlash##S(bool verify, bool trim) { return ProgFlashOf(*FindAvrDevice(NAME), verify, trim); } \
    int TAvrIsp::VerifyFlash##S(bool trim) { return VerifyFlashOf(*FindAvrDevice(NAME), trim); }                \
    int TAvrIsp::ReadEeprom##S() { return ReadEepromOf(*FindAvrDevice(NAME), 0, nullptr); }                     \
    int TAvrIsp::ReadEeprom##S(int address, AnsiString& data) { return ReadEepromOf(*FindAvrDevice(NAME), address, &data); } \
    int TAvrIsp::ProgEeprom##S(bool verify, bool trim) {                                                       \
        return ProgEepromOf(*FindAvrDevice(NAME), 0, nullptr, verify, trim);                                    \
    }                                                                                                           \
    int TAvrIsp::ProgEeprom##S(int address, AnsiString data, bool verify) {                                     \
        return ProgEepromOf(*FindAvrDevice(NAME), address, &data, verify, false);                               \
    }                                                                                                           \
    int TAvrIsp::VerifyEeprom##S(bool trim) { return VerifyEepromOf(*FindAvrDevice(NAME), trim); }              \
    int TAvrIsp::ReadLockFuse##S() { return ReadLockFuseOf(*FindAvrDevice(NAME)); }                             \
    int TAvrIsp::ProgLockFuse##S(bool verify) { return ProgLockFuseOf(*FindAvrDevice(NAME), verify); }          \
    int TAvrIsp::VerifyLockFuse##S() { return VerifyLockFuseOf(*FindAvrDevice(NAME)); }                         \
    void TAvrIsp::FuseShow##S() { FuseShowOf(*FindAvrDevice(NAME)); }                                           \
    void TAvrIsp::UpdateFWindow##S() { UpdateFWindowOf(*FindAvrDevice(NAME)); }                                 \
    int TAvrIsp::ReadProject##S(TIniFileSA* ini) { return ReadProjectOf(*FindAvrDevice(NAME), ini); }           \
    int TAvrIsp::WriteProject##S(TIniFileSA* ini) { return WriteProjectOf(*FindAvrDevice(NAME), ini); }

// Each wrapper looks up its row by name on every call and dereferences it; every name given here
// is one of the ten rows.
LUMORA_AVR_DEVICE_DEFINE(ATM8, "ATMEGA8")
LUMORA_AVR_DEVICE_DEFINE(ATM16, "ATMEGA16")
LUMORA_AVR_DEVICE_DEFINE(ATM169, "ATMEGA169")
LUMORA_AVR_DEVICE_DEFINE(ATM323, "ATMEGA323")
LUMORA_AVR_DEVICE_DEFINE(ATM64, "ATMEGA64")
LUMORA_AVR_DEVICE_DEFINE(ATM128, "ATMEGA128")
LUMORA_AVR_DEVICE_DEFINE(AT90S2313, "AT90S2313")
LUMORA_AVR_DEVICE_DEFINE(AT90S4433, "AT90S4433")
LUMORA_AVR_DEVICE_DEFINE(AT90S8515, "AT90S8515")
LUMORA_AVR_DEVICE_DEFINE(AT90S8535, "AT90S8535")

}  // namespace lumora
