/*
 * Stores each meeting record as one JSON file, indented by two spaces and named after its checked
 * id, inside a "meetings" sub-folder of the data directory. It also exports notes as Markdown
 * files into a folder the user picks. Every MeetingRecords method reopens that folder through
 * records_folder, so the object keeps only the data directory path between calls. Saving goes
 * through PrivateFolder::replace_file. Listing reads the folder's entries, then loads each record
 * and drops its "lines". Export writes a hidden temporary file and renames it to the first free
 * numbered name. meeting_record_commands exposes all of this as named commands.
 */
#include "lib/meeting_records.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <regex>

#include "base/env.h"
#include "base/error_text.h"
#include "base/fd.h"
#include "base/log.h"
#include "base/private_folder.h"
#include "base/quoted.h"
#include "config/app_config.h"

namespace quenvar {

namespace {

namespace fs = std::filesystem;

// The sub-folder of the data directory that holds every record file.
constexpr char kFolder[] = "meetings";
// list() strips exactly sizeof(kSuffix) - 1 = 5 characters from each name, so that count follows
// this array.
constexpr char kSuffix[] = ".json";
// Enough for any real choice of names; past it something else is wrong.
constexpr int kMaxNameTries = 100;

// Every caller checks the id first, so the name cannot hold a slash or dots that point into
// another folder.
std::string file_of(const std::string& id) { return id + kSuffix; }

// Opens the data directory, creating it when missing, then its meetings sub-folder; either failure
// passes up only its text.
Result<PrivateFolder> records_folder(const fs::path& data_dir) {
  auto data = PrivateFolder::open(data_dir, PrivateFolder::Missing::kCreate);
  if (!data) return fail(data.error().text);
  auto folder = data->sub_folder(kFolder);
  if (!folder) return fail(folder.error().text);
  return std::move(*folder);
}

// Turns is_meeting_id into a Result, so callers can return early with the quoted id in the
// message.
Result<> check_id(const std::string& id) {
  if (!is_meeting_id(id)) return fail("Invalid meeting id: " + debug_quoted(id));
  return {};
}

// Accepts 4 to 200 characters that end in ".md", do not start with a dot and hold no slash,
// backslash or NUL; ".md" alone fails the length check. The explicit length 3 keeps the NUL in the
// set, which a plain literal would cut off.
bool is_plain_markdown_name(const std::string& name) {
  return name.size() > 3 && name.size() <= 200 && name.ends_with(".md") && name[0] != '.' &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// "Notes (2).md" for "Notes.md" and 2.
std::string numbered(const std::string& name, int number) {
  // Try 1 keeps the name exactly as given.
  if (number == 1) return name;
  // Drops the three characters of ".md", which is_plain_markdown_name guarantees are there;
  // "Notes.md" with 3 gives "Notes (3).md".
  const std::string stem = name.substr(0, name.size() - 3);
  return stem + " (" + std::to_string(number) + ").md";
}

// Answers the first XDG_DOCUMENTS_DIR line whose quoted value starts with "$HOME/" (re-rooted on
// home) or "/" (taken as is). Other values, an unreadable file or no config home give nullopt.
std::optional<fs::path> documents_from_user_dirs(const fs::path& home) {
  auto config = xdg_config_home();
  if (!config) return std::nullopt;
  std::ifstream in(*config / "user-dirs.dirs");
  std::string line;
  // The whole line must match, with optional spaces around "=", and the text between the double
  // quotes is captured; comment lines never match.
  const std::regex entry(R"re(^\s*XDG_DOCUMENTS_DIR\s*=\s*"([^"]*)"\s*$)re");
  std::smatch match;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, match, entry)) continue;
    std::string value = match[1];
    // "$HOME/" is 6 characters, so "$HOME/" alone gives home / "", which default_notes_folder then
    // treats as the home itself.
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with("/")) return fs::path(value);
  }
  return std::nullopt;
}

// Writes the whole file under a hidden temporary name first, so nothing
// half-written ever carries the final name.
Result<std::string> write_new_file(const PrivateFolder& folder, const std::string& name,
                                   std::string_view text) {
  // The leading dot hides the file, and the name is the same on every call for this name. A part
  // left by an earlier failed run is therefore unlinked first, so it cannot block O_EXCL.
  const std::string temporary = "." + name + ".part";
  ::unlinkat(folder.fd(), temporary.c_str(), 0);
  // O_EXCL with O_NOFOLLOW refuses to write through a link or through any file that appears under
  // the temporary name after the unlink.
  UniqueFd fd(::openat(folder.fd(), temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail(errno_text(errno));
  Result<> done = write_all(fd.get(), text);
  // The data is flushed and the descriptor closed before any rename, so the final name only ever
  // holds complete text; each step runs only when the one before succeeded.
  if (done && ::fsync(fd.get()) != 0) done = fail(errno_text(errno));
  if (done && fd.close() != 0) done = fail(errno_text(errno));
  if (!done) {
    ::unlinkat(folder.fd(), temporary.c_str(), 0);
    return fail(done.error());
  }
  // RENAME_NOREPLACE fails with EEXIST instead of overwriting, so the tries go "Notes.md", "Notes
  // (2).md", and so on up to kMaxNameTries; any other error ends the loop at once.
  for (int number = 1; number <= kMaxNameTries; ++number) {
    const std::string candidate = numbered(name, number);
    if (::renameat2(folder.fd(), temporary.c_str(), folder.fd(), candidate.c_str(),
                    RENAME_NOREPLACE) == 0) {
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  // errno is saved before unlinkat can change it; EEXIST here means every numbered name was taken.
  const int error = errno;
  ::unlinkat(folder.fd(), temporary.c_str(), 0);
  return fail(error == EEXIST ? "too many files named " + debug_quoted(name) : errno_text(error));
}

}  // namespace

// The whole id must match "meet_", 1 to 16 digits, "_", then 1 to 16 lowercase letters or digits,
// so no slash, dot or capital letter ever reaches a file name.
bool is_meeting_id(std::string_view id) {
  static const std::regex pattern("meet_[0-9]{1,16}_[a-z0-9]{1,16}");
  return std::regex_match(id.begin(), id.end(), pattern);
}

// The id is checked and a non-object refused before the folder is even opened.
Result<> MeetingRecords::save(const std::string& id, const Json& record) const {
  if (auto checked = check_id(id); !checked) return checked;
  if (!record.is_object()) return fail("Failed to save meeting: the record is not an object");
  auto folder = records_folder(data_dir_);
  if (!folder) return fail("Failed to save meeting: " + folder.error());
  if (auto written = folder->replace_file(file_of(id), record.dump(2)); !written) {
    return fail("Failed to save meeting: " + written.error());
  }
  return {};
}

// A missing file is not an error: read_file's empty optional becomes nullopt. Text that does not
// parse, or parses to something other than an object, fails with the file's name.
Result<std::optional<Json>> MeetingRecords::load(const std::string& id) const {
  if (auto checked = check_id(id); !checked) return fail(checked.error());
  auto folder = records_folder(data_dir_);
  if (!folder) return fail("Failed to load meeting: " + folder.error());
  auto text = folder->read_file(file_of(id));
  if (!text) return fail("Failed to load meeting: " + text.error());
  const std::optional<std::string>& stored = *text;
  if (!stored) return std::nullopt;
  // The third argument turns exceptions off, so bad text gives a discarded value instead of
  // throwing.
  Json record = Json::parse(*stored, nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    return fail("Failed to load meeting: " + debug_quoted(file_of(id)) + " is not a record");
  }
  return record;
}

// Gathers ids from the folder's entries first, then loads each through load(); names other than
// "<meeting id>.json" are skipped, so ".part" temporaries and stray files never show.
Result<std::vector<Json>> MeetingRecords::list() const {
  auto folder = records_folder(data_dir_);
  if (!folder) return fail("Failed to list meetings: " + folder.error());
  std::vector<std::string> ids;
  {
    // Opens "." relative to the folder's descriptor, so the listing is of the very folder already
    // opened, not of a path looked up again.
    const int fd = ::openat(folder->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail("Failed to list meetings: " + errno_text(errno));
    // On success closedir closes the descriptor that fdopendir took over; on failure fd is still
    // open and is closed by hand below.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
      ::close(fd);
      return fail("Failed to list meetings: " + errno_text(errno));
    }
    while (const dirent* entry = ::readdir(dir.get())) {
      std::string name = entry->d_name;
      if (!name.ends_with(kSuffix)) continue;
      // "meet_1_a.json" minus 5 characters gives "meet_1_a".
      std::string id = name.substr(0, name.size() - (sizeof(kSuffix) - 1));
      if (is_meeting_id(id)) ids.push_back(std::move(id));
    }
  }
  std::vector<Json> records;
  for (const std::string& id : ids) {
    auto record = load(id);
    // One unreadable record is logged and left out instead of failing the whole list.
    if (!record) {
      log_error("[meetings] " + record.error());
      continue;
    }
    // A file removed between the listing and the load gives nullopt and is skipped without a log.
    if (!*record) continue;
    Json head = std::move(**record);
    const auto lines = head.find("lines");
    // lineCount is the length of "lines" when that is an array, else 0; two lines give 2.
    head["lineCount"] = lines != head.end() && lines->is_array() ? lines->size() : 0;
    head.erase("lines");
    // The id taken from the file name overrides any "id" stored in the record.
    head["id"] = id;
    records.push_back(std::move(head));
  }
  // A record without a numeric "startedAt" sorts as 0, ahead of every record with a positive start
  // time.
  const auto started = [](const Json& record) {
    const auto at = record.find("startedAt");
    return at != record.end() && at->is_number() ? at->get<double>() : 0.0;
  };
  // A stable sort keeps the listing order among records with equal start times.
  std::ranges::stable_sort(records, {}, started);
  return records;
}

// The id is checked before any path is built.
Result<> MeetingRecords::remove(const std::string& id) const {
  if (auto checked = check_id(id); !checked) return checked;
  auto folder = records_folder(data_dir_);
  if (!folder) return fail("Failed to delete meeting: " + folder.error());
  if (auto removed = folder->remove_file(file_of(id)); !removed) {
    return fail("Failed to delete meeting: " + removed.error());
  }
  return {};
}

// Takes XDG_DOCUMENTS_DIR from the environment only when it is absolute, else from user-dirs.dirs.
// It falls back to home/Documents when neither gives a folder or the one given is the home itself.
// Without a known home, "/" stands as home.
fs::path default_notes_folder() {
  const fs::path home = home_dir().value_or("/");
  std::optional<fs::path> documents;
  if (auto set = env_value("XDG_DOCUMENTS_DIR"); set && set->starts_with("/")) {
    documents = fs::path(*set);
  } else {
    documents = documents_from_user_dirs(home);
  }
  // With the user folders switched off, xdg-user-dirs names the home itself.
  const auto same_folder = [](const fs::path& a, const fs::path& b) {
    // Appending "" adds a trailing separator, so "/home/u" and "/home/u/" compare equal once
    // normalised.
    return (a / "").lexically_normal() == (b / "").lexically_normal();
  };
  if (!documents || same_folder(*documents, home)) {
    documents = home / "Documents";
  }
  return *documents / "Quenvar";
}

// The name and the folder are both checked before anything is created; a relative folder would
// depend on the working directory and is refused.
Result<fs::path> export_notes(const fs::path& folder, const std::string& file_name,
                              std::string_view markdown) {
  if (!is_plain_markdown_name(file_name)) {
    return fail("Failed to export notes: invalid file name " + debug_quoted(file_name));
  }
  if (!folder.is_absolute()) {
    return fail("Failed to export notes: the folder must be an absolute path, not " +
                debug_quoted(folder.native()));
  }
  // Opens the folder, creating it when missing, and then writes through its descriptor.
  auto opened = PrivateFolder::open(folder, PrivateFolder::Missing::kCreate);
  if (!opened) return fail("Failed to export notes: " + opened.error().text);
  auto written = write_new_file(*opened, file_name, markdown);
  if (!written) return fail("Failed to export notes: " + written.error());
  // The written name may carry a number, so the path comes from what write_new_file answers, not
  // from file_name.
  fs::path path = opened->path() / *written;
  log_info("[meetings] Notes exported to " + debug_quoted(path.native()));
  return path;
}

std::vector<Command> meeting_record_commands() {
  // Each command builds a fresh MeetingRecords from the current app data directory.
  const auto records = [] { return MeetingRecords(config::app_data_dir()); };
  return {
      {.name = "save_meeting_record",
       .args = {{"meetingId", ArgType::kText}, {"record", ArgType::kAny}},
       .mode = RunMode::kTask,
       .body = [records](const Args& args, CommandContext&) -> Result<Json> {
         auto id = args.text("meetingId");
         auto record = args.json("record");
         // Reports the first argument that is missing or of the wrong type.
         if (!id || !record) return fail(!id ? id.error() : record.error());
         return as_json(records().save(**id, **record));
       }},
      {.name = "load_meeting_record",
       .args = {{"meetingId", ArgType::kText}},
       .mode = RunMode::kTask,
       .body = [records](const Args& args, CommandContext&) -> Result<Json> {
         auto id = args.text("meetingId");
         if (!id) return fail(id.error());
         auto record = records().load(**id);
         if (!record) return fail(record.error());
         // A missing record answers JSON null rather than an error.
         return *record ? std::move(**record) : Json(nullptr);
       }},
      {.name = "list_meeting_records",
       .mode = RunMode::kTask,
       .body = [records](const Args&, CommandContext&) -> Result<Json> {
         return as_json(records().list());
       }},
      {.name = "delete_meeting_record",
       .args = {{"meetingId", ArgType::kText}},
       .mode = RunMode::kTask,
       .body = [records](const Args& args, CommandContext&) -> Result<Json> {
         auto id = args.text("meetingId");
         if (!id) return fail(id.error());
         return as_json(records().remove(**id));
       }},
      {.name = "default_notes_folder",
       .body = [](const Args&, CommandContext&) -> Result<Json> {
         // Only computes the path; nothing is created until an export.
         return Json(default_notes_folder().native());
       }},
      {.name = "export_meeting_notes",
       .args = {{"markdown", ArgType::kText},
                {"fileName", ArgType::kText},
                {"folder", ArgType::kText, true}},
       .mode = RunMode::kTask,
       .body = [](const Args& args, CommandContext&) -> Result<Json> {
         auto markdown = args.text("markdown");
         auto name = args.text("fileName");
         if (!markdown || !name) return fail(!markdown ? markdown.error() : name.error());
         fs::path folder = default_notes_folder();
         // An absent or empty folder argument keeps the default.
         if (auto chosen = args.text("folder"); chosen && !(*chosen)->empty()) {
           const std::string& given = **chosen;
           if (given == "~" || given.starts_with("~/")) {
             // min(2, size) skips "~/" or the lone "~": "~/Notes" becomes home / "Notes" and "~"
             // becomes home / "". Other forms such as "~x" stay relative and are then refused by
             // export_notes.
             folder = home_dir().value_or("/") / given.substr(std::min<size_t>(2, given.size()));
           } else {
             folder = given;
           }
         }
         auto path = export_notes(folder, **name, **markdown);
         if (!path) return fail(path.error());
         return Json(path->native());
       }},
  };
}

}  // namespace quenvar
