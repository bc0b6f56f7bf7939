// Writes the program's icon as a PNG file of the given size, for the icon theme of the package:
//
//   pellicor-icon-png SIZE FILE
//
// The icon is the one the windows show (res/Resources.cpp), drawn at that size.

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "ui/Resources.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: pellicor-icon-png SIZE FILE\n", stderr);
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "pellicor-icon-png: bad size '%s'\n", argv[1]);
        return 2;
    }
    const QImage image = pellicor::DrawApplicationIcon(static_cast<int>(size));
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "pellicor-icon-png: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
