// Loads a 300 dpi Letter page (2550 x 3300 pixels), places markers by the
// marker text, saves the canvas as JPEG of quality 90, and encodes the
// same pixels with cjpeg; prints the times and the peak memory.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "controls/formimage/logic/dib_section.h"
#include "controls/formimage/logic/jpeg_writer.h"
#include "controls/formimage/logic/markers.h"
#include "controls/formimage/logic/picture_io.h"
#include "platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class Host : public plenvo::MarkerHost {
public:
    void MarkerChanged() override {}
    void Repaint() override {}
    bool PictureLoading() override { return false; }
    void YieldToEvents() override {}
    bool AskClearMarks() override { return false; }
};

long PeakKilobytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int markers = argc > 1 ? std::atoi(argv[1]) : 500;
    const int width = 2550, height = 3300;
    char folderTemplate[] = "/tmp/formimage-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);

    // The page: white with grey form lines, as a PPM for both sides.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.reserve(ppm.size() + static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char v = (y % 100 < 3 || x % 400 < 2) ? '\x80' : '\xff';
            ppm.append(3, v);
        }
    }
    const std::string page = folder + "/page.ppm";
    std::ofstream(page, std::ios::binary) << ppm;
    ppm.clear();
    ppm.shrink_to_fit();

    // cjpeg first, while this process is small: a started program's peak
    // counts the memory it shared with us before its exec.
    auto start = Clock::now();
    orvo::process::StartOptions cjpegRun;
    cjpegRun.argv = {"cjpeg", "-quality", "90", "-outfile", folder + "/cjpeg.jpg", page};
    const auto started = orvo::process::Start(cjpegRun);
    const int status = started.ok() ? orvo::process::Wait(started.pid, -1).exitCode : -1;
    const double cjpeg = Seconds(start);
    const long cjpegPeak = PeakKilobytes(RUSAGE_CHILDREN);

    start = Clock::now();
    auto picture = plenvo::LoadPictureFile(page);
    if (!picture) {
        std::fprintf(stderr, "could not load the page\n");
        return 1;
    }
    const double load = Seconds(start);

    plenvo::MarkerSettings settings;
    plenvo::PageCanvas canvas;
    Host host;
    plenvo::Markers engine(&settings, &canvas, &host);
    canvas.SetPicture(*picture);
    canvas.SaveCleanCopy();
    std::string text;
    for (int i = 0; i < markers; ++i) {
        const int x = 300 + (i * 733) % (width * 15 - 600), y = 300 + (i * 977) % (height * 15 - 600);
        const int shape = 1 + i % 3;
        text += std::to_string(x) + "," + std::to_string(y) + ":" + (shape == 3 ? std::to_string(x + 900) + "," +
                std::to_string(y + 300) : std::string("-1,-1")) + ":4:" + std::to_string(shape) + ":255:True:AZ|";
    }
    start = Clock::now();
    engine.SetMarkers(text);
    const double place = Seconds(start);

    start = Clock::now();
    plenvo::DibSection dib;
    dib.CreateFromPicture(canvas.Image());
    plenvo::JpegError error;
    if (!plenvo::SaveJpegFile(dib, folder + "/out.jpg", 90, &error)) {
        std::fprintf(stderr, "%s\n", error.description.c_str());
        return 1;
    }
    const double save = Seconds(start);
    const long ownPeak = PeakKilobytes(RUSAGE_SELF);


    std::printf("page %dx%d, %d markers\n", width, height, markers);
    std::printf("load            %8.3f s\n", load);
    std::printf("place markers   %8.3f s (%zu drawing steps)\n", place, canvas.Record().size());
    std::printf("save JPEG q90   %8.3f s\n", save);
    std::printf("cjpeg q90       %8.3f s (exit %d)\n", cjpeg, status);
    std::printf("peak memory     %8ld KiB (cjpeg %ld KiB)\n", ownPeak, cjpegPeak);
    std::printf("save / cjpeg    %8.2f\n", cjpeg > 0 ? save / cjpeg : 0.0);
    std::filesystem::remove_all(folder);
    return 0;
}
