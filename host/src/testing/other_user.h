// Plays a second local user (uid and gid 65534) in tests that run as root:
// what that user makes in a shared folder, or sends to a port on 127.0.0.1,
// comes from a process of theirs, as it would on a shared machine.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace quenvar::test_support {

inline constexpr uid_t kOtherUser = 65534;

// Only root can become another user.
inline bool can_play_other_user() { return ::geteuid() == 0; }

namespace other_user_detail {

inline bool become_other_user() {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
         ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
}

inline int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace other_user_detail

// Runs `body` (returning true on success) in a child process as the other
// user and waits for it; true when it succeeded. The child ends with _exit,
// so none of the test's own objects are torn down twice.
template <typename Body>
bool run_as_other_user(Body body) {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) ::_exit(other_user_detail::become_other_user() && body() ? 0 : 1);
  const int status = other_user_detail::wait_for(pid);
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process of the other user that lives on while this object does: `body`
// gets a descriptor to write one byte to once it has done its part (the byte
// is handed to the test as `report()`), then keeps whatever it holds open
// until it is killed here.
class OtherUserProcess {
 public:
  template <typename Body>
  explicit OtherUserProcess(Body body) {
    int pipe_fds[2] = {-1, -1};
    if (::pipe(pipe_fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipe_fds[0]);
      if (!other_user_detail::become_other_user()) ::_exit(2);
      body(pipe_fds[1]);
      ::pause();
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    char byte = 0;
    if (pid_ > 0 && ::read(pipe_fds[0], &byte, 1) == 1) report_ = byte;
    ::close(pipe_fds[0]);
  }
  ~OtherUserProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    other_user_detail::wait_for(pid_);
  }
  OtherUserProcess(const OtherUserProcess&) = delete;
  OtherUserProcess& operator=(const OtherUserProcess&) = delete;

  // The byte the process wrote; 0 when it ended without writing one.
  char report() const { return report_; }

 private:
  pid_t pid_ = -1;
  char report_ = 0;
};

}  // namespace quenvar::test_support
