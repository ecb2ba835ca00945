// The update check: fetch the release record from the configured endpoint and
// compare its version with ours. Nothing is downloaded or installed.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "platform/app_config.h"

namespace quenvar::platform {

// < 0, 0, > 0 like strcmp, over dotted numbers ("v1.2.10" > "1.2.9"); a
// leading "v" and any pre-release or build suffix are ignored.
int compare_versions(std::string_view a, std::string_view b);

// The offered version of a release record: its "version", else its
// "tag_name" (a GitHub release).
Result<std::string> offered_version(const Json& record);

// Blocking; run it off the UI thread. Answers
// {"available", "currentVersion", "version"} or an error text.
Result<Json> check_for_update(const UpdaterSettings& settings, std::string_view current_version);

}  // namespace quenvar::platform
