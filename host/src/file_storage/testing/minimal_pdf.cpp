/*
 * Builds a PDF file as a string. The catalog is object 1, the page tree object 2 and the font
 * object 3, and page i uses object 4+2i with its content stream at 5+2i. Objects are numbered by
 * their position, and each object's byte offset is recorded as it is appended. The cross-reference
 * table and startxref then point at the right bytes.
 */
#include "file_storage/testing/minimal_pdf.h"

#include <cstdio>

namespace quenvar::file_storage::test_support {

namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Parentheses delimit a PDF literal string and a backslash escapes, so all three are escaped.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string page_stream(const PdfPage& lines) {
  std::string stream = "BT\n/F1 12 Tf\n";
  // Starts near the top of the 792-point page and steps down 14 points per line, so a blank line
  // still takes its place and leaves a gap.
  int y = 760;
  for (const std::string& line : lines) {
    std::size_t indent = line.find_first_not_of(' ');
    if (indent != std::string::npos) {
      stream += "1 0 0 1 " + std::to_string(72 + 6 * indent) + " " + std::to_string(y) + " Tm\n(" +
                escaped(line) + ") Tj\n";
    }
    y -= 14;
  }
  return stream + "ET\n";
}

}  // namespace

std::string make_pdf(const std::vector<PdfPage>& pages) {
  std::vector<std::string> objects;
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // E.g. two pages give "4 0 R 6 0 R ", their page objects.
    kids += std::to_string(4 + 2 * i) + " 0 R ";
  }
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " >>");
  objects.push_back(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
        "/Font << /F1 3 0 R >> >> /Contents " +
        std::to_string(5 + 2 * i) + " 0 R >>");
    std::string stream = page_stream(pages[i]);
    // Length counts the stream's bytes, including its final line feed.
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                      "endstream");
  }

  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  // Entry 0 is the free-list head, so the count is one more than the objects.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    // Each entry is 20 bytes: a ten-digit offset, a five-digit generation, "n", and a space and
    // line feed.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace quenvar::file_storage::test_support
