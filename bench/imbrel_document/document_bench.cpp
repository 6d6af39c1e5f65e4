// Stores and loads a 200-page gray Letter document scanned at 200 dpi
// (1700 x 2200 pixels a page) in both forms and prints the times and the
// peak memory of the process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"

namespace {

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    int pageCount = argc > 1 ? std::atoi(argv[1]) : 200;
    std::string folder = std::filesystem::temp_directory_path() / ("imbrel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("ORVO_ROOT", folder.c_str(), 1);  // the profile goes there, not into the user's store

    imbrel::PageImage page = imbrel::PageImage::Create(1700, 2200, 8);
    for (int y = 0; y < 2200; y += 3)
        for (int x = 0; x < 1700; x += 7) page.SetPixel(x, y, uint32_t((x * y) % 200));
    std::printf("pages: %d gray 1700x2200 (Letter at 200 dpi)\n", pageCount);
    for (auto form : {imbrel::DocumentForm::Flat, imbrel::DocumentForm::Compound}) {
        const char* name = form == imbrel::DocumentForm::Flat ? "flat" : "compound";
        std::string path = folder + "/bench-" + name + ".ibd";
        {
            imbrel::CImbrelDoc doc;
            doc.SetForm(form);
            doc.baseTitle = "Bench";
            for (int i = 0; i < pageCount; ++i) {
                auto p = std::make_unique<imbrel::CScannedBitmap>(100);
                p->SetImage(page);
                p->colour = 1;
                doc.pages.push_back(std::move(p));
            }
            auto start = std::chrono::steady_clock::now();
            if (!doc.OnSaveDocument(path)) {
                std::fprintf(stderr, "store failed\n");
                return 1;
            }
            std::printf("%-8s store: %.2f s, %.1f MiB on disk, peak memory %.0f MiB\n", name, Seconds(start),
                        std::filesystem::file_size(path) / 1048576.0, PeakKiB() / 1024.0);
        }
        imbrel::CImbrelDoc loaded;
        auto start = std::chrono::steady_clock::now();
        if (!loaded.OnOpenDocument(path) || static_cast<int>(loaded.pages.size()) != pageCount) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        std::printf("%-8s load:  %.2f s, peak memory %.0f MiB\n", name, Seconds(start), PeakKiB() / 1024.0);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
