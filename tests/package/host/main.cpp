// A minimal host: fills the palette and lists it, then creates ports by class name and by type.
// It includes the library's headers as any host does, <lumora/...>, beside a header of its own
// named like one of the library's.
#include <QCoreApplication>
#include <cstdio>

#include <lumora/platform/Palette.h>
#include <lumora/serial/Com.h>
#include <lumora/serial/LineCom.h>

#include "serial/Com.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    lumora::RegisterAll();
    for (const auto& page : lumora::TPalette::Instance().Pages()) {
        std::printf("%s:", page.c_str());
        for (const auto& cls : lumora::TPalette::Instance().ClassesOn(page)) std::printf(" %s", cls.c_str());
        std::printf("\n");
    }
    std::printf("%s\n", HostComName());
    lumora::TLineCom line;
    lumora::TCom com;
    return com.TimeOut() == 50 && line.GetHandle() == 0 ? 0 : 1;
}
