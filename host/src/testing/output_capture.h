// Capture of what a test's code writes to standard output and error.
#pragma once

#include <string>

#include "testing/temp_dir.h"

namespace quenvar::test_support {

// Points descriptors 1 and 2 at files until stop() (or destruction), so
// writes from child processes and C stdio are caught as well as iostreams.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  OutputCapture(OutputCapture&&) = delete;
  OutputCapture& operator=(OutputCapture&&) = delete;

  void stop();
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  TempDir dir_;
  int saved_out_ = -1;
  int saved_err_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace quenvar::test_support
