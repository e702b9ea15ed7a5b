// Wall time of a 250-character upload to the simulated board, beside the floor that the
// exchange's fixed pacing sets (its sleeps alone). Prints "name: value unit" lines.
#include <QApplication>
#include <cstdio>
#include <sys/resource.h>

#include "BoardUpload.h"
#include "board/BoardSim.h"
#include "platform/Application.h"

using namespace lumora;

namespace {
class TQuietView : public TUploadView {
public:
    void SetPortText(const AnsiString&) override {}
    void SetStatusText(const AnsiString&) override {}
    void ShowMessage(const AnsiString& t) override { failure = t; }
    void SetBusy(bool) override {}
    QString TakeMessage() override { return QString(kMaxMessage, QChar('a')); }
    void Finished() override {}
    AnsiString failure;
};
double Cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sim::TBoardSim board;
    board.SetAutoEdit(0);  // the board is in edit mode by the first prompt read
    board.Pty().MapToCom(1);
    TCom com;
    com.SetBaudRate(2400);
    TQuietView view;
    TBoardUpload upload(com, view);
    const TBoardUpload::TTiming t;
    // One prompt cycle, a pause per character and per trailer space, one end poll, the resets.
    const int floorMs = (t.BlinkOn + t.BlinkOff) + kMaxMessage * t.AfterChar + 5 * t.AfterChar + t.EndPoll +
                        t.ResetBlinks * (t.BlinkOn + t.BlinkOff);
    const double cpu0 = Cpu();
    const auto t0 = TickCount64();
    const TUploadResult r = upload.Run("COM1");
    const auto wall = TickCount64() - t0;
    const double cpu = Cpu() - cpu0;
    if (r != TUploadResult::Stored || board.Model().Stored().size() != kMaxMessage) {
        std::fprintf(stderr, "upload failed: %s\n", view.failure.ToUtf8().c_str());
        return 1;
    }
    std::printf("upload_250_wall: %lld ms\nupload_250_floor: %d ms\nupload_250_ratio: %.4f\nupload_250_cpu: %.3f s\n",
                static_cast<long long>(wall), floorMs, static_cast<double>(wall) / floorMs, cpu);
    return 0;
}
