/*
 * Keeps three vectors side by side, one slot per entry: the entries, each entry's text as read,
 * and each entry's content token that has not been read yet. Every change to the list applies to
 * all three, so they stay the same length and line up. A token is read into the entry's content
 * only when needed: by the constructor for entries that will be written from their fields, or by
 * change and entries_with_content. Reading a token clears it, so it happens once. serialize hands
 * the kept texts on, so only entries without one are written anew.
 */
#include "file_storage/index_update.h"

#include <utility>

#include "file_storage/index.h"

namespace quenvar::file_storage {

IndexUpdate::IndexUpdate(std::vector<FileInfo> entries, std::vector<std::string_view> as_written,
                         std::vector<std::string_view> content_tokens)
    : entries_(std::move(entries)),
      as_written_(std::move(as_written)),
      content_tokens_(std::move(content_tokens)) {
  // One text (maybe none) per entry from here on.
  if (as_written_.size() != entries_.size()) as_written_.assign(entries_.size(), {});
  // Pads with empty tokens, which mean "content already present", for entries given none.
  content_tokens_.resize(entries_.size());
  // An entry without its text as written is written from its fields.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // An entry written from its fields needs its real content, so its token is read now.
    if (as_written_[i].empty()) read_content(i);
  }
}

void IndexUpdate::read_content(std::size_t index) {
  std::string_view& token = content_tokens_.at(index);
  // An empty token means the content was already read or was never deferred.
  if (token.empty()) return;
  entries_[index].content = read_content_token(token);
  token = {};
}

const std::vector<FileInfo>& IndexUpdate::entries_with_content() {
  for (std::size_t i = 0; i < entries_.size(); ++i) read_content(i);
  return entries_;
}

FileInfo& IndexUpdate::change(std::size_t index) {
  read_content(index);
  // The caller may alter the entry, so its old text can no longer stand for it.
  as_written_.at(index) = {};
  return entries_.at(index);
}

void IndexUpdate::append(FileInfo entry) {
  entries_.push_back(std::move(entry));
  // A new entry has no old text and no token, so it is written from its own fields.
  as_written_.emplace_back();
  content_tokens_.emplace_back();
}

void IndexUpdate::remove(std::size_t index) {
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  as_written_.erase(as_written_.begin() + static_cast<std::ptrdiff_t>(index));
  content_tokens_.erase(content_tokens_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t IndexUpdate::remove_if(const std::function<bool(const FileInfo&)>& remove) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The predicate may see entries whose content is still unread.
    if (remove(entries_[i])) continue;
    if (kept != i) {
      // Compacts in place and keeps order: removing b from [a,b,c] moves c into slot 1, so kept
      // ends at 2 and the call answers 1.
      entries_[kept] = std::move(entries_[i]);
      as_written_[kept] = as_written_[i];
      content_tokens_[kept] = content_tokens_[i];
    }
    ++kept;
  }
  const std::size_t removed = entries_.size() - kept;
  entries_.resize(kept);
  as_written_.resize(kept);
  content_tokens_.resize(kept);
  return removed;
}

Result<std::string> IndexUpdate::serialize() const {
  return serialize_index_reusing(entries_, as_written_);
}

}  // namespace quenvar::file_storage
