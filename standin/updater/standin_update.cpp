// Stand-in for the updater in the main program's end-to-end test: writes
// its arguments, one a line, to "update_args.txt" beside this executable
// (through a temporary file, so a reader never sees half of it) and ends.
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    const std::string path(self, size_t(n));
    const std::string marker = path.substr(0, path.rfind('/')) + "/update_args.txt";
    const std::string partial = marker + ".part";
    FILE* f = std::fopen(partial.c_str(), "w");
    if (!f)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return std::rename(partial.c_str(), marker.c_str()) == 0 ? 0 : 1;
}
