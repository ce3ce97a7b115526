// dibtopcx: turns the report picture, written as a BMP under its .PCX name, into a real PCX in
// place. One argument, the picture's path; exit status 0 when converted.
#include <cstdio>
#include <string>

#include "c-common/dib.h"
#include "c-common/picturefiles.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dibtopcx PICTURE\n");
        return 2;
    }
    const std::string path = argv[1];
    const auto dib = ccommon::ReadBmpFile(path);
    if (!dib) {
        std::fprintf(stderr, "dibtopcx: %s is not a whole BMP picture\n", path.c_str());
        return 1;
    }
    std::string error;
    if (!ccommon::WritePictureFile(path, *dib, ccommon::kPicturePcx, &error)) {
        std::fprintf(stderr, "dibtopcx: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
