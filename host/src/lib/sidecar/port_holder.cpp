#include "lib/sidecar/port_holder.h"

#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace quenvar {

namespace {

namespace fs = std::filesystem;

// The value of the st column for a socket in the TCP listen state.
constexpr std::string_view kListenState = "0A";
constexpr std::size_t kMaxCommandLength = 160;

// Parses the whole text as hexadecimal: "223D" gives 8765, while an empty text or one with
// trailing characters gives nothing.
std::optional<std::uint32_t> hex32(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The kernel prints each 32-bit word of the address as it lies in memory
// (network order), read as a host-order number: copying the number back into
// the address restores the bytes on any byte order.
bool is_ipv4_loopback_or_any(std::uint32_t word) {
  in_addr address{.s_addr = word};
  std::uint32_t host = ntohl(address.s_addr);
  return host == INADDR_ANY || (host >> 24) == 127;
}

// Eight hex digits are one IPv4 word and 32 digits are four IPv6 words; any other length counts as
// not reachable.
bool reaches_loopback(std::string_view address_hex) {
  if (address_hex.size() == 8) {
    auto word = hex32(address_hex);
    return word && is_ipv4_loopback_or_any(*word);
  }
  if (address_hex.size() != 32) return false;
  in6_addr address{};
  for (int i = 0; i < 4; ++i) {
    auto word = hex32(address_hex.substr(static_cast<std::size_t>(i) * 8, 8));
    if (!word) return false;
    // Each word is copied just as it was parsed, the same way as in the IPv4 case, so the address
    // bytes come back in the right order.
    address.s6_addr32[i] = *word;
  }
  if (IN6_IS_ADDR_UNSPECIFIED(&address)) return true;  // a dual-stack listener
  return IN6_IS_ADDR_V4MAPPED(&address) && is_ipv4_loopback_or_any(address.s6_addr32[3]);
}

// Returns "uid N" when the account cannot be found or its entry does not fit the 4096-byte buffer.
std::string user_name(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

std::string command_line(pid_t pid) {
  // cmdline separates arguments with NUL bytes: trailing NULs are dropped and inner ones become
  // spaces. A file that cannot be read gives an empty string.
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  if (text.size() > kMaxCommandLength) text = text.substr(0, kMaxCommandLength) + "…";
  return text;
}

// The process with a descriptor on the socket, among those we may look into.
std::optional<pid_t> socket_owner(unsigned long inode) {
  // A socket descriptor's symlink reads socket:[inode], so inode 4242 is matched by socket:[4242].
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::error_code error;
  // The error_code forms turn failures into empty loops: if /proc cannot be listed there is no
  // owner, and processes whose fd directory cannot be read are passed over.
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename();
    pid_t pid = 0;
    auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // Only names made of digits alone are processes; entries such as self are skipped.
    if (parsed != std::errc() || end != name.data() + name.size()) continue;
    std::error_code fd_error;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      // The first matching descriptor wins; a link that cannot be read gives an empty path, which
      // never matches.
      if (fs::read_symlink(fd.path(), link_error).native() == wanted) return pid;
    }
  }
  return std::nullopt;
}

// Gives an empty string when the file cannot be opened.
std::string read_file(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// Fields are split on whitespace: [1] is address:port, [3] the state, [7] the uid and [9] the
// inode. Rows with fewer than ten fields are skipped, and the first matching row wins.
std::optional<PortListener> find_port_listener(std::string_view proc_net_tcp, int port) {
  std::istringstream lines{std::string(proc_net_tcp)};
  std::string line;
  // The first line is dropped unconditionally, so empty text yields no rows.
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> columns{std::istream_iterator<std::string>(fields), {}};
    if (columns.size() < 10 || columns[3] != kListenState) continue;
    const std::string& local = columns[1];
    auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    auto local_port = hex32(std::string_view(local).substr(colon + 1));
    if (!local_port || static_cast<int>(*local_port) != port) continue;
    if (!reaches_loopback(std::string_view(local).substr(0, colon))) continue;
    PortListener listener;
    auto [uid_end, uid_error] =
        std::from_chars(columns[7].data(), columns[7].data() + columns[7].size(), listener.uid);
    auto [inode_end, inode_error] =
        std::from_chars(columns[9].data(), columns[9].data() + columns[9].size(), listener.inode);
    // A row whose uid or inode fails to parse is skipped, and the search goes on.
    if (uid_error != std::errc() || inode_error != std::errc()) continue;
    return listener;
  }
  return std::nullopt;
}

std::optional<PortHolder> port_holder(int port) {
  std::optional<PortListener> listener;
  // /proc/net/tcp6 is read only when /proc/net/tcp has no match.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    listener = find_port_listener(read_file(table), port);
    if (listener) break;
  }
  if (!listener) return std::nullopt;
  PortHolder holder{.uid = listener->uid, .user = user_name(listener->uid)};
  // pid stays empty when no readable descriptor links to the inode, for example in another user's
  // process; command then stays empty too.
  holder.pid = socket_owner(listener->inode);
  if (holder.pid) holder.command = command_line(*holder.pid);
  return holder;
}

// Gives one of three forms: no holder, a user with no visible process, or a command with its pid.
// An empty command reads as "a program".
std::string describe_port_holder(const std::optional<PortHolder>& holder) {
  if (!holder) return "another program";
  if (!holder->pid) return "a program of user " + holder->user;
  std::string text = holder->command.empty() ? std::string("a program") : holder->command;
  text += " (process " + std::to_string(*holder->pid);
  // The user is named only when the listener's uid is not this process's uid.
  if (holder->uid != ::getuid()) text += ", user " + holder->user;
  return text + ")";
}

}  // namespace quenvar
