// Writes the sample board that `./run.sh` opens when no file is given: the
// project's own parametric board (1800 x 500 x 60 mm) as a binary STL.
#include <cstdio>
#include <exception>

#include "import/board_fixtures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_sample_board OUT.stl\n", stderr);
        return 2;
    }
    try {
        cvl::writeStl(argv[1], cvl::fixtures::parametricBoard(60, 48, false), "Corvel sample board");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
