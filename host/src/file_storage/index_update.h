// The entries one locked update of the index works on. Changes go through
// here, so that the write can copy every entry the update left alone from
// the index text as it was read (see entry_texts_as_written) instead of
// writing each upload's text anew.
//
// Thread-safety: one update, one thread. The texts kept point into the index
// text the caller read, which must outlive this.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "file_storage/file_info.h"
#include "file_storage/index.h"

namespace quenvar::file_storage {

class IndexUpdate {
 public:
  // `as_written` holds each entry's text as read, or is empty when the text
  // was not laid out as the writer lays it out (every entry is then written).
  // `content_tokens`, when not empty, holds each entry's "content" token (see
  // parse_index_listing) in place of its text, which is then read only for
  // the entries that are changed or asked for.
  IndexUpdate(std::vector<FileInfo> entries, std::vector<std::string_view> as_written,
              std::vector<std::string_view> content_tokens = {});

  // The entries; "content" may be left empty where it was not read yet.
  const std::vector<FileInfo>& entries() const { return entries_; }
  // The entries with every "content" read.
  const std::vector<FileInfo>& entries_with_content();
  // The entry at `index` with its content, to be changed: it is written anew.
  FileInfo& change(std::size_t index);
  void append(FileInfo entry);
  void remove(std::size_t index);
  // Removes the entries `remove` selects, keeping the order of the rest;
  // answers how many went.
  std::size_t remove_if(const std::function<bool(const FileInfo&)>& remove);

  // The index file's text for the entries as they are now.
  Result<std::string> serialize() const;

 private:
  void read_content(std::size_t index);

  std::vector<FileInfo> entries_;
  std::vector<std::string_view> as_written_;      // by entry; empty: written anew
  std::vector<std::string_view> content_tokens_;  // by entry; empty: content read
};

}  // namespace quenvar::file_storage
