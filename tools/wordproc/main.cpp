// orvo-wordproc: the stand-in word processor, an out-of-process server for
// "Word.Application". "/RegServer" and "/UnregServer" write and remove its
// class entries; the control layer starts it with "-Embedding {class id}"
// for each object. Settings, scenario and journal: word_standin.h.
#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/com/local_server.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"
#include "tools/wordproc/word_standin.h"

namespace {

const char kProgId[] = "Word.Application";
const char kClassId[] = "{812F8FC8-0C16-4638-ADFB-137FFD4C5B96}";

bool Register() {
    using orvo::reg::Hive;
    const std::string classKey = std::string("CLSID\\") + kClassId;
    return orvo::reg::SetString(Hive::ClassesRoot, std::string(kProgId) + "\\CLSID", "", kClassId) &&
           orvo::reg::SetString(Hive::ClassesRoot, classKey, "", "Word processor stand-in") &&
           orvo::reg::SetString(Hive::ClassesRoot, classKey + "\\ProgID", "", kProgId) &&
           orvo::reg::SetString(Hive::ClassesRoot, classKey + "\\LocalServer32", "",
                                orvo::process::QuoteArgument(orvo::paths::ExecutablePath(), true));
}

bool Unregister() {
    using orvo::reg::Hive;
    const bool progId = orvo::reg::DeleteKey(Hive::ClassesRoot, kProgId);
    const bool classId = orvo::reg::DeleteKey(Hive::ClassesRoot, std::string("CLSID\\") + kClassId);
    return progId && classId;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "/RegServer" || command == "-RegServer") return Register() ? 0 : 1;
    if (command == "/UnregServer" || command == "-UnregServer") return Unregister() ? 0 : 1;
    if (command == "-Embedding" || command == "/Embedding") {
        const auto application = wordproc::MakeApplication(wordproc::ReadSettings());
        const int code = orvo::com::ServeObject(application, wordproc::kServedFd);
        // A dying stand-in stops the serving before it journals its death;
        // the dying thread ends the process.
        while (wordproc::Dying()) ::pause();
        return code;
    }
    std::cerr << "usage: orvo-wordproc /RegServer | /UnregServer | -Embedding {class id}\n";
    return 2;
}
