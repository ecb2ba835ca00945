#include "file_storage/project_root.h"

#include <sys/stat.h>

#include <mutex>
#include <set>
#include <system_error>

#include "base/env.h"
#include "base/log.h"
#include "base/private_folder.h"
#include "base/quoted.h"
#include "config/app_config.h"
#include "file_storage/text_utf8.h"

namespace quenvar::file_storage {

namespace fs = std::filesystem;

namespace {

// `first` and then its parents, `count` folders at most; stops at the top.
void add_with_parents(std::vector<fs::path>& out, fs::path first, int count, bool only_existing) {
  for (int i = 0; i < count; ++i) {
    std::error_code error;
    if (only_existing && !fs::is_directory(first, error)) break;
    out.push_back(first);
    if (!first.has_relative_path()) break;  // "/" has no parent
    first = first.parent_path();
  }
}

// Like a metadata query: succeeds for a file, a folder or a link to either.
bool has_entry(const fs::path& folder, const std::string& name) {
  struct stat info;
  return ::stat((folder / name).c_str(), &info) == 0;
}

bool has_marker(const fs::path& candidate, const RootSearch& search) {
  return has_entry(candidate, "uploads") || has_entry(candidate, "sidecar") ||
         (!search.host_folder_name.empty() && has_entry(candidate, search.host_folder_name));
}

// Why the store may not live in `candidate`: it, or the "uploads" in it, is
// not the user's own. Another user could read the uploads' text there, or
// swap the folder for one of theirs.
std::optional<std::string> why_not_store_root(const fs::path& candidate) {
  struct stat info {};
  if (::stat(candidate.c_str(), &info) != 0) return std::nullopt;
  if (auto why = why_not_own_folder(info)) return "it " + *why;
  if (::lstat((candidate / "uploads").c_str(), &info) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode)) return "its \"uploads\" is a symbolic link";
  if (auto why = why_not_own_folder(info)) return "its \"uploads\" " + *why;
  return std::nullopt;
}

// Every command searches afresh; the log says it once.
void report_passed_over(const fs::path& candidate, const std::string& why) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  std::string line = "[FileStorage] Not using " + debug_quoted(candidate.native()) +
                     " as the project root: " + why;
  {
    const std::lock_guard held(mutex);
    if (!reported.insert(line).second) return;
  }
  log_error(line);
}

fs::path without_trailing_separator(fs::path path) {
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

RootSearch RootSearch::from_process() {
  RootSearch search;
  if (auto env = env_value("QUENVAR_PROJECT_ROOT"); env && is_valid_utf8(*env)) {
    search.env_root = fs::path(*env);
  }
  fs::path host = without_trailing_separator(config::host_source_dir());
  search.build_project = host.parent_path();
  search.host_folder_name = host.filename().string();
  std::error_code error;
  if (fs::path cwd = fs::current_path(error); !error) search.working_dir = cwd;
  if (fs::path exe = fs::read_symlink("/proc/self/exe", error); !error) search.executable = exe;
  return search;
}

std::vector<fs::path> root_candidates(const RootSearch& search) {
  std::vector<fs::path> candidates;
  if (search.env_root) candidates.push_back(*search.env_root);
  candidates.push_back(search.build_project);
  if (search.working_dir) add_with_parents(candidates, *search.working_dir, 3, true);
  if (search.executable && search.executable->has_relative_path()) {
    add_with_parents(candidates, search.executable->parent_path(), 5, false);
  }
  return candidates;
}

fs::path find_project_root(const RootSearch& search) {
  // A folder the user names is the root even before it holds anything: the
  // store creates its "uploads" there rather than writing somewhere else.
  if (search.env_root) return *search.env_root;
  for (const fs::path& candidate : root_candidates(search)) {
    if (!has_marker(candidate, search)) continue;
    if (auto why = why_not_store_root(candidate)) {
      report_passed_over(candidate, *why);
      continue;
    }
    return candidate;
  }
  return ".";
}

}  // namespace quenvar::file_storage
