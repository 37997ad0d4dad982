// Writes the application icon as a PNG file, for the desktop entry:
//   kxloader_icon FILE SIZE
#include "loader/qt/AppIcon.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[2]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: kxloader_icon FILE SIZE (16..1024)\n");
        return 2;
    }
    if (!RenderAppIcon(size).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "kxloader_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
