// Finding the project root, the folder whose "uploads" sub-folder holds the
// store. $QUENVAR_PROJECT_ROOT (set and not empty) is the root, whatever it
// holds. Without it, candidates in order: the project folder fixed at build
// time, the working directory and two of its parents, the running
// executable's folder and four of its parents. The first that holds an entry
// named "uploads", "sidecar" or like the host's source folder wins, unless it
// or its "uploads" is not the user's own (another user's, open to others'
// writes, or "uploads" a link): such a candidate is passed over, and the log
// says which and why, once per process. "." when none wins.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::file_storage {

// What the search looks at, gathered once so that the search itself is pure.
struct RootSearch {
  std::optional<std::filesystem::path> env_root = {};  // QUENVAR_PROJECT_ROOT, if valid text
  std::filesystem::path build_project = {};            // parent of the host source folder
  std::optional<std::filesystem::path> working_dir = {};
  std::optional<std::filesystem::path> executable = {};  // the running program's own path
  std::string host_folder_name = {};                     // e.g. "host"

  // Reads the environment, the build settings and the process.
  static RootSearch from_process();
};

// The candidate folders in search order.
std::vector<std::filesystem::path> root_candidates(const RootSearch& search);

// The first candidate holding one of the marker entries that is the user's
// own, or ".".
std::filesystem::path find_project_root(const RootSearch& search);

}  // namespace quenvar::file_storage
