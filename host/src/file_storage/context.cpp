#include "file_storage/context.h"

#include <algorithm>
#include <numeric>

#include "base/log.h"
#include "file_storage/extraction.h"
#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

namespace {

std::string whole_document(std::string_view name, std::string_view text) {
  std::string entry = "Document: ";
  entry.append(name).append("\nContent:\n").append(text);
  return entry;
}

}  // namespace

void append_document_entries(std::vector<std::string>& out, std::string_view name,
                             std::string_view text) {
  if (text.empty()) return;
  if (text.size() <= kWholeTextBytes) {
    out.push_back(whole_document(name, text));
    return;
  }
  // A window runs from word (k - 1) × step to just before word (k - 1) ×
  // step + length. Both are multiples of the constants' common divisor, so
  // the starts of such words are all that is needed.
  constexpr std::size_t kMarkEvery = std::gcd(kWindowStep, kWindowWords);
  const WordMarks marks = mark_words(text, kMarkEvery);
  const std::size_t count = marks.count;
  if (count <= kWindowWords) {
    out.push_back(whole_document(name, text));
    return;
  }
  const std::size_t total = (count + kWindowStep - 1) / kWindowStep;
  for (std::size_t k = 1; k <= total; ++k) {
    const std::size_t begin = (k - 1) * kWindowStep;
    const std::size_t end = std::min(begin + kWindowWords, count);
    // From the window's first word to where the word after its last begins
    // (or the end): just the window's words and the white space around them,
    // which collapses to single spaces.
    const std::size_t from = marks.starts[begin / kMarkEvery];
    const std::size_t to = end < count ? marks.starts[end / kMarkEvery] : text.size();
    std::string entry = "Document: ";
    entry.append(name).append(" (Part ").append(std::to_string(k)).append("/");
    entry.append(std::to_string(total)).append(")\nContent:\n");
    entry.reserve(entry.size() + (to - from));
    append_words(entry, text.substr(from, to - from));
    out.push_back(std::move(entry));
  }
}

Result<std::vector<std::string>> get_context_content(const FileStorage& store) {
  auto entries = store.list_files();
  if (!entries) return fail(entries.error());
  std::vector<std::string> context;
  for (const FileInfo& info : *entries) {
    if (!info.is_context_enabled) continue;
    context.push_back("File: " + info.name + "\nContent:\n" + info.content);
  }
  return context;
}

Result<std::vector<std::string>> get_optimized_context(const FileStorage& store) {
  // The texts come from the stored copies, so the index's copy of them is
  // not needed.
  auto entries = store.list_files_without_content();
  if (!entries) return fail("Failed to list files: " + entries.error());
  std::vector<std::string> context;
  for (const FileInfo& info : *entries) {
    if (!info.is_context_enabled) continue;
    // The entry from this one listing, rather than a fresh listing per file.
    auto text = read_stored_text(store, info);
    if (!text) {
      log_info("[FileStorage] Failed to extract content for " + info.name + ": " + text.error());
      context.push_back("Document: " + info.name + " [Content extraction failed: " + text.error() +
                        "]");
      continue;
    }
    append_document_entries(context, info.name, *text);
  }
  return context;
}

}  // namespace quenvar::file_storage
