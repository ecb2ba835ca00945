/*
 * Serves a fake Google OAuth server on a loopback port from one background thread. The constructor
 * binds a port the kernel picks and starts serve(), which accepts one connection at a time.
 * handle() reads a request with read_request(), and respond() records it and builds the answer
 * from config_. Then the connection is closed. configure() and requests() take the same mutex_ as
 * respond(), so a test can change answers and read the record while the thread runs. The
 * destructor wakes the thread through a pipe and joins it before closing any descriptor.
 */
#include "google_oauth/testing/fake_google.h"

#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quenvar::google_oauth::test_support {

namespace {

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Gives reason phrases for the statuses the tests use; any other status gets "Status".
std::string reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

// `extra` holds whole header lines, each ending in CRLF, placed before Content-Type. For example,
// http_response(200, "{}") gives "HTTP/1.1 200 OK", Content-Length 2 and the body "{}".
// Connection: close matches serving one request per connection.
std::string http_response(int status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n" + extra +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Reads one request: the head, then Content-Length bytes of body.
std::optional<RecordedRequest> read_request(int client) {
  // Reads until the blank line that ends the head. If the peer closes or the receive timeout
  // passes first, the result is nullopt. Bytes read past the head are the start of the body.
  std::string data;
  char buffer[4096];
  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  RecordedRequest request;
  std::string head = data.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  std::string line = head.substr(0, line_end);
  // For "GET /token?x=1 HTTP/1.1", the split at the first two spaces gives the target
  // "/token?x=1", so path is "/token" and query is "x=1".
  std::size_t space1 = line.find(' ');
  std::size_t space2 = line.find(' ', space1 + 1);
  request.method = line.substr(0, space1);
  std::string target = line.substr(space1 + 1, space2 - space1 - 1);
  std::size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) request.query = target.substr(question + 1);

  // Headers start after the request line's CRLF; a head that is only a request line has no
  // headers.
  std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    std::string header = head.substr(at, end - at);
    std::size_t colon = header.find(':');
    if (colon != std::string::npos) {
      std::string value = header.substr(colon + 1);
      // Strips leading spaces from the value and lower-cases the name, so lookups such as
      // "content-length" match whatever case the client sent.
      value.erase(0, value.find_first_not_of(' '));
      request.headers[lower(header.substr(0, colon))] = value;
    }
    at = end + 2;
  }

  std::size_t length = 0;
  if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
    length = std::stoul(it->second);
  }
  request.body = data.substr(head_end + 4);
  // Reads until Content-Length bytes are in; if the peer stops early, the shorter body is kept.
  while (request.body.size() < length) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return request;
}

}  // namespace

// Splits at '&', then at the first '='. A pair with no '=' gets an empty value. Each '+' becomes a
// space before percent-decoding, and a bad escape decodes to "<invalid>". "a=1&b" gives
// (a,1),(b,""). Empty text gives no pairs, and a trailing '&' adds ("","").
std::vector<std::pair<std::string, std::string>> decode_pairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t at = 0;
  while (at <= text.size() && !text.empty()) {
    std::size_t end = text.find('&', at);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(at, end - at);
    std::size_t eq = pair.find('=');
    auto decode = [](std::string value) {
      std::ranges::replace(value, '+', ' ');
      char* decoded = g_uri_unescape_string(value.c_str(), nullptr);
      std::string out = decoded ? decoded : "<invalid>";
      g_free(decoded);
      return out;
    };
    pairs.emplace_back(decode(pair.substr(0, eq)),
                       eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
    at = end + 1;
  }
  return pairs;
}

// The zeroed address has port 0, so the kernel picks a free port, which getsockname reads back.
// The thread starts last, so serve() sees every field already set.
FakeGoogle::FakeGoogle() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("fake Google cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The byte on the wake pipe makes serve() return. The join comes before the closes, so the thread
// never touches a closed descriptor. A request already being handled finishes first.
FakeGoogle::~FakeGoogle() {
  char stop = 'x';
  (void)::write(wake_[1], &stop, 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

// Replaces the whole configuration; requests answered afterwards see the new one.
void FakeGoogle::configure(Config config) {
  std::lock_guard lock(mutex_);
  config_ = std::move(config);
}

std::string FakeGoogle::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> FakeGoogle::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Filters a locked copy of the record, keeping the order of arrival.
std::vector<RecordedRequest> FakeGoogle::requests_to(const std::string& path) const {
  std::vector<RecordedRequest> found;
  for (auto& request : requests()) {
    if (request.path == path) found.push_back(request);
  }
  return found;
}

// Failed polls, such as interrupted ones, are retried. The wake pipe is checked before accept, so
// a stop wins even while a client waits.
void FakeGoogle::serve() {
  while (true) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    handle(client);
    ::close(client);
  }
}

void FakeGoogle::handle(int client) {
  // Bounds each recv at 5 s, so a client that connects and sends nothing cannot hold the only
  // serving thread forever. An incomplete request is closed unanswered.
  timeval timeout{5, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  auto request = read_request(client);
  if (!request) return;
  // MSG_NOSIGNAL keeps a client that has already gone from raising SIGPIPE in the test process.
  std::string response = respond(*request);
  ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
}

// Every request is recorded before it is answered, unknown paths included.
std::string FakeGoogle::respond(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (request.path == "/o/oauth2/v2/auth") {
    std::string redirect_uri;
    std::string state;
    for (const auto& [key, value] : decode_pairs(request.query)) {
      if (key == "redirect_uri") redirect_uri = value;
      if (key == "state") state = value;
    }
    // The query defaults to "code=<code>". kEcho appends the received state, kWrong a changed one,
    // and kOmit nothing.
    std::string query = config_.query.value_or("code=" + config_.code);
    if (config_.state == StateMode::kEcho) query += "&state=" + state;
    // Replaces the state's first six characters with "forged"; for example, "abcdefXYZ" becomes
    // "forgedXYZ".
    if (config_.state == StateMode::kWrong) query += "&state=forged" + state.substr(6);
    // The redirect appends "?" and the query to redirect_uri.
    return http_response(302, "", "Location: " + redirect_uri + "?" + query + "\r\n");
  }
  if (request.path == "/token") return http_response(config_.token.status, config_.token.body);
  if (request.path == "/revoke") return http_response(config_.revoke.status, config_.revoke.body);
  if (request.path == "/v1/userinfo") {
    return http_response(config_.userinfo.status, config_.userinfo.body);
  }
  return http_response(404, "{}");
}

}  // namespace quenvar::google_oauth::test_support
