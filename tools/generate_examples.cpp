// generate_examples FOLDER: writes the sample contest (examples/) into FOLDER.

#include "tools/sample_contest.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_examples FOLDER\n");
        return 2;
    }
    try {
        // Lists of an older sample would stay behind and disagree.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(std::string(argv[1]) + "/missed", ec))
            if (entry.path().extension() == ".err")
                std::filesystem::remove(entry.path());
        for (const std::string& name : contest::WriteSampleContest(argv[1]))
            std::printf("%s\n", name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generate_examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
