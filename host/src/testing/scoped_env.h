// Environment changes that last as long as one test.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quenvar::test_support {

// Sets or unsets variables and puts every one it touched back (to its old
// value, or unset) when it goes, so a failing test leaves none behind.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ScopedEnv(ScopedEnv&&) = delete;
  ScopedEnv& operator=(ScopedEnv&&) = delete;

  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);
  // Records the current value so it comes back even when the code under
  // test, not this object, changes the variable.
  void remember(const std::string& name);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quenvar::test_support
