// Plays the user's browser for the connect-flow tests, started through
// BROWSER with the authorization address as its last argument.
//
//   fake_browser URL            fetch URL and follow the redirect to the
//                               flow's listener; with FAKE_BROWSER_REPORT set,
//                               write "<status>\n<body>" of the last answer there
//   fake_browser --empty URL    connect to the redirect target, send nothing, end
//                               the sending side and report the raw answer
//   fake_browser --silent URL   connect to the redirect target, send nothing for 3 s
//   fake_browser --none URL     do nothing, like a user who closed the page
//   fake_browser --after FILE URL
//                               as without a mode, once FILE exists (the test
//                               says when the browser comes back)
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Written whole, then renamed, so the test never reads half a report.
void write_report(const std::string& text) {
  const char* report = std::getenv("FAKE_BROWSER_REPORT");
  if (report == nullptr) return;
  std::string partial = report + std::string(".part");
  {
    std::ofstream out(partial, std::ios::binary);
    out << text;
  }
  std::rename(partial.c_str(), report);
}

int follow(const std::string& url) {
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  write_report(std::to_string(status) + "\n" + (result == CURLE_OK ? "" : "curl-error ") + body);
  return 0;
}

// The Location of the authorization endpoint's redirect.
std::string redirect_target(const std::string& url) {
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(curl);
  char* location = nullptr;
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
  std::string target = location ? location : "";
  curl_easy_cleanup(curl);
  return target;
}

int connect_to(const std::string& url) {
  CURLU* parsed = curl_url();
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return 1;
  char* host = nullptr;
  char* port = nullptr;
  curl_url_get(parsed, CURLUPART_HOST, &host, 0);
  curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int fd = -1;
  if (getaddrinfo(host, port, &hints, &found) == 0) {
    fd = ::socket(found->ai_family, found->ai_socktype, 0);
    if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) fd = -1;
    freeaddrinfo(found);
  }
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(parsed);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string mode = argc > 2 ? argv[1] : "";
  std::string url = argv[argc - 1];
  if (mode.empty()) return follow(url);
  if (mode == "--none") return 0;
  if (mode == "--after" && argc > 3) {
    for (int i = 0; i < 600 && ::access(argv[2], F_OK) != 0; ++i) ::usleep(50'000);
    return follow(url);
  }
  int fd = connect_to(redirect_target(url));
  if (fd < 0) return 1;
  if (mode == "--silent") ::sleep(3);
  if (mode == "--empty") {
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, n);
    write_report(answer);
  }
  ::close(fd);
  return 0;
}
