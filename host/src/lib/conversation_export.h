// `write_conversation_to_file`: writes one exported conversation into the
// "memory" folder under the export base (QUENVAR_EXPORT_DIR, else the current
// working directory, else "."), the folder 0700 and the file 0600.
//
// The base and its "memory" must be the user's own: when either belongs to
// another user, can be changed by others, or "memory" is a link, the export
// goes to "memory" under the application data folder instead (logged), and no
// file is ever written through a link.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "registry/registry.h"

namespace quenvar {

std::filesystem::path export_base_dir();

// Refuses anything but a plain file name, so a page cannot write outside
// the "memory" folder.
Result<> write_conversation_to_file(const std::filesystem::path& base,
                                    const std::string& conversation_data,
                                    const std::string& filename);

std::vector<Command> conversation_export_commands();

}  // namespace quenvar
