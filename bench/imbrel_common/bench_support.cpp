/*
 * Supports the imbrel benchmarks: makes and removes temporary folders, builds a document of
 * synthetic scanned colour pages with one JPEG file per page, reads the page and sample counts,
 * and gathers and prints each side's figures. A side's work is a function that returns one Figures
 * per run; Sample repeats one side, while SampleInTurn lets the sides take turns round by round.
 * Side turns its samples into wall and CPU series, and PrintSides and PrintGoal compare sides
 * through per-round ratios.
 */
#include "bench/imbrel_common/bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "bench/support/samples.h"
#include "platform/helpers/files.h"
#include "platform/winapi/temp_files.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/image/image_codec.h"

namespace imbrel_bench {

namespace {

// Paper with a little grain, lines of dark "words", a colour photograph
// and a blue stamp: what a scanned colour letter holds.
imbrel::PageImage ScanLikePage(int variant) {
    imbrel::PageImage page = imbrel::PageImage::Create(kA4Width, kA4Height, 24);
    // Seed 1000 + variant makes each variant's page the same on every run and different from the
    // other variants.
    std::mt19937 random(1000 + variant);
    std::uniform_int_distribution<int> grain(-4, 4);
    for (int y = 0; y < kA4Height; ++y) {
        for (int x = 0; x < kA4Width; ++x) {
            const int g = grain(random);
            // The grain in -4..4 moves all three channels together, so the paper stays a warm
            // light grey; for example, g = -4 gives 242, 239, 232.
            uint32_t r = uint32_t(246 + g), gr = uint32_t(243 + g), b = uint32_t(236 + g);
            // The photograph: smooth colours with their own noise.
            if (x > 150 && x < 900 && y > 200 && y < 800) {
                // Red ramps with x, shifts by 40 per variant and wraps through % 256; for example,
                // x = 450 with variant 1 gives 450*255/900 = 127, plus 40 = 167.
                r = uint32_t((x * 255 / 900 + variant * 40) % 256);
                gr = uint32_t((y * 255 / 800) % 256);
                b = uint32_t(((x + y) / 7 + g * 3) % 256);
            }
            // Channels are packed as 0xRRGGBB.
            page.SetPixel(x, y, (r << 16) | (gr << 8) | b);
        }
    }
    // Text: lines of words, each word a run of glyph-sized dark strokes.
    std::uniform_int_distribution<int> wordLength(20, 140);
    std::uniform_int_distribution<int> stroke(0, 3);
    for (int line = 0; line < 60; ++line) {
        // Lines are 23 pixels apart from y = 900, so the 60 lines end near 900 + 59*23 + 14 =
        // 2271.
        const int top = 900 + line * 23;
        int x = 150;
        while (x < kA4Width - 300) {
            const int end = x + wordLength(random);
            // Glyph cells sit every 9 pixels and are 7 wide and 14 tall. A pixel is inked when dx
            // + dy plus a random 0..3 is a multiple of 4, which is about a quarter of each cell.
            for (int cx = x; cx < end; cx += 9) {
                for (int dy = 0; dy < 14; ++dy) {
                    for (int dx = 0; dx < 7; ++dx) {
                        if ((dx + dy + stroke(random)) % 4 == 0) page.SetPixel(cx + dx, top + dy, 0x202020);
                    }
                }
            }
            x = end + 18;
        }
    }
    // The stamp is an ellipse centred at (1300, 2175). The test dx²/4 + dy² < 5000 gives a
    // half-width of about 141 and a half-height of about 70.
    for (int y = 2100; y < 2250; ++y)
        for (int x = 1100; x < 1500; ++x)
            if ((x - 1300) * (x - 1300) / 4 + (y - 2175) * (y - 2175) < 5000) page.SetPixel(x, y, 0x2040B0);
    return page;
}

}  // namespace

std::string MakeFolder(const char* hint) {
    std::string pattern = orvo::temp::TempFolder() + hint + "-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so the string then names the folder it made; an empty
    // string means it failed.
    if (!mkdtemp(pattern.data())) return std::string();
    return pattern;
}

void RemoveFolder(const std::string& folder) {
    std::error_code ec;
    // The error_code form raises no exception when the folder is missing or cannot be fully
    // removed.
    std::filesystem::remove_all(folder, ec);
}

bool MakeDocument(const std::string& folder, int pages, std::string* document, std::vector<std::string>* pageJpegs) {
    setenv("ORVO_ROOT", (folder + "/orvo").c_str(), 1);  // the program's profile lands there
    constexpr int kVariants = 4;
    *document = folder + "/bench.ibd";
    pageJpegs->clear();
    for (int i = 0; i < pages; ++i) {
        char name[32];
        // %04d keeps the names in page order when sorted as text, for up to 10 000 pages.
        std::snprintf(name, sizeof name, "/page%04d.jpg", i);
        pageJpegs->push_back(folder + name);
    }
    // Made in a child: the pixels it takes are never part of this process,
    // whose memory every measured child starts with.
    return InChild([&] {
               std::vector<std::string> variants;
               imbrel::CImbrelDoc doc;
               doc.baseTitle = "Bench";
               std::vector<imbrel::PageImage> images;
               for (int v = 0; v < kVariants; ++v) {
                   images.push_back(ScanLikePage(v));
                   std::string bytes;
                   // Inside the child, a nonzero return is its failure exit code.
                   if (!imbrel::EncodeStored(images.back(), &bytes)) return 1;
                   variants.push_back(folder + "/variant" + std::to_string(v) + ".jpg");
                   if (!orvo::files::WriteFileAtomic(variants.back(), bytes)) return 1;
               }
               for (int i = 0; i < pages; ++i) {
                   auto page = std::make_unique<imbrel::CScannedBitmap>(100);
                   page->colour = 2;
                   // Pages cycle through the variants, page i using variant i % 4.
                   page->SetImage(images[static_cast<size_t>(i % kVariants)]);
                   doc.pages.push_back(std::move(page));
                   const std::string& variant = variants[static_cast<size_t>(i % kVariants)];
                   // A hard link gives each page's JPEG the variant's bytes without a copy; link
                   // fails when the target name already exists.
                   if (link(variant.c_str(), (*pageJpegs)[static_cast<size_t>(i)].c_str()) != 0) return 1;
               }
               // The child exits 0 only when the save succeeds, and .ok reports that back.
               return doc.OnSaveDocument(*document) ? 0 : 1;
           })
        .ok;
}

Figures Run(const std::vector<std::string>& argv) { return orvo::bench::Run(orvo::bench::Program(argv)); }

std::string SelfPath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// Returns true when usage was printed and the caller should stop. It accepts up to two numbers
// from 1 to 100000, pages first and samples second. An empty argument, trailing text such as
// "12x", or a third number prints the usage; numbers not given leave the caller's defaults.
bool HelpAsked(int argc, char** argv, const char* usage, int* pages, int* samples) {
    std::vector<int> numbers;
    bool wrong = false;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        // The !*argv[i] test rejects an empty argument, which strtol would otherwise read as 0
        // with end at its start.
        if (!*argv[i] || *end || n <= 0 || n > 100000 || numbers.size() == 2) {
            wrong = true;
            break;
        }
        numbers.push_back(static_cast<int>(n));
    }
    if (wrong) {
        std::fputs(usage, stdout);
        return true;
    }
    if (numbers.size() > 0) *pages = numbers[0];
    if (numbers.size() > 1) *samples = numbers[1];
    return false;
}

std::vector<double> Side::Seconds() const {
    std::vector<double> seconds;
    for (const Figures& f : samples) seconds.push_back(f.seconds);
    return seconds;
}

std::vector<double> Side::CpuSeconds() const {
    std::vector<double> seconds;
    for (const Figures& f : samples) seconds.push_back(f.cpuSeconds);
    return seconds;
}

// Median, Min and Max each recompute the spread from the wall seconds on every call.
double Side::Median() const { return orvo::bench::SpreadOf(Seconds()).median; }

double Side::Min() const { return orvo::bench::SpreadOf(Seconds()).low; }

double Side::Max() const { return orvo::bench::SpreadOf(Seconds()).high; }

// The side's peak is the largest of all its samples, not a median.
long Side::PeakKiB() const {
    long m = 0;
    for (const Figures& f : samples) m = std::max(m, f.peakKiB);
    return m;
}

bool Side::Ok() const {
    for (const Figures& f : samples)
        if (!f.ok) return false;
    // A side with no samples does not count as ok.
    return !samples.empty();
}

Side Sample(const std::string& name, int samples, const std::function<Figures()>& once) {
    Side side{name, {}};
    for (int i = 0; i < samples; ++i) side.samples.push_back(once());
    return side;
}

// Every side gets round r before any side gets round r + 1, and a side with fewer samples drops
// out after its last. For example, with samples 3 and 5, rounds 0-2 run both sides and rounds 3-4
// run only the second.
std::vector<Side> SampleInTurn(const std::vector<Work>& work) {
    std::vector<Side> sides;
    int rounds = 0;
    for (const Work& w : work) {
        sides.push_back({w.name, {}});
        rounds = std::max(rounds, w.samples);
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < work.size(); ++i) {
            if (round < work[i].samples) sides[i].samples.push_back(work[i].once());
        }
    }
    return sides;
}

std::string RatioText(const Side& ours, const Side& theirs) {
    // Samples are paired by round, ours[i] / theirs[i], so both sides need the same count for the
    // pairs to line up.
    return orvo::bench::Text(orvo::bench::SpreadOf(orvo::bench::RoundRatios(ours.Seconds(), theirs.Seconds())));
}

std::string CpuRatioText(const Side& ours, const Side& theirs) {
    return orvo::bench::Text(
        orvo::bench::SpreadOf(orvo::bench::RoundRatios(ours.CpuSeconds(), theirs.CpuSeconds())));
}

// Every line's ratios are taken against sides[0], so the first line is compared with itself.
void PrintSides(const std::vector<Side>& sides) {
    if (sides.empty()) return;
    std::printf("%-46s %21s %21s %8s %17s %17s\n", "", "wall s: median (min-max)", "CPU s: median (min-max)",
                "peak MiB", "wall ratio", "CPU ratio");
    for (const Side& s : sides) {
        const orvo::bench::Spread cpu = orvo::bench::SpreadOf(s.CpuSeconds());
        char wall[64], cpuText[64];
        std::snprintf(wall, sizeof wall, "%.2f (%.2f-%.2f)", s.Median(), s.Min(), s.Max());
        std::snprintf(cpuText, sizeof cpuText, "%.2f (%.2f-%.2f)", cpu.median, cpu.low, cpu.high);
        std::printf("%-46s %21s %21s %8.0f %17s %17s%s\n", s.name.c_str(), wall, cpuText, s.PeakKiB() / 1024.0,
                    RatioText(sides[0], s).c_str(), CpuRatioText(sides[0], s).c_str(), s.Ok() ? "" : "  (FAILED)");
    }
    std::printf("ratio: the first line's seconds / this line's, round by round: median (lowest-highest); "
                "below 1: the first is faster\nload average (1, 5, 15 min): %s\n",
                orvo::bench::LoadAverage().c_str());
}

void PrintGoal(const Side& ours, const Side& peer, double goal) {
    std::printf("%s / %s: wall %s, CPU %s (goal: at most %.1f)\n", ours.name.c_str(), peer.name.c_str(),
                RatioText(ours, peer).c_str(), CpuRatioText(ours, peer).c_str(), goal);
}

}  // namespace imbrel_bench
