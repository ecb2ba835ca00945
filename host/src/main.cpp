#include "config/user_config.h"
#include "lib/startup.h"

int main(int argc, char** argv) {
  // Before anything reads a setting: the file's values become variables.
  quenvar::config::apply_user_config();
  return quenvar::run(argc, argv);
}
