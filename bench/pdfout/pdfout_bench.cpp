// Writes the PDF of a document of gray Letter pages scanned at 200 dpi
// (1700 x 2200 pixels) and prints the time and peak memory, beside img2pdf
// making a PDF of the same JPEG files. Each side runs in a child process so
// its own peak memory is measured.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "scanner/output/pdf_output.h"

namespace {

struct Figures {
    double seconds = 0;
    long peakKb = 0;
    long long bytes = 0;
    bool ok = false;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Every page is the same stored JPEG, written afresh for each page as the
// view writes it.
class RepeatedPage : public imbrel::PageSource {
public:
    RepeatedPage(std::string bytes, int count) : bytes_(std::move(bytes)), count_(count) {}
    int PageCount() override { return count_; }
    bool WritePageJpeg(int, const std::string& path) override {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        return static_cast<bool>(out);
    }
    bool GetShownPage(int, imbrel::ShownPage*) override { return false; }

private:
    std::string bytes_;
    int count_;
};

template <typename Child>
Figures Measure(Child child, const std::string& output) {
    Figures f;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peakKb = usage.ru_maxrss;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    f.bytes = FileSize(output);
    return f;
}

int Run(std::vector<std::string> argv) {
    orvo::process::StartOptions options;
    options.argv = std::move(argv);
    options.makeExecutable = false;
    orvo::process::StartResult started = orvo::process::Start(options);
    return started.ok() ? orvo::process::Wait(started.pid, -1).exitCode : -1;
}

void Print(const char* name, const Figures& f) {
    std::printf("%-22s %8.2f s  peak %8ld KiB  file %10lld bytes%s\n", name, f.seconds, f.peakKb, f.bytes,
                f.ok ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
    const int pages = argc > 1 ? std::atoi(argv[1]) : 200;
    char pattern[] = "/tmp/orvo-pdfbench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    const std::string jpeg = dir + "/page.jpg";
    if (Run({"convert", "-size", "1700x2200", "plasma:gray50-white", "-colorspace", "Gray", "-quality", "75", jpeg}) !=
        0) {
        std::fprintf(stderr, "convert failed\n");
        return 1;
    }
    const std::string bytes = ReadAll(jpeg);
    std::vector<std::string> files;
    for (int i = 0; i < pages; ++i) {
        files.push_back(dir + "/p" + std::to_string(i) + ".jpg");
        std::ofstream(files.back(), std::ios::binary) << bytes;
    }
    mkdir((dir + "/xtd").c_str(), 0700);

    std::printf("%d gray Letter pages at 200 dpi, JPEG %zu bytes each\n", pages, bytes.size());
    const std::string ours = dir + "/imbrel.pdf";
    Figures mine = Measure(
        [&] {
            RepeatedPage source(bytes, pages);
            HPDF_Doc pdf = imbrel::NewPdfDocument();
            if (!pdf) return 1;
            imbrel::MakePdf(pdf, dir + "/xtd", source, [](const std::string&) {});
            bool saved = imbrel::SavePdf(pdf, ours);
            HPDF_Free(pdf);
            return saved ? 0 : 1;
        },
        ours);
    const std::string theirs = dir + "/img2pdf.pdf";
    Figures img2pdf = Measure(
        [&] {
            std::vector<char*> args = {const_cast<char*>("img2pdf")};
            for (std::string& f : files) args.push_back(f.data());
            args.push_back(const_cast<char*>("-o"));
            args.push_back(const_cast<char*>(theirs.c_str()));
            args.push_back(nullptr);
            execvp("img2pdf", args.data());
            return 127;
        },
        theirs);
    Print("imbrel MakePDF", mine);
    Print("img2pdf", img2pdf);
    if (img2pdf.seconds > 0) std::printf("time ratio imbrel / img2pdf: %.2f\n", mine.seconds / img2pdf.seconds);
    Run({"rm", "-rf", dir});
    return mine.ok && img2pdf.ok ? 0 : 1;
}
