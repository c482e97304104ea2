// Stand-in for the main program that starts the updater.
//   --exit-after-ms N : run for N ms (or until ended), then end (the updater waits for this)
//   no arguments      : the updater restarted us; leave "restarted.txt" beside
//                       this executable with our own size, then end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--exit-after-ms") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    std::string path(self, size_t(n));
    const std::string folder = path.substr(0, path.rfind('/'));
    struct stat st { };
    stat(path.c_str(), &st);
    const std::string marker = folder + "/restarted.txt";
    const std::string partial = marker + ".part";
    if (FILE* f = std::fopen(partial.c_str(), "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(st.st_size));
        std::fclose(f);
        std::rename(partial.c_str(), marker.c_str());
    }
    return 0;
}
