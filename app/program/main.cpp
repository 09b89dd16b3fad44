// The program entry: everything lives in runProgram.
#include <string>
#include <vector>

#include "app/program/program.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return cvl::runProgram(args);
}
