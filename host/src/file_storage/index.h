// The index file "index.json": a JSON array of FileInfo objects, its writers
// and its readers (the quick one for listings and the whole one).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "file_storage/file_info.h"

namespace quenvar::file_storage {

// The index file's text: pretty-printed with two spaces, no line feed after
// the closing bracket, "[]" when empty. Text that is not valid UTF-8 cannot
// be written.
Result<std::string> serialize_index(const std::vector<FileInfo>& entries);

// The text of each entry of an index laid out exactly as serialize_index
// writes it (so each is what the writer would give that entry again), or
// nothing for any other layout.
std::optional<std::vector<std::string_view>> entry_texts_as_written(std::string_view text);
// serialize_index, taking an entry's text from `as_written[i]` where that is
// not empty: the entry's own text from entry_texts_as_written, when it has
// not changed since. Entries past the end of `as_written` are written anew.
Result<std::string> serialize_index_reusing(const std::vector<FileInfo>& entries,
                                            const std::vector<std::string_view>& as_written);

// What a reader of the index needs: listing for the context texts does not
// need the uploads' text, which is nearly all of the index.
enum class IndexFields {
  kAll,
  kWithoutContent,  // "content" is checked to be text but may be left empty
};

Result<std::vector<FileInfo>> parse_index(std::string_view text,
                                          IndexFields fields = IndexFields::kAll);
// Spare capacity after a text that lets parse_index_in_place read it where
// it is (the reader looks past the end), rather than copy it first.
inline constexpr std::size_t kIndexParsePadding = 64;
Result<std::vector<FileInfo>> parse_index_in_place(const std::string& text,
                                                   IndexFields fields = IndexFields::kAll);

// parse_index_in_place for the text of a file not yet checked to be UTF-8:
// text that is not fails with kNotUtf8Text, as read_utf8_file fails. The
// check costs nothing extra where the quick reader takes the text.
Result<std::vector<FileInfo>> parse_index_file(const std::string& text,
                                               IndexFields fields = IndexFields::kAll);

// The entries of an index as a listing reads them ("content" left empty),
// with each entry's "content" as its JSON string token in `text`, quotes
// included, for read_content_token. Nothing when the quick reader does not
// take the text so (or it is not padded as parse_index_in_place reads it):
// parse it whole then. Text it takes is UTF-8 and well-formed.
struct IndexListing {
  std::vector<FileInfo> entries;
  std::vector<std::string_view> content_tokens;  // by entry, into `text`
};
std::optional<IndexListing> parse_index_listing(const std::string& text);
// The text of a content token from parse_index_listing.
std::string read_content_token(std::string_view token);

// The same reading and writing through the general JSON library: slower, but
// its errors say where the text is wrong. parse_index and serialize_index
// hand it whatever they do not take themselves, so both ways agree.
Result<std::vector<FileInfo>> parse_index_detailed(std::string_view text);
Result<std::string> serialize_index_detailed(const std::vector<FileInfo>& entries);

}  // namespace quenvar::file_storage
