/*
 * Tests CImbrelDoc's document files: the flat stream of a title line, a page-count line and one
 * record per page (six little-endian int32 fields, then the image bytes), and the compound form
 * that holds the same stream under the name Contents. The Document fixture resets the environment
 * and the app and pins the stamp clock before each test, and clears the codec and clock overrides
 * after it. The tests run from the archive primitives through round trips and damaged or foreign
 * input to saving: files replaced whole with their modes kept, undecodable pages written back as
 * read, and opened documents that do not change when their file does.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"
#include "scanner/core/archive.h"
#include "scanner/core/compound_file.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/profile.h"
#include "scanner/core/server_item.h"
#include "scanner/image/image_codec.h"
#include "scanner/image/image_ops.h"
#include "support/jpeg_samples.h"
#include "support/test_env.h"

namespace imbrel {
namespace {

class Document : public ::testing::Test {
protected:
    // Each test starts from a reset environment and app, and the stamp clock returns a fixed time
    // so stamped images are the same on every run.
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        TheApp().Reset();
        SetStampClock([] { return std::string("12/14/2026 19:40"); });
        folder = orvo::test::MakeTempFolder("doc");
    }
    // The codec and clock overrides are process-wide; clearing them here keeps a failed test from
    // passing them on to the next.
    void TearDown() override {
        SetCodecUnavailable(false);
        SetStampClock(nullptr);
        TheApp().Reset();
    }

    // Colour is 0 for a 1-bit page, 1 for an 8-bit one and 2 for any other depth, as the record's
    // colour field holds it. Every second pixel of row h/2 is set to 0, so the image is not blank
    // and its content can be compared after a round trip.
    static std::unique_ptr<CScannedBitmap> MakePage(int w, int h, int bpp, int scale = 100) {
        auto page = std::make_unique<CScannedBitmap>(scale);
        PageImage image = PageImage::Create(w, h, bpp);
        page->colour = bpp == 1 ? 0 : bpp == 8 ? 1 : 2;
        for (int x = 0; x < w; x += 2) image.SetPixel(x, h / 2, 0);
        page->SetImage(std::move(image));
        return page;
    }

    // Four bytes in the order ArchiveWriter uses, little-endian as ReaderPrimitives shows.
    static std::string Int32(int32_t v) {
        ArchiveWriter w;
        w.WriteInt32(v);
        return w.Bytes();
    }
    // A hand-made page record.
    static std::string Record(int type, int size, int colour, int a, int b, const std::string& image) {
        // The order is type, size index, colour, the two further fields a and b, the image's byte
        // count and the image itself; the tests read b back as scannedResolution.
        return Int32(type) + Int32(size) + Int32(colour) + Int32(a) + Int32(b) + Int32(int(image.size())) + image;
    }

    // Saves a document of `form` at `path` with three 1-bit pages (stored
    // losslessly), `width`, `width` + 1 and `width` + 2 pixels wide: their
    // images, or none when the save failed.
    static std::vector<PageImage> SaveThreePages(DocumentForm form, const std::string& path, int width, int height) {
        CImbrelDoc doc;
        doc.SetForm(form);
        doc.baseTitle = "Pages";
        std::vector<PageImage> made;
        for (int i = 0; i < 3; ++i) {
            doc.pages.push_back(MakePage(width + i, height, 1));
            // Copies are taken before the save, so callers compare against the images as made and
            // not against anything the save did to the pages.
            made.push_back(doc.pages.back()->content.Copy());
        }
        // An empty result tells the caller the save failed; callers assert a size of 3.
        if (!doc.OnSaveDocument(path)) return {};
        return made;
    }

    // The names in a folder, sorted.
    static std::vector<std::string> FolderNames(const std::string& path) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

// With no pages the stream is just the title and a count of 0, each ended by a line feed.
TEST_F(Document, EmptyDocumentIsTitleAndZero) {
    CImbrelDoc doc;
    doc.baseTitle = "Untitled";
    EXPECT_EQ(doc.StoreStream(), std::string("Untitled\n0\n"));
}

TEST_F(Document, ReaderPrimitives) {
    // ReadLine accepts CRLF or LF and strips either ending; the 8-byte view leaves three raw bytes
    // after the second line.
    ArchiveReader in(std::string_view("a\r\nb\n\x01\x02\x03", 8));
    std::string line;
    ASSERT_TRUE(in.ReadLine(&line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(in.ReadLine(&line));
    EXPECT_EQ(line, "b");
    int32_t v = 7;
    // A read that finds fewer than four bytes fails and consumes nothing: Remaining is still 3.
    EXPECT_FALSE(in.ReadInt32(&v));  // three bytes left
    EXPECT_EQ(in.Remaining(), 3u);

    ArchiveWriter out;
    out.WriteInt32(-2);
    out.WriteInt32(0x01020304);
    // -2 is written as FE FF FF FF and 0x01020304 as 04 03 02 01: four little-endian bytes in
    // two's complement.
    EXPECT_EQ(orvo::text::Hex(out.Bytes()), "FEFFFFFF04030201");

    struct Case { const char* text; int value; };
    // DecimalPrefix skips leading spaces, takes an optional sign and the digits, stops at the
    // first other character, gives 0 when there are no digits and clamps overflow, so 99999999999
    // gives 2147483647.
    for (Case c : {Case{"3abc", 3}, Case{"abc", 0}, Case{"  12", 12}, Case{"-4", -4}, Case{"", 0},
                   Case{"99999999999", 2147483647}, Case{"+5x", 5}})
        EXPECT_EQ(DecimalPrefix(c.text), c.value) << c.text;
}

TEST_F(Document, PageRecordLayoutAndScaledStore) {
    CImbrelDoc doc;
    doc.baseTitle = "T";
    // An 8-bit page of 1000 × 1400 made at scale 60; the stored image is scaled by 60/100.
    auto page = MakePage(1000, 1400, 8, 60);
    page->type = 7;
    page->sizeIndex = 1;
    page->sharpness = 10;
    page->selection = {1, 2, 30, 40};
    doc.pages.push_back(std::move(page));
    std::string bytes = doc.StoreStream();
    ASSERT_EQ(bytes.substr(0, 4), "T\n1\n");
    ArchiveReader in(std::string_view(bytes).substr(4));
    int32_t f[6];
    for (auto& v : f) ASSERT_TRUE(in.ReadInt32(&v));
    EXPECT_EQ(f[0], 7);
    EXPECT_EQ(f[1], 1);
    // Field 2 is the colour, 1 for an 8-bit page, and fields 3 and 4 both carry the scale of 60.
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 60);
    EXPECT_EQ(f[4], 60);
    // The image's byte count must be everything that is left: one page and nothing after it.
    ASSERT_EQ(size_t(f[5]), in.Remaining());
    std::string image;
    in.ReadBytes(size_t(f[5]), &image);
    PageImage stored;
    ASSERT_TRUE(DecodeImage(image, &stored));
    // 1000 × 60 / 100 = 600 and 1400 × 60 / 100 = 840.
    EXPECT_EQ(stored.Width(), 600);
    EXPECT_EQ(stored.Height(), 840);
    // The page in memory is untouched, and a second store gives the same size.
    EXPECT_EQ(doc.pages[0]->content.Copy().Width(), 1000);
    EXPECT_EQ(doc.pages[0]->sharpness, 10);
    EXPECT_EQ((doc.pages[0]->selection), (PageRect{1, 2, 30, 40}));
    // A second store of the same size shows that the first one did not change the page.
    EXPECT_EQ(doc.StoreStream().size(), bytes.size());
}

TEST_F(Document, RoundTripBothForms) {
    // Default Zoom becomes every loaded page's displayScale, whatever the scale it was saved at.
    WriteProfileInt("Settings", "Default Zoom", 80);
    for (DocumentForm form : {DocumentForm::Flat, DocumentForm::Compound}) {
        std::string path = orvo::paths::Join(folder, form == DocumentForm::Flat ? "flat.ibd" : "comp.ibd");
        {
            CImbrelDoc doc;
            doc.SetForm(form);
            doc.baseTitle = "Chart 12";
            doc.pages.push_back(MakePage(85, 110, 1, 60));
            doc.pages.push_back(MakePage(85, 110, 8));
            doc.pages.push_back(MakePage(50, 30, 24, 120));
            ASSERT_TRUE(doc.OnSaveDocument(path));
        }
        std::string bytes = orvo::test::ReadFile(path);
        EXPECT_EQ(HasCompoundSignature(bytes), form == DocumentForm::Compound);
        CImbrelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.Form(), form);
        EXPECT_EQ(doc.baseTitle, "Chart 12");
        ASSERT_EQ(doc.pages.size(), 3u);
        struct Expect { int w, h, bpp, scanned; };
        // Pages are stored at their scale: 85 × 110 at 60 gives 51 × 66, 50 × 30 at 120 gives 60 ×
        // 36, and the page at 100 keeps 85 × 110; the scale comes back as scannedResolution.
        const Expect expect[] = {{51, 66, 1, 60}, {85, 110, 8, 100}, {60, 36, 24, 120}};
        for (size_t i = 0; i < 3; ++i) {
            const auto& p = *doc.pages[i];
            EXPECT_EQ(p.content.Copy().Width(), expect[i].w) << i;
            EXPECT_EQ(p.content.Copy().Height(), expect[i].h) << i;
            EXPECT_EQ(p.content.Copy().BitsPerPixel(), expect[i].bpp) << i;
            EXPECT_EQ(p.scannedResolution, expect[i].scanned) << i;
            EXPECT_EQ(p.displayScale, 80) << i;
            EXPECT_EQ(p.colour, expect[i].bpp == 1 ? 0 : expect[i].bpp == 8 ? 1 : 2);
        }
        // A load that makes pages sets readOnlyAfterLoad and records the document's path in the
        // app.
        EXPECT_EQ(doc.readOnlyAfterLoad, 1);
        EXPECT_EQ(TheApp().documentPath, path);
    }
}

TEST_F(Document, HandMadeFlatFileOpensWithItsFields) {
    // A 3 × 2 graymap: an 11-byte header and six pixel bytes make 17. The title and count lines
    // end in CRLF, and the second page is a 16 × 2 bitmap of two bytes a row.
    std::string pnm("P5\n3 2\n255\n\x01\x02\x03\x04\x05\x06", 17);
    std::string file = "Ward 4\r\n2\r\n" + Record(5, 2, 1, 40, 150, pnm) + Record(0, 3, 0, 100, 100, std::string("P4\n16 2\n\x80\x01\0\0", 12));
    std::string path = orvo::paths::Join(folder, "hand.ibd");
    orvo::test::WriteFile(path, file);
    CImbrelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Form(), DocumentForm::Flat);
    EXPECT_EQ(doc.baseTitle, "Ward 4");
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0]->type, 5);
    EXPECT_EQ(doc.pages[0]->sizeIndex, 2);
    EXPECT_EQ(doc.pages[0]->scannedResolution, 150);
    EXPECT_EQ(doc.pages[0]->displayScale, 100);
    // Pixel (2, 1) is the graymap's last byte, 6.
    EXPECT_EQ(doc.pages[0]->content.Copy().GetPixel(2, 1), 6u);
    EXPECT_EQ(doc.pages[1]->sizeIndex, 3);
    // The first bitmap byte 0x80 sets the leftmost pixel, read as 1.
    EXPECT_EQ(doc.pages[1]->content.Copy().GetPixel(0, 0), 1u);
}

TEST_F(Document, CompoundFileMadeWithGsfOpens) {
    // A flat stream is written to a file named Contents, which gsf then packs as the stream of a
    // compound file.
    std::string stream = "From gsf\n1\n" + Record(0, 0, 1, 100, 200, std::string("P5\n1 1\n255\n\x7F", 12));
    std::string contents = orvo::paths::Join(folder, "Contents");
    orvo::test::WriteFile(contents, stream);
    std::string path = orvo::paths::Join(folder, "made.ibd");
    std::string out;
    // gsf names the stream after the file; run it from the folder.
    ASSERT_EQ(orvo::test::RunProgram({"sh", "-c", "cd '" + folder + "' && gsf createole made.ibd Contents"}, &out), 0)
        << out;
    CImbrelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Form(), DocumentForm::Compound);
    EXPECT_EQ(doc.baseTitle, "From gsf");
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages[0]->content.Copy().GetPixel(0, 0), 0x7Fu);

    // Saved again in the compound form; gsf reads the stream back.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The compound file the document writes is listed by gsf, another reader of the format, with
    // its Contents stream.
    std::string listing;
    ASSERT_EQ(orvo::test::RunProgram({"gsf", "list", path}, &listing), 0);
    EXPECT_NE(listing.find("Contents"), std::string::npos) << listing;
}

TEST_F(Document, OddStreamsOpenAsTheyCan) {
    std::string pnm("P5\n1 1\n255\n\x10", 12);
    std::string full = Record(0, 0, 1, 100, 100, pnm);
    struct Case {
        const char* name;
        std::string stream;
        size_t pages;
        size_t withImage;  // pages that hold an image, decodable or not
        size_t decoded;    // pages whose image decodes
    };
    // Each case gives the pages made, how many got image bytes and how many of those decode. A cut
    // record still counts its page: five promised, two whole records and 30 bytes of a third give
    // five pages, two with images. A record of length -1 holds no image but the next record is
    // still read, and a count of 2000000000 is capped at the pages present plus kMaxPagesAfterEnd.
    const Case cases[] = {
        {"count with letters", "t\n3abc\n" + full + full + full, 3, 3, 3},
        {"count without digits", "t\nabc\n" + full, 0, 0, 0},
        {"negative count", "t\n-2\n" + full, 0, 0, 0},
        {"count of 0, then a blank line", "t\n0\n\n", 0, 0, 0},
        {"count of 0, then a page", "t\n0\n" + full, 0, 0, 0},
        {"cut inside the third of five", "t\n5\n" + full + full + full.substr(0, 30), 5, 2, 2},
        {"cut inside a header", "t\n2\n" + full.substr(0, 10), 2, 0, 0},
        {"a second page of length -1 and no bytes, then a whole third",
         "t\n3\n" + full + Record(0, 0, 1, 100, 100, "").substr(0, 20) + Int32(-1) + full, 3, 2, 2},
        {"length beyond the data", "t\n2\n" + full.substr(0, 20) + Int32(1000) + full, 2, 0, 0},
        {"undecodable image", "t\n2\n" + Record(0, 0, 1, 100, 100, "garbage") + full, 2, 2, 1},
        {"empty", "", 0, 0, 0},
        {"count far beyond the data", "t\n2000000000\n" + full, 1 + CImbrelDoc::kMaxPagesAfterEnd, 1, 1},
    };
    for (const auto& c : cases) {
        CImbrelDoc doc;
        EXPECT_TRUE(doc.LoadStream(c.stream)) << c.name;  // each of them is a document
        EXPECT_EQ(doc.pages.size(), c.pages) << c.name;
        size_t withImage = 0, decoded = 0;
        for (const auto& p : doc.pages) {
            withImage += p->HasImage();
            decoded += p->content.Image() != nullptr;
        }
        EXPECT_EQ(withImage, c.withImage) << c.name;
        EXPECT_EQ(decoded, c.decoded) << c.name;
        // readOnlyAfterLoad is set only when the load made pages.
        EXPECT_EQ(doc.readOnlyAfterLoad, c.pages > 0 ? 1 : 0) << c.name;
    }
}

TEST_F(Document, SignatureDecidesTheForm) {
    struct Case { const char* name; std::string bytes; bool opens; DocumentForm form; };
    // A flat file needs no minimum length, so seven bytes, fewer than the eight of the signature,
    // still open. Bytes that begin with the signature are taken as compound and fail to open when
    // no compound file follows, but the form is set all the same.
    const Case cases[] = {
        {"seven bytes", "abcd\n0\n", true, DocumentForm::Flat},
        {"signature but no compound file", std::string(kCompoundSignature, 8) + "junk", false, DocumentForm::Compound},
        {"empty file", "", true, DocumentForm::Flat},
    };
    for (const auto& c : cases) {
        std::string path = orvo::paths::Join(folder, "sig.ibd");
        orvo::test::WriteFile(path, c.bytes);
        CImbrelDoc doc;
        std::string error;
        EXPECT_EQ(doc.OnOpenDocument(path, &error), c.opens) << c.name;
        EXPECT_EQ(doc.Form(), c.form) << c.name;
        // An error text comes back exactly when the open fails.
        EXPECT_EQ(error.empty(), c.opens) << c.name;
    }
    CImbrelDoc doc;
    std::string error;
    // A missing file fails and gives an error text too.
    EXPECT_FALSE(doc.OnOpenDocument(orvo::paths::Join(folder, "missing.ibd"), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Document, DataThatIsNoDocumentIsRefusedByNameAndKeptAsItIs) {
    std::string random(4096, '\0');
    // A fixed seed stepped by a linear congruential formula makes the same 4096 bytes on every
    // run; the top byte of each state is used.
    uint32_t seed = 12345;
    for (char& c : random) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    // Random bytes with neither a NUL nor a line feed: a title, if anything.
    std::string line = random.substr(0, 100);
    for (char& c : line)
        if (c == '\0' || c == '\n') c = 'x';
    std::string png;
    ASSERT_TRUE(EncodePng(PageImage::Create(20, 10, 8), &png));
    std::string pnm("P5\n1 1\n255\n\x10", 12);
    struct Case {
        const char* name;
        std::string bytes;
        bool document;
    };
    // Refused are bytes no saved document has: a NUL in the title, bytes beyond plain text or
    // control bytes in the count line, a title with no line feed, random data and a picture.
    // Accepted is whatever the program itself may write, a count without digits or below zero
    // included, and control bytes such as ESC and BEL in the title.
    const Case cases[] = {
        {"random bytes", random, false},
        {"100 random bytes without a NUL or a line feed", line, false},
        {"a title without its line feed", "Untitled", false},
        {"a picture", png, false},
        {"a title with a NUL byte", std::string("t\0\x02\n1\n", 7) + Record(0, 0, 1, 100, 100, pnm), false},
        {"a count line with bytes beyond plain text", std::string("t\n1\xE9\n") + Record(0, 0, 1, 100, 100, pnm), false},
        {"a count line with control bytes", std::string("t\n1\x01\n", 5) + Record(0, 0, 1, 100, 100, pnm), false},
        // What the program itself may have written stays a document.
        {"no pages", "Untitled\n0\n", true},
        {"a count without digits, nothing after", "t\nabc\n", true},
        {"a count without digits, then a page", "t\nabc\n" + Record(0, 0, 1, 100, 100, pnm), true},
        {"a count of 0, then a blank line", "Untitled\n0\n\n", true},
        {"a negative count, then a page", "t\n-1\n" + Record(0, 0, 1, 100, 100, pnm), true},
        {"a title with other control bytes", "\x1b[2J\x07W\n1\n" + Record(0, 0, 1, 100, 100, pnm), true},
        {"an empty file", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = orvo::paths::Join(folder, "kept.ibd");
        // A one-page document is opened first each time, so a refused open can be seen to leave it
        // as it was.
        orvo::test::WriteFile(kept, "Kept\n1\n" + Record(0, 0, 1, 100, 100, pnm));
        const std::string path = orvo::paths::Join(folder, "odd.ibd");
        orvo::test::WriteFile(path, c.bytes);
        CImbrelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(kept));
        std::string error;
        EXPECT_EQ(doc.OnOpenDocument(path, &error), c.document);
        if (!c.document) {
            EXPECT_EQ(error, path + " is not an Imbrel document.");
            EXPECT_EQ(doc.baseTitle, "Kept");  // the open document is as it was
            EXPECT_EQ(doc.pages.size(), 1u);
        }
        // The odd file itself is never rewritten, whether or not it opened.
        EXPECT_EQ(orvo::test::ReadFile(path), c.bytes);
    }
}

// The document stream of a saved file of either form.
std::string DocumentStream(const std::string& path, DocumentForm form) {
    // A flat file is its own stream; a compound file's stream is the one named Contents, read
    // whole.
    if (form == DocumentForm::Flat) return orvo::test::ReadFile(path);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::shared_ptr<const StoredBytes> stream = fd < 0 ? nullptr : OpenCompoundStream(fd, "Contents");
    std::string bytes;
    // A marker text instead of an empty string, so a missing stream never compares equal to an
    // empty expected one.
    if (!stream || !stream->Read(0, static_cast<size_t>(stream->Size()), &bytes)) return "(no document stream)";
    return bytes;
}

// Bytes written to a file descriptor whole; false otherwise.
bool WriteWhole(int fd, const std::string& bytes) {
    // Only one write that puts down every byte counts; a short write is a failure.
    return fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Whatever another program does to an opened document's file, its pages stay
// as they were opened and a save writes what was opened; and nobody who
// writes the file is held up. The document is opened in a process of its
// own, so that it can be stopped while the file is written.
TEST_F(Document, OpenedDocumentsStayAsTheyWereOpenedWhateverIsDoneToTheirFile) {
    // TMP is pointed at an empty folder of its own so the test can see that the open leaves no
    // named file there.
    const std::string temp = orvo::test::MakeTempFolder("tmp");
    setenv("TMP", temp.c_str(), 1);
    // Each writer gets the document's path and other bytes of its size; true
    // when it could do what it does.
    using WriteFn = std::function<bool(const std::string& path, const std::string& other)>;
    const std::string otherFile = orvo::paths::Join(folder, "other.bin");
    // dd with conv=notrunc overwrites the bytes of the same file in place, keeping its size.
    auto inPlace = [&](const std::string& path, const std::string& other) {
        orvo::test::WriteFile(otherFile, other);
        return orvo::test::RunProgram(
                   {"dd", "if=" + otherFile, "of=" + path, "conv=notrunc", "status=none"}) == 0;
    };
    struct Writer {
        const char* name;
        bool stopsTheProgram;  // the program is stopped while the file is written
        WriteFn write;
    };
    const Writer writers[] = {
        {"written in place", false, inPlace},
        {"truncated by truncate", false,
         [](const std::string& path, const std::string&) {
             return orvo::test::RunProgram({"truncate", "-s", "0", path}) == 0;
         }},
        {"opened read-only with O_TRUNC", false,
         [](const std::string& path, const std::string&) {
             // The test expects even a read-only open with O_TRUNC to empty the file, which the
             // check after each write confirms.
             const int fd = open(path.c_str(), O_RDONLY | O_TRUNC | O_CLOEXEC);
             return fd >= 0 && close(fd) == 0;
         }},
        {"another file renamed over it", false,
         [&](const std::string& path, const std::string& other) {
             // rename puts a new file under the name; the file the document opened is no longer
             // reachable by it.
             const std::string next = path + ".next";
             orvo::test::WriteFile(next, other);
             return rename(next.c_str(), path.c_str()) == 0;
         }},
        {"written through a hard link", false,
         [&](const std::string& path, const std::string& other) {
             const std::string hard = orvo::paths::Join(folder, "hard.ibd");
             unlink(hard.c_str());
             // A hard link shares the file, so writing through it changes the document's own bytes
             // under another name.
             const int fd = link(path.c_str(), hard.c_str()) == 0 ? open(hard.c_str(), O_WRONLY | O_CLOEXEC) : -1;
             const bool ok = WriteWhole(fd, other);
             if (fd >= 0) close(fd);
             return ok;
         }},
        {"written through a symbolic link", false,
         [&](const std::string& path, const std::string& other) {
             const std::string soft = orvo::paths::Join(folder, "soft.ibd");
             unlink(soft.c_str());
             const int fd =
                 symlink(path.c_str(), soft.c_str()) == 0 ? open(soft.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
             const bool ok = WriteWhole(fd, other.substr(0, other.size() / 2));
             if (fd >= 0) close(fd);
             return ok;
         }},
        {"written in place while the program is stopped", true, inPlace},
    };
    for (DocumentForm form : {DocumentForm::Flat, DocumentForm::Compound}) {
        for (const Writer& writer : writers) {
            SCOPED_TRACE(std::string(form == DocumentForm::Flat ? "flat, " : "compound, ") + writer.name);
            const std::string path = orvo::paths::Join(folder, "chart.ibd");
            const std::string again = orvo::paths::Join(folder, "again.ibd");
            unlink(again.c_str());
            // The document is saved fresh for each form and writer, so every case starts from the
            // same file.
            const std::vector<PageImage> made = SaveThreePages(form, path, 40, 30);
            ASSERT_EQ(made.size(), 3u);
            const std::string original = orvo::test::ReadFile(path);
            // The stream as saved is the reference for what the child's later save must hold.
            const std::string opened = DocumentStream(path, form);
            // ready carries the child's byte saying the document is open and, later, its report of
            // problems; go tells the child the file has been written.
            int ready[2], go[2];
            ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
            ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The program: opens the document, waits until the file
                // has been written, then reads every page and saves.
                CImbrelDoc doc;
                // Problems are gathered as text and sent back through the pipe, where the parent
                // expects an empty report.
                std::string problems = doc.OnOpenDocument(path) ? "" : "the open failed; ";
                char byte = 'r';
                // Exit status 2 marks a broken handshake, apart from any problems found.
                if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(2);
                if (doc.pages.size() != made.size()) problems += "pages: " + std::to_string(doc.pages.size()) + "; ";
                for (size_t i = 0; i < doc.pages.size() && i < made.size(); ++i) {
                    const PageImage image = doc.pages[i]->content.Copy();
                    bool same = image.Width() == made[i].Width() && image.Height() == made[i].Height();
                    for (int y = 0; same && y < image.Height(); ++y)
                        for (int x = 0; same && x < image.Width(); ++x)
                            same = image.GetPixel(x, y) == made[i].GetPixel(x, y);
                    if (!same) problems += "page " + std::to_string(i + 1) + " differs; ";
                }
                if (!doc.OnSaveDocument(again)) problems += "the save failed; ";
                // The report is the child's last write; the parent reads it until end of file.
                _exit(WriteWhole(ready[1], problems) ? 0 : 2);
            }
            // The parent closes its copies of the child's ends so that its reads end when the
            // child has exited.
            close(ready[1]);
            close(go[0]);
            char byte = 0;
            // The parent goes on only once the child has opened the document.
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            EXPECT_TRUE(FolderNames(temp).empty());  // the copy has no name left behind
            if (writer.stopsTheProgram) {
                // waitpid with WUNTRACED returns only once the child is stopped, so the write
                // below happens while the program cannot run.
                ASSERT_EQ(kill(child, SIGSTOP), 0);
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
                ASSERT_TRUE(WIFSTOPPED(status));
            }
            // Bytes of the file's own size, so the writers that overwrite it change every byte.
            const std::string other(original.size(), 'x');
            EXPECT_TRUE(writer.write(path, other));  // at once: nobody waits for the program
            // Each writer really changed the file before the program goes on.
            EXPECT_NE(orvo::test::ReadFile(path), original);
            // The stopped child is resumed before the go byte is sent, since it cannot read the
            // byte while stopped.
            if (writer.stopsTheProgram) kill(child, SIGCONT);
            EXPECT_EQ(write(go[1], "g", 1), 1);
            close(go[1]);
            std::string problems;
            char block[256];
            for (ssize_t n; (n = read(ready[0], block, sizeof block)) > 0;) problems.append(block, static_cast<size_t>(n));
            close(ready[0]);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // Exit status 0 means the handshake completed and the report was sent whole.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(problems, "");
            EXPECT_EQ(DocumentStream(again, form), opened);  // the save holds what was opened
            if (form == DocumentForm::Flat) {
                // A flat save is byte for byte the file that was opened.
                EXPECT_EQ(orvo::test::ReadFile(again), original);
            }
        }
    }
    unsetenv("TMP");
}

TEST_F(Document, SavesOverItsOwnFileKeepItsPages) {
    for (DocumentForm form : {DocumentForm::Flat, DocumentForm::Compound}) {
        SCOPED_TRACE(form == DocumentForm::Flat ? "flat" : "compound");
        const std::string path = orvo::paths::Join(folder, "own.ibd");
        const std::vector<PageImage> made = SaveThreePages(form, path, 30, 20);
        ASSERT_EQ(made.size(), 3u);
        const std::string original = orvo::test::ReadFile(path);
        CImbrelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // The file it reads is the name's first file; each save puts a new one there.
        for (int save = 0; save < 2; ++save) {
            ASSERT_TRUE(doc.OnSaveDocument(path)) << save;
            // Both saves write the original bytes, so a first save that replaced the file does not
            // spoil the pages the second save writes.
            EXPECT_EQ(orvo::test::ReadFile(path), original) << save;
        }
        CImbrelDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        ASSERT_EQ(reopened.pages.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            for (const CImbrelDoc* d : {&doc, &reopened}) {
                const PageImage image = d->pages[i]->content.Copy();
                ASSERT_EQ(image.Width(), made[i].Width()) << i;
                // Row 10 is the row MakePage marked, half of the height of 20, so it holds the
                // pattern to compare.
                for (int x = 0; x < image.Width(); ++x) EXPECT_EQ(image.GetPixel(x, 10), made[i].GetPixel(x, 10));
            }
        }
    }
}

// A save copies the runs of an opened file that it writes unchanged in one
// piece: whatever was changed around them, the file holds what the same
// document stores in memory.
TEST_F(Document, SavedFilesHoldWhatTheDocumentStoresWhateverChanged) {
    const std::string path = orvo::paths::Join(folder, "runs.ibd");
    {
        CImbrelDoc doc;
        doc.baseTitle = "Runs";
        for (int i = 0; i < 5; ++i) doc.pages.push_back(MakePage(20 + i, 16, 1));
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    struct Case { const char* name; std::function<void(CImbrelDoc&)> change; };
    // Each change alters which of the stored records the save can take over unchanged and which it
    // has to store again.
    const Case cases[] = {
        {"nothing", [](CImbrelDoc&) {}},
        {"the title", [](CImbrelDoc& d) { d.baseTitle = "Other"; }},
        {"a middle page removed", [](CImbrelDoc& d) { d.pages.erase(d.pages.begin() + 2); }},
        {"two pages swapped", [](CImbrelDoc& d) { std::swap(d.pages[1], d.pages[3]); }},
        {"a page's type", [](CImbrelDoc& d) { d.pages[3]->type = 7; }},
        {"a new page in the middle", [](CImbrelDoc& d) { d.pages.insert(d.pages.begin() + 2, MakePage(9, 9, 1)); }},
        {"the last page rescaled", [](CImbrelDoc& d) { d.pages[4]->displayScale = 50; }},
    };
    for (const auto& c : cases) {
        CImbrelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << c.name;
        c.change(doc);
        const std::string saved = orvo::paths::Join(folder, "saved.ibd");
        ASSERT_TRUE(doc.OnSaveDocument(saved)) << c.name;
        // StoreStream of the changed document in memory is the reference for the saved file.
        EXPECT_EQ(orvo::test::ReadFile(saved), doc.StoreStream()) << c.name;
    }
}

TEST_F(Document, APagePromisingMorePixelsThanAPageMayHaveIsNotDecodedButKept) {
    // A header of 8192 x 8192 pixels and hardly any data, as a crafted file has.
    const std::string huge = "P5\n8192 8192\n255\n" + std::string(16, '\x20');
    const std::string small("P5\n1 1\n255\n\x10", 12);
    const std::string stream = "Big\n2\n" + Record(0, 0, 1, 100, 100, huge) + Record(0, 0, 1, 100, 100, small);
    CImbrelDoc doc;
    ASSERT_TRUE(doc.LoadStream(stream));
    ASSERT_EQ(doc.pages.size(), 2u);
    // The page still holds its bytes though they are not decoded; Image names the reason through
    // its out parameter.
    EXPECT_TRUE(doc.pages[0]->HasImage());
    std::string why;
    EXPECT_EQ(doc.pages[0]->content.Image(&why), nullptr);
    EXPECT_NE(why.find("8192 x 8192 pixels"), std::string::npos) << why;
    EXPECT_NE(doc.pages[1]->content.Image(), nullptr);
    // The size estimate for a page that cannot be decoded is 0.
    EXPECT_EQ(CalcCompressedSize(doc.pages[0]->content, 100, 0, 0, 0), 0);
    // Storing keeps its bytes, even at another display scale.
    doc.pages[0]->displayScale = 60;
    // Its bytes are stored as they were read, though the new display scale would otherwise have
    // them scaled.
    EXPECT_NE(doc.StoreStream().find(huge), std::string::npos);

    // Opened from a file, the document says so once, naming the file.
    const std::string path = orvo::paths::Join(folder, "big.ibd");
    orvo::test::WriteFile(path, stream);
    CImbrelDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    // The notice names the file and the page, counted from 1.
    EXPECT_EQ(opened.OpenNotice(), path + ": page 1 is 8192 x 8192 pixels, more than the 50331648 pixels a page may "
                                          "have; it is kept, but not shown, printed or exported.");
}

// A page keeps its stored image whatever can be read of it: when its header
// is damaged, or when the image library cannot be used at all, the page is
// written back as it was read, even at another display scale.
TEST_F(Document, APageIsSavedAsItWasReadWhateverCanBeReadOfIt) {
    const std::string good = "P5\n4 4\n255\n" + std::string(16, '\x40');
    // An image header followed by filler that cannot be decoded.
    const std::string damaged = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\x01');
    struct Case {
        const char* name;
        std::string stream;
        bool codecUnavailable;
        size_t decoded;  // pages whose image can be had
    };
    const Case cases[] = {
        {"a damaged image header",
         "Chart\n3\n" + Record(0, 0, 1, 100, 100, good) + Record(0, 1, 1, 100, 100, damaged) +
             Record(0, 2, 1, 100, 100, good),
         false, 2},
        {"the image library unavailable",
         "Chart\n3\n" + Record(0, 0, 1, 100, 100, good) + Record(0, 1, 1, 100, 100, good) +
             Record(0, 2, 1, 100, 100, good),
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = orvo::paths::Join(folder, "chart.ibd");
        orvo::test::WriteFile(path, c.stream);
        // With the codec unavailable no page decodes, so all three are held only as their bytes.
        SetCodecUnavailable(c.codecUnavailable);
        CImbrelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_EQ(doc.pages.size(), 3u);
        size_t decoded = 0;
        for (const auto& page : doc.pages) {
            EXPECT_TRUE(page->HasImage());
            decoded += page->content.Image() != nullptr;
        }
        EXPECT_EQ(decoded, c.decoded);
        // Unchanged, saved over its own file: the same bytes.
        std::string error;
        EXPECT_TRUE(doc.OnSaveDocument(path, &error)) << error;
        // An unchanged save writes back the stream byte for byte, undecodable page included.
        EXPECT_EQ(orvo::test::ReadFile(path), c.stream);
        // Rescaled: what cannot be decoded is still there as it was read.
        for (const auto& page : doc.pages) page->displayScale = 50;
        const std::string rescaled = orvo::paths::Join(folder, "rescaled.ibd");
        EXPECT_TRUE(doc.OnSaveDocument(rescaled, &error)) << error;
        // The codec is back before the rescaled file is read again, so the reopen can decode it.
        SetCodecUnavailable(false);
        // The middle page's record has its two scale fields rewritten to 50 but its image bytes as
        // read: the damaged ones, or the good ones when there was no codec to re-encode them.
        EXPECT_NE(orvo::test::ReadFile(rescaled).find(Record(0, 1, 1, 50, 50, c.codecUnavailable ? good : damaged)),
                  std::string::npos);
        CImbrelDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(rescaled));
        EXPECT_EQ(reopened.pages.size(), 3u);
    }
}

// A save that cannot write a page as the document holds it fails, names the
// page and leaves the file as it was.
TEST_F(Document, ASaveThatCannotWriteAPageFailsByNameAndKeepsTheFile) {
    for (DocumentForm form : {DocumentForm::Flat, DocumentForm::Compound}) {
        SCOPED_TRACE(form == DocumentForm::Flat ? "flat" : "compound");
        const std::string path = orvo::paths::Join(folder, "chart.ibd");
        ASSERT_EQ(SaveThreePages(form, path, 30, 20).size(), 3u);
        const std::string original = orvo::test::ReadFile(path);
        CImbrelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // The page exists only in memory, so a save must encode it; inserted at index 1, it is
        // page 2 in the message.
        doc.InsertPage(MakePage(30, 20, 8), 1);  // a scanned page, held in memory
        SetCodecUnavailable(true);
        std::string error;
        EXPECT_FALSE(doc.OnSaveDocument(path, &error));
        SetCodecUnavailable(false);
        EXPECT_EQ(error, "Cannot save " + path + ": page 2: its image could not be encoded. Nothing was saved.");
        EXPECT_EQ(orvo::test::ReadFile(path), original);
        // No temporary file is left beside the document.
        EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"chart.ibd"}));
        EXPECT_TRUE(doc.OnSaveDocument(path, &error)) << error;  // once it can, it does
        CImbrelDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_EQ(reopened.pages.size(), 4u);
    }
}

// A progressive JPEG page whose last scan comes again and again (each
// repeat would cost the work of the whole page) is refused when it is
// shown, saying why; the document keeps its bytes and its other pages.
TEST_F(Document, APageRepeatingAScanIsRefusedAndKept) {
    // The message checked below names a limit of 100 scans.
    const std::string image = orvo::test::RepeatedScanJpeg(64, 48, 150);
    ASSERT_FALSE(image.empty());
    const std::string small("P5\n1 1\n255\n\x10", 12);
    // The JPEG page's record has colour 2.
    const std::string stream = "Scans\n2\n" + Record(0, 0, 2, 100, 100, image) + Record(0, 0, 1, 100, 100, small);
    CImbrelDoc doc;
    ASSERT_TRUE(doc.LoadStream(stream));
    ASSERT_EQ(doc.pages.size(), 2u);
    std::string why;
    EXPECT_EQ(doc.pages[0]->content.Image(&why), nullptr);
    EXPECT_NE(why.find("progressive JPEG of more than 100 scans"), std::string::npos) << why;
    EXPECT_NE(doc.pages[1]->content.Image(), nullptr);
    EXPECT_NE(doc.StoreStream().find(image), std::string::npos);
}

// Each writer, whether the document in either form, the container's storage or an image file, must
// keep the mode of the file it replaces and give a new one 0666 masked by the umask: 0666 & ~077 =
// 0600 and 0666 & ~022 = 0644.
TEST_F(Document, SavesKeepTheModeOfWhatTheyReplaceAndNewFilesFollowTheUmask) {
    CImbrelDoc doc;
    doc.baseTitle = "Chart";
    doc.pages.push_back(MakePage(30, 20, 8));
    CImbrelSrvrItem item(doc);
    using Save = std::function<bool(const std::string&)>;
    struct Kind {
        const char* name;
        Save save;
    };
    const Kind kinds[] = {
        {"document, flat", [&](const std::string& p) { return doc.OnSaveDocument(p); }},
        {"document, compound",
         [&](const std::string& p) { return doc.WriteDocumentFile(p, DocumentForm::Compound); }},
        {"container's storage", [&](const std::string& p) { return item.SaveToStorage(p); }},
        {"image", [&](const std::string& p) { return SaveImageFile(p, doc.pages[0]->content.Copy()); }},
    };
    struct Case {
        const char* name;
        int existingMode;  // -1: no file yet
        mode_t umask;
        unsigned expected;
    };
    const Case cases[] = {
        {"replaces a private file", 0600, 022, 0600},
        {"replaces a group-readable file", 0640, 077, 0640},
        {"new under umask 077", -1, 077, 0600},
        {"new under umask 022", -1, 022, 0644},
    };
    // umask is process-wide: it is 022 between cases and goes back to the caller's value at the
    // end.
    const mode_t saved = umask(022);
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            const std::string path = orvo::paths::Join(orvo::test::MakeTempFolder("modes"), "chart.ibd");
            if (c.existingMode >= 0) {
                orvo::test::WriteFile(path, "old");
                chmod(path.c_str(), static_cast<mode_t>(c.existingMode));
            }
            // The case's umask is in force only around the save, so making folders and old files
            // does not depend on it.
            umask(c.umask);
            ASSERT_TRUE(kind.save(path));
            umask(022);
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.expected);
            // The old bytes were replaced, not merely kept.
            EXPECT_NE(orvo::test::ReadFile(path), "old");
        }
    }
    umask(saved);
}

TEST_F(Document, AKilledSaveLeavesOnlyAPrivateTemporaryFileThatTheNextSaveRemoves) {
    const std::string path = orvo::paths::Join(folder, "chart.ibd");
    CImbrelDoc doc;
    doc.baseTitle = "Chart";
    doc.pages.push_back(MakePage(30, 20, 8));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::string saved = orvo::test::ReadFile(path);
    // The save is killed half-way through its data.
    const pid_t child = fork();
    if (child == 0) {
        // With umask 022 a new file would be 0644, so a 0600 leftover shows the temporary file is
        // made private by its own creation mode.
        umask(022);
        // The writer callback puts 200000 bytes into the temporary file, flushes them and kills
        // the process mid-save.
        doc.WriteDocumentFile(path, DocumentForm::Flat, nullptr, [](ArchiveWriter& out) {
            out.WriteBytes(std::string(200000, 'x'));
            out.Flush();
            raise(SIGKILL);
            return true;
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(orvo::test::ReadFile(path), saved);  // the document is whole
    std::vector<std::string> names = FolderNames(folder);
    // The folder holds the document and one leftover, which sorts first because of its leading
    // dot.
    ASSERT_EQ(names.size(), 2u);
    const std::string leftover = orvo::paths::Join(folder, names[0]);
    // The leftover's name is a dot, the file name and .tmp- followed by a suffix.
    ASSERT_EQ(names[0].rfind(".chart.ibd.tmp-", 0), 0u) << names[0];
    struct stat st {};
    ASSERT_EQ(stat(leftover.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // private from its creation

    // A save in progress elsewhere holds its temporary file: it stays.
    const std::string held = orvo::paths::Join(folder, ".chart.ibd.tmp-HELD01");
    orvo::test::WriteFile(held, "in progress");
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A lock on a temporary file marks a save in progress, and the next save leaves a locked file
    // alone.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // Both are older than a save that is just starting could be.
    for (const std::string& p : {leftover, held}) {
        // Both are dated 600 seconds, ten minutes, back, so their age alone does not keep either;
        // only the lock tells them apart.
        struct timeval old[2] = {{time(nullptr) - 600, 0}, {time(nullptr) - 600, 0}};
        ASSERT_EQ(utimes(p.c_str(), old), 0);
    }
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(orvo::test::FileExists(leftover));
    EXPECT_TRUE(orvo::test::FileExists(held));
    close(holder);
}

TEST_F(Document, SecondOpenAppendsAndTakesTheNewTitle) {
    std::string pnm("P5\n1 1\n255\n\x10", 12);
    std::string a = orvo::paths::Join(folder, "a.ibd"), b = orvo::paths::Join(folder, "b.ibd");
    orvo::test::WriteFile(a, "First\n1\n" + Record(0, 0, 1, 100, 100, pnm));
    orvo::test::WriteFile(b, "Second\n2\n" + Record(0, 1, 1, 100, 100, pnm) + Record(0, 2, 1, 100, 100, pnm));
    CImbrelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(a));
    ASSERT_TRUE(doc.OnOpenDocument(b));
    ASSERT_EQ(doc.pages.size(), 3u);
    // pages[2] is b's second record, with size index 2, placed after a's page.
    EXPECT_EQ(doc.pages[2]->sizeIndex, 2);
    EXPECT_EQ(doc.baseTitle, "Second");
}

TEST_F(Document, TitleAndModifiedRules) {
    CImbrelDoc doc;
    std::string name = "scan1.ibd";
    // The first name given sets the base title; a null name rebuilds the shown title from the
    // base, the current page (counted from 0, shown counted from 1) and the page count.
    doc.SetTitle(&name);
    EXPECT_EQ(doc.ShownTitle(), "scan1.ibd");
    doc.pages.push_back(MakePage(4, 4, 8));
    doc.pages.push_back(MakePage(4, 4, 8));
    doc.currentPage = 1;
    doc.SetTitle(nullptr);
    // The shown title is built with the "%s - Page %d of %d" pattern from text_test.
    EXPECT_EQ(doc.ShownTitle(), "scan1.ibd - Page 2 of 2");
    std::string later = "other.ibd";
    doc.SetTitle(&later);  // a later name keeps the base title
    EXPECT_EQ(doc.baseTitle, "scan1.ibd");
    doc.currentPage = 5;  // past the end: the count is shown
    doc.SetTitle(nullptr);
    EXPECT_EQ(doc.ShownTitle(), "scan1.ibd - Page 2 of 2");

    doc.SetModifiedFlag(true);
    EXPECT_TRUE(doc.IsModified());
    doc.readOnlyAfterLoad = 1;
    // While readOnlyAfterLoad is set, marking the document modified has no effect.
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, SaveModifiedAsksAndObeys) {
    std::string log = orvo::paths::Join(folder, "boxes.log");
    // The message box takes scripted answers from ORVO_MSGBOX_ANSWERS and logs its texts to
    // ORVO_MSGBOX_LOG; the answers are reset for each case so that each case's answer is used.
    setenv("ORVO_MSGBOX_LOG", log.c_str(), 1);
    struct Case { const char* answer; bool saveResult; bool proceeds; int saves; };
    // yes saves and goes on only when the save succeeds, no goes on without saving, and cancel
    // neither saves nor goes on.
    const Case cases[] = {{"yes", true, true, 1}, {"yes", false, false, 1}, {"no", true, true, 0},
                          {"cancel", true, false, 0}};
    for (const auto& c : cases) {
        setenv("ORVO_MSGBOX_ANSWERS", c.answer, 1);
        orvo::msgbox::ResetScriptedAnswers();
        CImbrelDoc doc;
        doc.baseTitle = "Chart";
        doc.SetModifiedFlag(true);
        int saves = 0;
        EXPECT_EQ(doc.SaveModified([&] { ++saves; return c.saveResult; }), c.proceeds) << c.answer;
        EXPECT_EQ(saves, c.saves) << c.answer;
    }
    EXPECT_NE(orvo::test::ReadFile(log).find("Save changes to Chart?"), std::string::npos);
    CImbrelDoc clean;
    // A document with no changes goes on without asking, so the null save callback is never
    // called.
    EXPECT_TRUE(clean.SaveModified(nullptr));
    unsetenv("ORVO_MSGBOX_LOG");
    unsetenv("ORVO_MSGBOX_ANSWERS");
}

TEST_F(Document, StampIsDrawnIntoTheStoredImageOnly) {
    CImbrelDoc doc;
    auto page = std::make_unique<CScannedBitmap>(100);
    PageImage white = PageImage::Create(300, 60, 8);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) white.SetPixel(x, y, 255);
    page->SetImage(std::move(white));
    doc.pages.push_back(std::move(page));
    // With a stamp text set, storing draws it into the stored copy of the image.
    TheApp().stampText = "ORVO";
    TheApp().stampTransparent = 1;
    CImbrelDoc loaded;
    loaded.LoadStream(doc.StoreStream());
    ASSERT_EQ(loaded.pages.size(), 1u);
    const PageImage stored = loaded.pages[0]->content.Copy();
    // Dark pixels are counted in the left half only, split between the bottom StampLineHeight rows
    // and the rows above them.
    int darkBottom = 0, darkTop = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 150; ++x)
            if (stored.GetPixel(x, y) < 200) (y >= 60 - StampLineHeight() ? darkBottom : darkTop)++;
    EXPECT_GT(darkBottom, 30);
    EXPECT_EQ(darkTop, 0);
    EXPECT_EQ(doc.pages[0]->content.Copy().GetPixel(5, 55), 255u);  // the page itself is clean
}

TEST_F(Document, SizeWorkersFillSizesAndDropResultsForDeletedPages) {
    CImbrelDoc doc;
    doc.pages.push_back(MakePage(200, 100, 8));
    doc.pages.push_back(MakePage(200, 100, 24));
    doc.StartSizeWorker(*doc.pages[0]);
    doc.StartSizeWorker(*doc.pages[1]);
    // The deleted page's result must be dropped, not applied to the page that is now in its place.
    doc.pages.erase(doc.pages.begin() + 1);  // deleted while its worker runs
    doc.SizeWorkerResults()->WaitIdle();
    doc.ApplySizeResults();
    ASSERT_EQ(doc.pages.size(), 1u);
    std::string encoded;
    ASSERT_TRUE(EncodeStored(doc.pages[0]->content.Copy(), &encoded));
    // The remaining page's compressedSize is the length of its image as EncodeStored writes it.
    EXPECT_EQ(doc.pages[0]->compressedSize, int32_t(encoded.size()));

    // A result of an older start is stale once a newer one has begun.
    doc.StartSizeWorker(*doc.pages[0]);
    doc.SizeWorkerResults()->WaitIdle();
    // Rescaling to 40 and starting again makes the first result stale; only the newer, smaller one
    // is applied.
    doc.pages[0]->displayScale = 40;
    doc.StartSizeWorker(*doc.pages[0]);
    doc.SizeWorkerResults()->WaitIdle();
    doc.ApplySizeResults();
    EXPECT_LT(doc.pages[0]->compressedSize, int32_t(encoded.size()));
}

TEST_F(Document, LoggingWritesTheTraceLines) {
    std::string log = orvo::paths::Join(folder, "imbrel.log");
    // Trace lines go to the given file; the expected lines cover the save and the open that
    // follows it.
    TheApp().EnableLogging(log);
    CImbrelDoc doc;
    doc.baseTitle = "Traced";
    doc.pages.push_back(MakePage(10, 10, 8));
    std::string path = orvo::paths::Join(folder, "t.ibd");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CImbrelDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    std::string trace = orvo::test::ReadFile(log);
    for (const char* line : {"CImbrelDoc::Serialize - ar is storing\n", "CImbrelDoc::Serialize - pagecount: 1\n",
                             "CImbrelDoc::Serialize - title: Traced\n", "CScannedBitmap::Serialize - Done saving bitmap\n",
                             "CImbrelDoc::OnOpenDocument - EnableCompoundFile false\n",
                             "CImbrelDoc::OnOpenDocument - reading following bytes: 8\n\n",
                             "CImbrelDoc::Serialize - count: 0\n", "CScannedBitmap::Serialize -- freeing memory buffer\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace imbrel
