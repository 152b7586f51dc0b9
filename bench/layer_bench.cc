// The keyed file layer on catalogues of 1,000, 10,000 and 99,999 items:
// opens, a whole scan, a title search, and the durable changes.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_catalogue.h"
#include "bench_items.h"
#include "fail.h"
#include "keyed_file.h"
#include "work_dir.h"

namespace {

using catalogue::CallSite;
using catalogue::FileStatus;
using catalogue::Key;
using catalogue::KeyedFile;
using catalogue::Listem;

constexpr CallSite kSite{0x0001};
constexpr int kDurableIterations = 60;

std::unique_ptr<bench::WorkDir> g_work;

// The catalogue of `items` items, built on first use and then left as it is.
const std::string& Catalogue(int items) {
  static std::map<int, std::string> paths;
  auto [it, made] = paths.try_emplace(items);
  if (made) {
    std::string dir = g_work->Sub("items-" + std::to_string(items));
    bench::BuildCatalogue(dir, items);
    it->second = bench::CataloguePath(dir);
  }
  return it->second;
}

// A copy of that catalogue for a bench that changes it. The copy goes to
// the disk first: else the first commits would wait for it to be written.
std::string CopyOf(int items) {
  std::string copy = g_work->Sub("copy") + "/tunez.dat";
  std::filesystem::copy_file(Catalogue(items), copy,
                             std::filesystem::copy_options::overwrite_existing);
  sync();
  return copy;
}

void Expect(FileStatus status, const char* what) {
  if (!status.Ok()) bench::Fail(std::string(what) + " gave status " +
                                status.c[0] + status.c[1]);
}

void Open(KeyedFile& file, KeyedFile::Mode mode) {
  Expect(file.Open(mode, kSite), "open");
}

void BM_Open(benchmark::State& state, KeyedFile::Mode mode) {
  const std::string& path = Catalogue(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    KeyedFile file(KeyedFile::OnFailure::kHandBack, path.c_str());
    Open(file, mode);
    file.Close(kSite);
  }
}

// Every item in `key` order, from an open file.
void BM_Scan(benchmark::State& state, Key key) {
  int items = static_cast<int>(state.range(0));
  KeyedFile file(KeyedFile::OnFailure::kHandBack, Catalogue(items).c_str());
  Open(file, KeyedFile::Mode::kInput);
  Listem area;
  std::memset(&area, 0, sizeof area);
  for (auto _ : state) {
    Expect(file.Start(key, KeyedFile::Rel::kNotLess, 1, area, kSite), "start");
    int read = 0;
    while (file.ReadNext(area, kSite).Ok()) ++read;
    if (read != items + 1) bench::Fail("the scan missed items");
    std::memset(&area, 0, sizeof area);
  }
  state.SetItemsProcessed(state.iterations() * (items + 1));
}

// Start on a title (not less than, all 32 bytes) and one read, as the
// change and delete programs search: titles that exist or that do not.
void BM_Search(benchmark::State& state, Listem (*title_of)(int)) {
  int items = static_cast<int>(state.range(0));
  KeyedFile file(KeyedFile::OnFailure::kHandBack, Catalogue(items).c_str());
  Open(file, KeyedFile::Mode::kInput);
  bench::Random random(42);
  std::vector<Listem> titles(4096);
  for (Listem& area : titles) area = title_of(random.Item(items));
  std::size_t next = 0;
  for (auto _ : state) {
    Listem area = titles[next++ % titles.size()];
    if (file.Start(Key::kTitle, KeyedFile::Rel::kNotLess, sizeof area.title,
                   area, kSite).Ok())
      file.ReadNext(area, kSite);
    benchmark::DoNotOptimize(area);
  }
}

enum class Change { kWrite, kRewrite, kDelete };

// One durable change on a copy; each is undone out of the timing, so the
// copy keeps its size.
void BM_Change(benchmark::State& state, Change change) {
  int items = static_cast<int>(state.range(0));
  std::string path = CopyOf(items);
  KeyedFile file(KeyedFile::OnFailure::kHandBack, path.c_str());
  Open(file, KeyedFile::Mode::kInputOutput);
  Expect(file.Rewrite(bench::ItemAt(1), kSite), "rewrite");  // sets up the log
  bench::Random random(7);
  for (auto _ : state) {
    state.PauseTiming();
    Listem item = bench::ItemAt(random.Item(items));
    if (change == Change::kWrite) Expect(file.Delete(item, kSite), "delete");
    Listem changed = item;
    changed.artist[0] = changed.artist[0] == 'Z' ? 'Y' : 'Z';
    state.ResumeTiming();
    switch (change) {
      case Change::kWrite:
        Expect(file.Write(item, kSite), "write");
        break;
      case Change::kRewrite:
        Expect(file.Rewrite(changed, kSite), "rewrite");
        break;
      case Change::kDelete:
        Expect(file.Delete(item, kSite), "delete");
        break;
    }
    state.PauseTiming();
    if (change == Change::kRewrite) Expect(file.Rewrite(item, kSite), "rewrite");
    if (change == Change::kDelete) Expect(file.Write(item, kSite), "write");
    state.ResumeTiming();
  }
}

// What the disk itself takes for one small durable write: the yardstick
// of the changes above, in the same folder.
void BM_PwriteFdatasync(benchmark::State& state) {
  std::string path = g_work->Sub("copy") + "/limit.dat";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  char record[catalogue::kRecordLength] = {};
  if (fd < 0 || pwrite(fd, record, sizeof record, 0) != sizeof record ||
      fsync(fd) != 0)
    bench::Fail("cannot make " + path);
  for (auto _ : state) {
    if (pwrite(fd, record, sizeof record, 0) != sizeof record ||
        fdatasync(fd) != 0)
      bench::Fail("pwrite and fdatasync failed");
  }
  close(fd);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(bench::kMaxItems)->Unit(benchmark::kMicrosecond);
}

void Quick(benchmark::internal::Benchmark* b) { Sizes(b); b->MinTime(0.2); }

// A durable change waits for the disk: wall-clock time, a fixed count.
void Durable(benchmark::internal::Benchmark* b) {
  Sizes(b);
  b->Iterations(kDurableIterations)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Open, input, KeyedFile::Mode::kInput)->Apply(Quick);
BENCHMARK_CAPTURE(BM_Open, input_output, KeyedFile::Mode::kInputOutput)->Apply(Quick);
BENCHMARK_CAPTURE(BM_Scan, number_order, Key::kNumber)->Apply(Quick);
BENCHMARK_CAPTURE(BM_Scan, title_order, Key::kTitle)->Apply(Quick);
BENCHMARK_CAPTURE(BM_Search, title_exists, bench::ItemAt)->Apply(Quick);
BENCHMARK_CAPTURE(BM_Search, title_missing, bench::MissingTitleAt)->Apply(Quick);
BENCHMARK_CAPTURE(BM_Change, write, Change::kWrite)->Apply(Durable);
BENCHMARK_CAPTURE(BM_Change, rewrite, Change::kRewrite)->Apply(Durable);
BENCHMARK_CAPTURE(BM_Change, delete, Change::kDelete)->Apply(Durable);
BENCHMARK(BM_PwriteFdatasync)
    ->Iterations(kDurableIterations)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Takes an optional work folder (default: inside the build folder) before
// the usual benchmark flags.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_work = std::make_unique<bench::WorkDir>(argc > 1 ? argv[1] : nullptr);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_work.reset();
}
