// Small PDF files made from scratch for tests and benchmarks: one Letter
// page with a line of text, turned by `rotate` degrees, optionally carrying
// an unused form of `bulk` bytes of comment lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pdfhost {

std::string SamplePdf(int rotate, size_t bulk = 0);

// The unturned page with a signature field at 72 72 272 132 whose /T holds
// `nameBytes` as they stand (a PDF text string of any encoding); unsigned,
// or with `signature` (a dictionary's text) as its value.
std::string SamplePdfWithField(const std::string& nameBytes, const std::string& signature = "");

// A PDF of these objects' texts, numbered from 1; the first is the catalog.
std::string AssemblePdf(const std::vector<std::string>& objects);

// The unturned page with hybrid cross-references: all but its content lie
// in an object stream, which only a cross-reference stream maps, named by
// the /XRefStm of the classic table's trailer; the table maps the rest.
std::string HybridSamplePdf();

}  // namespace pdfhost
