// Small PDF files made from scratch for tests and benchmarks: one Letter
// page with a line of text, turned by `rotate` degrees, optionally carrying
// an unused form of `bulk` bytes of comment lines.
#pragma once

#include <cstddef>
#include <string>

namespace pdfhost {

std::string SamplePdf(int rotate, size_t bulk = 0);

}  // namespace pdfhost
