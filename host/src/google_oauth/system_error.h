// The system's description of an errno value, the text failures carry.
#pragma once

#include <string>
#include <system_error>

namespace quenvar::google_oauth {

inline std::string system_error_text(int error_number) {
  return std::generic_category().message(error_number);
}

}  // namespace quenvar::google_oauth
