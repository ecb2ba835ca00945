// The application's own folders hold API keys and tokens in clear text, so
// nobody but their owner may read them. Earlier versions (and WebKit, which
// creates folders 0755 and files 0644 under the usual umask) left them open
// to every local user; this closes them again at start.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace quenvar::config {

// Takes every permission of group and others away from `root` and everything
// below it: folders end 0700, every other entry (files, sockets, pipes) at
// most 0600; owner bits a file lacks are not added. Symbolic links are
// neither followed nor changed, `root` included, so nothing outside the tree
// is touched. A missing `root` is fine. Carries on past entries it cannot
// change; the error names the first of them and how many more there were.
Result<> make_private(const std::filesystem::path& root);

// Whether others may enter `root` (a link counts as closed: make_private
// would not follow it). Only then can they reach anything below it, so a
// closed root needs no walk at start.
bool open_to_others(const std::filesystem::path& root);

}  // namespace quenvar::config
