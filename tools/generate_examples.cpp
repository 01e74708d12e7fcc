// generate_examples FOLDER: writes the sample contest (examples/) into FOLDER.

#include "tools/sample_contest.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_examples FOLDER\n");
        return 2;
    }
    try {
        for (const std::string& name : contest::WriteSampleContest(argv[1]))
            std::printf("%s\n", name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate_examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
