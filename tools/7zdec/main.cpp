// "7zdec.exe": the unpacking tool kelvor starts for a fetched ".7z" file,
// as `7zdec.exe x archive.7z` in the archive's folder. It hands the work to
// 7-Zip's `7zz` (ORVO_7ZZ names another program, for tests) with an argv
// vector: files land in the current folder, existing ones are replaced.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: 7zdec.exe <command> <archive>\n"
                 "  x  extract with folders    e  extract without folders\n"
                 "  l  list contents           t  test integrity\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string command = argv[1];
    if (command != "x" && command != "e" && command != "l" && command != "t") return Usage();

    const char* override = std::getenv("ORVO_7ZZ");
    const std::string program = override && *override ? override : "7zz";

    std::vector<std::string> args{program, command};
    if (command == "x" || command == "e") args.push_back("-y");  // replace without asking
    args.insert(args.end(), {"-bso0", "-bsp0", "--", argv[2]});  // "--": an archive named "-x" is a name

    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    std::fprintf(stderr, "7zdec.exe: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
