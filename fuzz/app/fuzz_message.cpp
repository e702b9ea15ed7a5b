// A message file of any bytes, read as the window and the headless entry read it, then checked
// as they check it before sending. The text read stays within what the read limit allows; a
// message that is not refused goes to Windows-1250 and back unchanged (nothing becomes "?"),
// and holds neither ESC nor NUL; the text shown for it has no control character left.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "BoardUpload.h"
#include "MessageFile.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/fuzz_message." + std::to_string(::getpid());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);

    const auto text = LoadMessageFile(QString::fromStdString(path));
    if (!text) std::abort();  // a regular file is always read
    // Each byte read gives at most one character, and a line end at most CR LF.
    if (text->size() > 2 * kMessageFileReadLimit) std::abort();

    const QString message = text->left(kMaxMessage);
    if (MessageRefusal(message).IsEmpty()) {
        if (message.contains(QChar(0x1B)) || message.contains(QChar(0))) std::abort();
        if (AnsiString::FromQString(message).ToQString() != message) std::abort();
    }
    for (const QChar c : EscapeControls(*text))
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) std::abort();
    return 0;
}
