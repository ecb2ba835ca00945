// Figures for the context-file store (printed, not asserted):
//   1. 200 enabled files of 50 KB text: optimized context, toggle and list,
//      each beside its goal;
//   2. PDF text of a generated 300-page document beside `pdftotext`;
//   3. a 20 MB upload sent as a typed array (binary), beside a JSON array.
// With --json only the first set is measured, printed as one JSON object.
// The store's own log lines go to /dev/null; the figures to standard output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_storage/clock_ids.h"
#include "file_storage/commands.h"
#include "file_storage/context.h"
#include "file_storage/extraction.h"
#include "file_storage/file_storage.h"
#include "file_storage/pdf_text.h"
#include "file_storage/summary.h"
#include "file_storage/testing/minimal_pdf.h"
#include "platform/fake/fake_application.h"

namespace fs = std::filesystem;
using namespace quenvar;
using namespace quenvar::file_storage;

namespace {

std::FILE* out = stdout;

double seconds_of(const std::function<void()>& work, int runs = 1) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) work();
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

// The median of `runs` timings: steadier than the mean on a shared machine.
double median_seconds(const std::function<void()>& work, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(seconds_of(work));
  std::ranges::sort(times);
  return times[times.size() / 2];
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
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  ~TempRoot() { fs::remove_all(path); }
};

// The store the figures are taken on: 200 enabled text files of 50 KB, their
// text also held in the index (as an upload of bytes keeps it), so that
// index.json is about 10 MB. Written in one save rather than 200 uploads,
// which would spend most of the set-up rewriting a growing index.
struct IndexFixture {
  FileStorage store;
  std::vector<std::string> ids;
  double text_mb = 0;
  double index_mb = 0;
};

IndexFixture make_index_fixture(const TempRoot& root) {
  const std::size_t files = 200, bytes = 50 * 1000;
  FileStorage store = must(FileStorage::open_at(root.path), "open");
  std::vector<FileInfo> entries;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < files; ++i) {
    const std::string text = prose(bytes, static_cast<unsigned>(i));
    const std::string id = new_file_id();
    const std::string name = "doc" + std::to_string(i) + ".txt";
    std::FILE* copy = std::fopen(must(store.stored_copy(id), "copy path").c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), copy);
    std::fclose(copy);
    entries.push_back(FileInfo{.id = id,
                               .name = name,
                               .file_type = "txt",
                               .size = text.size(),
                               .upload_date = now_rfc3339(),
                               .content = text,
                               .is_context_enabled = true,
                               .summary = summarize(name, "txt", text.size(), text),
                               .conversation_id = std::nullopt});
    ids.push_back(id);
  }
  must(store.save_index(entries), "save");
  IndexFixture fixture{.store = std::move(store), .ids = std::move(ids)};
  fixture.text_mb = static_cast<double>(files * bytes) / 1e6;
  fixture.index_mb = static_cast<double>(fs::file_size(fixture.store.index_path())) / 1e6;
  return fixture;
}

struct IndexFigures {
  double list_ms = 0;
  double toggle_ms = 0;
  double optimized_ms = 0;
  double optimized_mbps = 0;
  std::size_t optimized_entries = 0;
};

IndexFigures measure_index_operations(const IndexFixture& fixture) {
  const FileStorage& store = fixture.store;
  IndexFigures figures;
  // A warm-up of each, so that the first run's page-cache misses and
  // allocations are not in the figures.
  must(store.list_files(), "list");
  figures.list_ms = median_seconds([&] { must(store.list_files(), "list"); }, 15) * 1e3;
  // An even number of toggles leaves the file as it was.
  figures.toggle_ms =
      median_seconds([&] { must(store.toggle_context(fixture.ids[100]), "toggle"); }, 16) * 1e3;
  std::vector<std::string> context;
  const double optimized =
      median_seconds([&] { context = must(get_optimized_context(store), "context"); }, 9);
  figures.optimized_ms = optimized * 1e3;
  figures.optimized_mbps = fixture.text_mb / optimized;
  figures.optimized_entries = context.size();
  return figures;
}

void print_index_figures(const IndexFixture& fixture, const IndexFigures& figures) {
  std::fprintf(out, "index: %zu enabled files of 50 KB text, index.json %.1f MB (median of runs)\n",
               fixture.ids.size(), fixture.index_mb);
  std::fprintf(out, "  optimized context: %6.1f ms, %5.0f MB/s  (goal >= 200 MB/s; %zu entries)\n",
               figures.optimized_ms, figures.optimized_mbps, figures.optimized_entries);
  std::fprintf(out,
               "  toggle one file:   %6.1f ms             (goal <= 60 ms; atomic, durable write)\n",
               figures.toggle_ms);
  std::fprintf(out, "  list files:        %6.1f ms             (goal <= 20 ms)\n", figures.list_ms);
}

void print_index_json(const IndexFigures& figures) {
  std::fprintf(out,
               "{\"optimizedContextMBps\":%.1f,\"optimizedContextMs\":%.1f,\"toggleMs\":%.1f,"
               "\"listMs\":%.1f}\n",
               figures.optimized_mbps, figures.optimized_ms, figures.toggle_ms, figures.list_ms);
}

double run_pdftotext(const fs::path& pdf, const fs::path& text) {
  return seconds_of([&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("pdftotext", "pdftotext", pdf.c_str(), text.c_str(), static_cast<char*>(nullptr));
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
  std::vector<test_support::PdfPage> pages(300);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (int line = 0; line < 45; ++line) {
      std::string text = prose(70, static_cast<unsigned>(p * 100 + line));
      for (char& c : text) c = c == '\n' ? ' ' : c;
      pages[p].push_back((line % 5 == 0 ? "    " : "") + text);
    }
  }
  const fs::path pdf = root.path / "large.pdf";
  const std::string bytes = test_support::make_pdf(pages);
  {
    std::FILE* file = std::fopen(pdf.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::string text;
  double ours = seconds_of([&] { text = must(extract_pdf_text(pdf), "pdf"); }, 3);
  double theirs =
      (run_pdftotext(pdf, root.path / "out.txt") + run_pdftotext(pdf, root.path / "out.txt") +
       run_pdftotext(pdf, root.path / "out.txt")) /
      3;
  std::fprintf(out, "pdf: 300 pages, %.1f MB, %zu bytes of text\n",
               static_cast<double>(bytes.size()) / 1e6, text.size());
  std::fprintf(out, "  extract_pdf_text:         %8.1f ms\n", ours * 1e3);
  std::fprintf(out, "  pdftotext:                %8.1f ms\n", theirs * 1e3);
  std::fprintf(out, "  time ratio (ours/pdftotext): %.2f\n", ours / theirs);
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

  std::fprintf(out, "upload: 20 MB through upload_file\n");
  for (const char* name : {"blob.bin", "notes.txt"}) {
    Json args = {{"fileData", Json::binary(bytes)}, {"filename", name}};
    double typed = seconds_of([&] {
      Args checked = must(Registry::read_args(*upload, args), "args");
      must(upload->body(checked, context), "upload");
    });
    std::fprintf(out, "  typed array, %-9s      %8.1f ms (%.0f MB/s)%s\n", name, typed * 1e3,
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
  std::fprintf(out, "  JSON array, blob.bin        %8.1f ms (%.0f MB of JSON text to parse)\n",
               as_array * 1e3, static_cast<double>(array_text.size()) / 1e6);
  ::unsetenv("QUENVAR_PROJECT_ROOT");
}

}  // namespace

int main(int argc, char** argv) {
  const bool json = argc > 1 && std::string_view(argv[1]) == "--json";
  if (argc > 2 || (argc == 2 && !json)) {
    std::fprintf(stderr, "usage: %s [--json]\n", argv[0]);
    return 2;
  }
  // Figures keep the real standard output; the store's log lines are muted.
  out = ::fdopen(::dup(STDOUT_FILENO), "w");
  std::setvbuf(out, nullptr, _IOLBF, 0);
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);

  {
    TempRoot root;
    const IndexFixture fixture = make_index_fixture(root);
    const IndexFigures figures = measure_index_operations(fixture);
    if (json) {
      print_index_json(figures);
      return 0;
    }
    print_index_figures(fixture, figures);
  }
  bench_pdf();
  bench_upload();
  return 0;
}
