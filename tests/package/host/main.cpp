// A minimal host: fills the palette and lists it, then creates a port by class name.
#include <QCoreApplication>
#include <cstdio>

#include "platform/Palette.h"
#include "serial/Com.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    lumora::RegisterAll();
    for (const auto& page : lumora::TPalette::Instance().Pages()) {
        std::printf("%s:", page.c_str());
        for (const auto& cls : lumora::TPalette::Instance().ClassesOn(page)) std::printf(" %s", cls.c_str());
        std::printf("\n");
    }
    lumora::TCom com;
    return com.TimeOut() == 50 ? 0 : 1;
}
