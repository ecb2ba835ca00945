/*
 * Maps a file name to a lower-cased extension type, and a type to the way a file's text is taken.
 * There is one fixed list set for each of the three ways a file arrives: sent as bytes, uploaded
 * from a path, or re-read from its stored copy. Types are compared exactly and case-sensitively
 * against the lists, so callers should pass the result of file_type_of. Any type that no list
 * names falls to TextSource::kNone.
 */
#include "file_storage/file_type.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

namespace {

// Linear exact search, so "TXT" does not match "txt".
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& types, std::string_view type) {
  return std::ranges::find(types, type) != types.end();
}

// The bytes list has no "yml", "h" or "rtf", so those types sent as bytes keep no text.
constexpr std::array<std::string_view, 19> kBytesText = {
    "c",   "md",  "py",  "js",  "ts",  "go",   "rs",   "txt",  "csv", "xml",
    "log", "cpp", "php", "css", "sql", "json", "yaml", "java", "html"};

// Every type here gets the "Code file: " label and UTF-8 text when uploaded from a path.
constexpr std::array<std::string_view, 33> kPathCode = {
    "c",   "h",   "py",   "js",   "ts",   "cc",   "go",   "rs",   "rb",   "kt",    "sh",
    "jsx", "tsx", "cpp",  "cxx",  "hpp",  "php",  "htm",  "css",  "sql",  "zsh",   "ps1",
    "bat", "cmd", "java", "html", "scss", "sass", "less", "bash", "fish", "swift", "scala"};
// Has the same members as kRereadText.
constexpr std::array<std::string_view, 9> kPathText = {"md",  "txt", "csv",  "xml", "yml",
                                                       "log", "rtf", "json", "yaml"};
constexpr std::array<std::string_view, 7> kImage = {"png", "jpg",  "gif", "bmp",
                                                    "svg", "jpeg", "webp"};
constexpr std::array<std::string_view, 7> kVideo = {"mp4", "avi", "mov", "wmv",
                                                    "flv", "mkv", "webm"};
constexpr std::array<std::string_view, 5> kAudio = {"mp3", "wav", "aac", "ogg", "flac"};
constexpr std::array<std::string_view, 5> kArchive = {"zip", "rar", "tar", "7z", "gz"};

// kRereadCode covers only part of kPathCode. For example, "h" is code on upload from a path, but
// reread_kind gives kNone for it.
constexpr std::array<std::string_view, 9> kRereadText = {"md",  "txt", "csv",  "xml", "yml",
                                                         "log", "rtf", "json", "yaml"};
constexpr std::array<std::string_view, 14> kRereadCode = {
    "c", "py", "js", "ts", "go", "rs", "jsx", "tsx", "cpp", "php", "css", "sql", "java", "html"};

// The last component of a path-like name; trailing separators are ignored.
std::string_view last_component(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  // Trace: "a/b/" is trimmed to "a/b", giving "b". "/" keeps its single slash and gives "", which
  // file_type_of reports as "unknown".
  auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

// Trace: "dir/Notes.TXT" gives the component "Notes.TXT", the last dot at 5, then "TXT", which
// becomes "txt". "a.b.c" gives "c". "notes." gives an empty extension, which lowers to "".
std::string file_type_of(std::string_view name) {
  std::string_view file = last_component(name);
  if (file.empty() || file == "." || file == "..") return "unknown";
  auto dot = file.rfind('.');
  // No dot, or the only dot opens the name (".env"): no extension.
  if (dot == std::string_view::npos || dot == 0) return "unknown";
  std::string_view extension = file.substr(dot + 1);
  // g_utf8_strdown needs valid UTF-8, so other bytes are reported as "unknown" before it is
  // called.
  if (!is_valid_utf8(extension)) return "unknown";
  // g_utf8_strdown returns a newly allocated string; the unique_ptr frees it with g_free once it
  // has been copied.
  std::unique_ptr<gchar, decltype(&g_free)> lower(
      g_utf8_strdown(extension.data(), static_cast<gssize>(extension.size())), g_free);
  return lower ? std::string(lower.get()) : "unknown";
}

// For example, "pdf" gives kPdf, "md" gives kUtf8, and "yml" gives kNone.
TextSource bytes_upload_source(std::string_view type) {
  if (listed(kBytesText, type)) return TextSource::kUtf8;
  if (type == "pdf") return TextSource::kPdf;
  return TextSource::kNone;
}

// The label starts the record's summary. Checks run from code to archive, and any type not listed
// gets "Unknown file type: " with no text.
PathUploadKind path_upload_kind(std::string_view type) {
  if (listed(kPathCode, type)) return {"Code file: ", TextSource::kUtf8};
  if (listed(kPathText, type)) return {"Text document: ", TextSource::kUtf8};
  if (type == "pdf") return {"PDF document: ", TextSource::kPdf};
  if (listed(kImage, type)) return {"Image file: ", TextSource::kNone};
  if (listed(kVideo, type)) return {"Video file: ", TextSource::kNone};
  if (listed(kAudio, type)) return {"Audio file: ", TextSource::kNone};
  if (listed(kArchive, type)) return {"Archive file: ", TextSource::kNone};
  return {"Unknown file type: ", TextSource::kNone};
}

// PDFs and unlisted types get an empty error prefix, since only UTF-8 text reads carry a
// read-error prefix.
RereadKind reread_kind(std::string_view type) {
  if (listed(kRereadText, type)) return {TextSource::kUtf8, "Failed to read text file: "};
  if (listed(kRereadCode, type)) return {TextSource::kUtf8, "Failed to read code file: "};
  if (type == "pdf") return {TextSource::kPdf, ""};
  return {TextSource::kNone, ""};
}

}  // namespace quenvar::file_storage
