// Pages into a PDF with libharu: one Letter portrait page per document page,
// each carrying the page's JPEG, shrunk to fit and placed at the top-left.
#pragma once

#include <hpdf.h>

#include <string>

#include "scanner/output/page_source.h"

namespace imbrel {

// The numbers written for one image: the matrix (scale, 0, 0, scale, 0, 0)
// and the image drawn at x, y with its pixel width and height. Single
// precision, as libharu computes.
struct ImagePlacement {
    float scale = 1;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};
ImagePlacement PlaceImage(float pageWidth, float pageHeight, unsigned imageWidth, unsigned imageHeight);

// A new PDF document whose error handler does nothing; null on failure.
HPDF_Doc NewPdfDocument();

// Adds every page of the source (MakePDF): compression of all streams, the
// outline page mode, each page's JPEG made in `folder`. The JPEGs of a
// few pages are made at once (as many as the source allows); each file is
// read once into the document, which keeps the JPEG until it is saved, and
// removed after its page.
// A JPEG that cannot be made or loaded leaves its page empty and the
// document usable (libharu's error state is cleared). Returns the number
// of pages with an image that were left empty that way.
int MakePdf(HPDF_Doc pdf, const std::string& folder, PageSource& source, const TraceFn& trace);

// Saves the document whole or not at all: written beside `path`, synced and
// renamed over it; a replaced file keeps its mode, a new one follows the
// umask. False when it could not be saved.
bool SavePdf(HPDF_Doc pdf, const std::string& path);

}  // namespace imbrel
