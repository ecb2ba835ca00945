#include "testing/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "testing/file_text.h"

namespace quenvar::test_support {

namespace {

// Both libraries buffer on their own; what either holds must land on the
// side of the switch it was written on.
void flush_all() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

void redirect(int target, const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::dup2(fd, target);
  ::close(fd);
}

}  // namespace

OutputCapture::OutputCapture() : saved_out_(::dup(1)), saved_err_(::dup(2)) {
  flush_all();
  redirect(1, dir_.path() / "out");
  redirect(2, dir_.path() / "err");
}

OutputCapture::~OutputCapture() { stop(); }

void OutputCapture::stop() {
  if (saved_out_ < 0) return;
  flush_all();
  ::dup2(saved_out_, 1);
  ::dup2(saved_err_, 2);
  ::close(saved_out_);
  ::close(saved_err_);
  saved_out_ = saved_err_ = -1;
  out_ = file_text(dir_.path() / "out");
  err_ = file_text(dir_.path() / "err");
}

}  // namespace quenvar::test_support
