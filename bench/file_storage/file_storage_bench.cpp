// Figures for the context-file store (printed, not asserted):
//   1. 200 enabled files of 50 KB text: list, toggle and optimized context,
//      the latter beside the per-file relisting it replaces (same result);
//   2. PDF text of a generated 300-page document beside `pdftotext`;
//   3. a 20 MB upload sent as a typed array (binary), beside a JSON array.
// The store's own log lines go to /dev/null; the figures to standard output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_storage/commands.h"
#include "file_storage/context.h"
#include "file_storage/extraction.h"
#include "file_storage/file_storage.h"
#include "file_storage/pdf_text.h"
#include "file_storage/testing/minimal_pdf.h"
#include "platform/fake/fake_application.h"

namespace fs = std::filesystem;
using namespace quenvar;
using namespace quenvar::file_storage;

namespace {

std::FILE* figures = stdout;

double seconds_of(const std::function<void()>& work, int runs = 1) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) work();
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

template <typename T>
T must(Result<T> result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "%s failed: %s\n", what, result.error().c_str());
    std::exit(1);
  }
  return std::move(*result);
}

void must(Result<> result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "%s failed: %s\n", what, result.error().c_str());
    std::exit(1);
  }
}

// Text of about `bytes` bytes: words of 3 to 9 letters, a line feed every 12.
std::string prose(std::size_t bytes, unsigned seed) {
  std::string text;
  text.reserve(bytes + 16);
  for (unsigned n = 0; text.size() < bytes; ++n) {
    seed = seed * 1103515245u + 12345u;
    text.append(3 + (seed >> 16) % 7, static_cast<char>('a' + (seed >> 8) % 26));
    text += (n % 12 == 11) ? '\n' : ' ';
  }
  text.resize(bytes);
  return text;
}

struct TempRoot {
  fs::path path;
  TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "quenvar-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    fs::create_directories(path / "uploads");
  }
  ~TempRoot() { fs::remove_all(path); }
};

void bench_index_operations() {
  TempRoot root;
  FileStorage store = must(FileStorage::open_at(root.path), "open");
  const std::size_t files = 200, bytes = 50 * 1000;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < files; ++i) {
    std::string text = prose(bytes, static_cast<unsigned>(i));
    auto record =
        must(upload_file(store,
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                         "doc" + std::to_string(i) + ".txt"),
             "upload");
    ids.push_back(record.id);
  }
  const double index_mb = static_cast<double>(fs::file_size(store.index_path())) / 1e6;
  const double text_mb = static_cast<double>(files * bytes) / 1e6;
  std::fprintf(figures, "index: %zu enabled files of %zu bytes, index.json %.1f MB\n", files, bytes,
               index_mb);

  double list = seconds_of([&] { must(store.list_files(), "list"); }, 10);
  std::fprintf(figures, "  list_files:               %8.1f ms/call\n", list * 1e3);
  double toggle = seconds_of([&] { must(store.toggle_context(ids[100]), "toggle"); }, 10);
  std::fprintf(figures, "  toggle_context:           %8.1f ms/call (read, change, atomic write)\n",
               toggle * 1e3);

  std::vector<std::string> once, relisted;
  double optimized = seconds_of([&] { once = must(get_optimized_context(store), "context"); }, 5);
  // What one call cost when every file was looked up in a fresh listing.
  double per_file = seconds_of([&] {
    relisted.clear();
    for (const FileInfo& info : must(store.list_files(), "list")) {
      if (!info.is_context_enabled) continue;
      append_document_entries(relisted, info.name,
                              must(extract_file_content(store, info.id), "extract"));
    }
  });
  std::fprintf(figures,
               "  optimized context:        %8.1f ms/call, %6.1f MB/s of text (%zu entries)\n",
               optimized * 1e3, text_mb / optimized, once.size());
  std::fprintf(figures,
               "  same with n+1 index reads:%8.1f ms/call, %6.1f MB/s of text (%s result)\n",
               per_file * 1e3, text_mb / per_file, once == relisted ? "same" : "DIFFERENT");
}

double run_pdftotext(const fs::path& pdf, const fs::path& out) {
  return seconds_of([&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("pdftotext", "pdftotext", pdf.c_str(), out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "pdftotext failed (is poppler-utils installed?)\n");
      std::exit(1);
    }
  });
}

void bench_pdf() {
  TempRoot root;
  std::vector<testing::PdfPage> pages(300);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (int line = 0; line < 45; ++line) {
      std::string text = prose(70, static_cast<unsigned>(p * 100 + line));
      for (char& c : text) c = c == '\n' ? ' ' : c;
      pages[p].push_back((line % 5 == 0 ? "    " : "") + text);
    }
  }
  const fs::path pdf = root.path / "large.pdf";
  const std::string bytes = testing::make_pdf(pages);
  {
    std::FILE* out = std::fopen(pdf.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  std::string text;
  double ours = seconds_of([&] { text = must(extract_pdf_text(pdf), "pdf"); }, 3);
  double theirs =
      (run_pdftotext(pdf, root.path / "out.txt") + run_pdftotext(pdf, root.path / "out.txt") +
       run_pdftotext(pdf, root.path / "out.txt")) /
      3;
  std::fprintf(figures, "pdf: 300 pages, %.1f MB, %zu bytes of text\n",
               static_cast<double>(bytes.size()) / 1e6, text.size());
  std::fprintf(figures, "  extract_pdf_text:         %8.1f ms\n", ours * 1e3);
  std::fprintf(figures, "  pdftotext:                %8.1f ms\n", theirs * 1e3);
  std::fprintf(figures, "  time ratio (ours/pdftotext): %.2f\n", ours / theirs);
}

void bench_upload() {
  TempRoot root;
  ::setenv("QUENVAR_PROJECT_ROOT", root.path.c_str(), 1);
  const std::vector<Command> commands = file_storage_commands();
  const Command* upload = nullptr;
  for (const Command& command : commands) {
    if (command.name == "upload_file") upload = &command;
  }
  std::vector<std::uint8_t> bytes(20 * 1000 * 1000);
  const std::string text = prose(bytes.size(), 7);
  std::copy(text.begin(), text.end(), bytes.begin());
  platform::FakeApplication app;
  CommandContext context{app, ""};
  const double mb = static_cast<double>(bytes.size()) / 1e6;

  std::fprintf(figures, "upload: 20 MB through upload_file\n");
  for (const char* name : {"blob.bin", "notes.txt"}) {
    Json args = {{"fileData", Json::binary(bytes)}, {"filename", name}};
    double typed = seconds_of([&] {
      Args checked = must(Registry::read_args(*upload, args), "args");
      must(upload->body(checked, context), "upload");
    });
    std::fprintf(figures, "  typed array, %-9s      %8.1f ms (%.0f MB/s)%s\n", name, typed * 1e3,
                 mb / typed,
                 std::string(name) == "notes.txt" ? " incl. 20 MB of text in the index" : "");
    must(must(FileStorage::open_at(root.path), "open").wipe_all(), "wipe");
  }
  // The same bytes as the JSON array of numbers a page used to send.
  std::string array_text = Json(bytes).dump();
  double as_array = seconds_of([&] {
    Json args = {{"fileData", Json::parse(array_text)}, {"filename", "blob.bin"}};
    Args checked = must(Registry::read_args(*upload, args), "args");
    must(upload->body(checked, context), "upload");
  });
  std::fprintf(figures, "  JSON array, blob.bin        %8.1f ms (%.0f MB of JSON text to parse)\n",
               as_array * 1e3, static_cast<double>(array_text.size()) / 1e6);
  ::unsetenv("QUENVAR_PROJECT_ROOT");
}

}  // namespace

int main() {
  // Figures keep the real standard output; the store's log lines are muted.
  int out = ::dup(STDOUT_FILENO);
  figures = ::fdopen(out, "w");
  std::setvbuf(figures, nullptr, _IOLBF, 0);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);

  bench_index_operations();
  bench_pdf();
  bench_upload();
  return 0;
}
