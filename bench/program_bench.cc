// The six programs as a user meets them, on catalogues of up to 99,999
// items. Each figure is a median, set against a limit of this machine
// measured in the same run, in turns with it. Prints one markdown table.
//   program_bench [work folder]   (default: a new folder in the build folder)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_items.h"
#include "built_programs.h"
#include "fail.h"
#include "keyed_file.h"
#include "machine.h"
#include "median.h"
#include "result_table.h"
#include "timed_process.h"
#include "title_search.h"
#include "work_dir.h"

namespace {

using bench::Kib;
using bench::Launch;
using bench::Median;
using bench::RunTimed;
using bench::Seconds;
using catalogue::CallSite;
using catalogue::KeyedFile;
using catalogue::Listem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 31;          // per process timing
constexpr int kListingRuns = 21;   // whole listings take longer
constexpr int kWarmUps = 3;        // untimed runs first: a warm page cache
constexpr int kMemoryRuns = 9;
constexpr int kSearches = 20001;
constexpr int kChanges = 51;
constexpr int kAddRuns = 3;
constexpr int kAddedItems = 1000;
constexpr int kPageItems = 18;
constexpr double kMemoryBoundKib = 4 * 1024;
constexpr double kMemoryGrowth = 1.10;
constexpr int kMax = bench::kMaxItems;
constexpr CallSite kSite{0x0001};
const char* const kPrograms[] = {"TINIT", "TUNEZ",  "TUNEZCHG",
                                 "TUNEZDEL", "TLIST", "TLIST2"};

// The catalogue folders, by number of items (0: fresh, the seed item only).
using Catalogues = std::map<int, std::string>;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Medians {
  double figure, limit;
  double ratio() const { return figure / limit; }
};

// Times `figure` and `limit` in turns, after untimed runs of both. What
// earlier steps wrote goes to the disk first, so that no write-back runs
// beside the timings.
Medians InTurns(int runs, const std::function<double()>& figure,
                const std::function<double()>& limit) {
  for (int i = 0; i < kWarmUps; ++i) {
    figure();
    limit();
  }
  sync();
  std::vector<double> figures, limits;
  for (int i = 0; i < runs; ++i) {
    figures.push_back(figure());
    limits.push_back(limit());
  }
  return {Median(figures), Median(limits)};
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Trimmed(const char* field, std::size_t width) {
  std::string text(field, width);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

template <std::size_t N>
std::string Typed(const char (&field)[N]) {
  return Trimmed(field, N) + "\r";
}

std::string WithCommas(int n) {  // below 1,000,000
  char text[16];
  if (n < 1000) std::snprintf(text, sizeof text, "%d", n);
  else std::snprintf(text, sizeof text, "%d,%03d", n / 1000, n % 1000);
  return text;
}

Launch Program(const char* name, const std::string& dir,
               const std::string& input = "/dev/null",
               const std::string& output = "") {
  Launch launch(harness::ProgramPath(name), dir);
  launch.input = input;
  launch.output = output;
  return launch;
}

double ToFirstByte(const Launch& launch) {
  double s = RunTimed(launch).first_out_seconds;
  if (s < 0) bench::Fail(launch.path + " showed nothing");
  return s;
}

double ToExit(const Launch& launch) { return RunTimed(launch).seconds; }

void CopyCatalogue(const std::string& from_dir, const std::string& to_dir) {
  std::filesystem::copy_file(bench::CataloguePath(from_dir),
                             bench::CataloguePath(to_dir),
                             std::filesystem::copy_options::overwrite_existing);
}

// Start-up to the first byte shown (TINIT shows nothing: its whole run),
// fresh catalogue, against a C process that starts and exits; and the
// do-nothing process linked as the programs are, against the same floor.
void StartUps(bench::ResultTable& table, const Catalogues& dirs,
              const bench::WorkDir& work) {
  constexpr double kBound = 2.5;
  Launch floor = Program("noop_c", dirs.at(0));
  Launch linked = Program("noop", dirs.at(0));
  Medians runtime = InTurns(kRuns, [&] { return ToExit(linked); },
                            [&] { return ToExit(floor); });
  table.AddInfo("do-nothing process linked as the programs are",
                Seconds(runtime.figure), Seconds(runtime.limit) + " C do-nothing",
                bench::Times(runtime.ratio()));
  for (const char* name : kPrograms) {
    bool shows = std::strcmp(name, "TINIT") != 0;
    Launch program = Program(name, shows ? dirs.at(0) : work.Sub("tinit"));
    Medians m = InTurns(
        kRuns, [&] { return shows ? ToFirstByte(program) : ToExit(program); },
        [&] { return ToExit(floor); });
    table.AddRatio(std::string(name) +
                       (shows ? " start-up to first output, fresh"
                              : " whole run, fresh"),
                   Seconds(m.figure), Seconds(m.limit) + " C do-nothing",
                   m.ratio(), kBound);
  }
}

// The add program learns the highest number before its first prompt.
void TunezBySize(bench::ResultTable& table, const Catalogues& dirs) {
  Launch fresh = Program("TUNEZ", dirs.at(0));
  for (int items : {1000, 10000, kMax}) {
    Launch sized = Program("TUNEZ", dirs.at(items));
    Medians m = InTurns(kRuns, [&] { return ToFirstByte(sized); },
                        [&] { return ToFirstByte(fresh); });
    table.AddRatio("TUNEZ start-up, " + WithCommas(items) + " items",
                   Seconds(m.figure), Seconds(m.limit) + " fresh", m.ratio(),
                   1.2);
  }
}

// Enter for every pause of a whole listing of `items` items.
std::string EnterForEveryPause(const std::string& dir, int items) {
  return WriteFile(dir + "/enter.txt",
                   std::string(items / kPageItems + 2, '\r'));
}

// A whole listing into a file, against cat copying the same bytes into a
// file on the same disk: both listings of the usual catalogue, and TLIST of
// one whose fields are in other scripts (each shown checked character by
// character, with its columns counted).
void Listings(bench::ResultTable& table, const Catalogues& dirs,
              const std::string& world_dir, const bench::WorkDir& work) {
  std::string dir = work.Sub("listing");
  std::string enter = EnterForEveryPause(dir, kMax);
  struct Listing {
    const char* name;
    std::string catalogue, items;
  };
  for (const Listing& l : {Listing{"TLIST", dirs.at(kMax), "items"},
                           Listing{"TLIST2", dirs.at(kMax), "items"},
                           Listing{"TLIST", world_dir, "items in other scripts"}}) {
    Launch list = Program(l.name, l.catalogue, enter, dir + "/listing.txt");
    RunTimed(list);
    std::string same = dir + "/same-bytes.txt";
    std::filesystem::rename(list.output, same);
    double mib = static_cast<double>(std::filesystem::file_size(same)) / 1048576;
    Launch cat("/bin/cat", dir);
    cat.args = {same};
    cat.output = dir + "/cat.txt";
    Medians m = InTurns(kListingRuns, [&] { return ToExit(list); },
                        [&] { return ToExit(cat); });
    char limit[64];
    std::snprintf(limit, sizeof limit, " cat of %.1f MiB", mib);
    table.AddRatio(std::string(l.name) + " whole listing to a file, 99,999 " + l.items,
                   Seconds(m.figure), Seconds(m.limit) + limit, m.ratio(), 6);
  }
}

// A typical session of `name` on `items` items, ready to run in `scratch`:
// the catalogue emptied (on a copy), one item added (on a copy holding one
// item fewer), a title looked up, a whole listing.
Launch Session(const char* name, int items, const Catalogues& dirs,
               const std::string& scratch) {
  std::string program = name;
  if (program == "TINIT") {
    CopyCatalogue(dirs.at(items), scratch);
    return Program(name, scratch);
  }
  if (program == "TUNEZ") {
    CopyCatalogue(dirs.at(items - 1), scratch);
    return Program(name, scratch,
                   WriteFile(scratch + "/add.txt", "NEW TITLE\rCD\rNEW ARTIST\rN\r"));
  }
  if (program == "TLIST" || program == "TLIST2")
    return Program(name, dirs.at(items), EnterForEveryPause(scratch, items),
                   scratch + "/listing.txt");
  Listem item = bench::ItemAt(items / 2);  // TUNEZCHG, TUNEZDEL
  return Program(name, dirs.at(items),
                 WriteFile(scratch + "/search.txt", Typed(item.title) + "N\rN\r"));
}

double PeakKib(const char* name, int items, const Catalogues& dirs,
               const std::string& scratch) {
  std::vector<double> peaks;
  for (int i = 0; i < kMemoryRuns; ++i)
    peaks.push_back(RunTimed(Session(name, items, dirs, scratch)).max_rss_kib);
  return Median(peaks);
}

// Peak resident memory of each program: small, and the same on the
// largest catalogue as on a small one.
void Memory(bench::ResultTable& table, const Catalogues& dirs,
            const bench::WorkDir& work) {
  std::string scratch = work.Sub("session");
  std::vector<double> floor;
  for (int i = 0; i < kMemoryRuns; ++i)
    floor.push_back(RunTimed(Program("noop", scratch)).max_rss_kib);
  table.AddInfo("do-nothing process, peak memory (floor of the figures below)",
                Kib(Median(floor)));
  for (const char* name : kPrograms) {
    double small = PeakKib(name, 1000, dirs, scratch);
    double large = PeakKib(name, kMax, dirs, scratch);
    double growth = large / small;
    table.AddCustom(std::string(name) + " peak memory, 99,999 items",
                    Kib(large), Kib(small) + " at 1,000", bench::Times(growth),
                    "≤ 4 MiB, ≤ 1.1×",
                    large <= kMemoryBoundKib && small <= kMemoryBoundKib &&
                        growth <= kMemoryGrowth);
  }
}

// Adding 1,000 items through the whole dialogue, each a durable write.
void AddThousand(bench::ResultTable& table, const bench::WorkDir& work) {
  std::string dir = work.Sub("add");
  std::string input;
  for (int n = 1; n <= kAddedItems; ++n) {
    Listem item = bench::ItemAt(n);
    input += Typed(item.title) + Typed(item.package) + Typed(item.artist) +
             (n < kAddedItems ? "Y\r" : "N\r");
  }
  Launch add = Program("TUNEZ", dir, WriteFile(dir + "/items.txt", input));
  std::vector<double> times;
  for (int i = 0; i < kAddRuns; ++i) {
    RunTimed(Program("TINIT", dir));
    times.push_back(ToExit(add));
  }
  double s = Median(times);
  table.AddInfo("TUNEZ adding 1,000 items from redirected input, fresh",
                Seconds(s) + " (" + Seconds(s / kAddedItems) + " an item)");
}

void Expect(catalogue::FileStatus status, const char* what) {
  if (!status.Ok())
    bench::Fail(std::string(what) + " gave status " + status.c[0] + status.c[1]);
}

// The search of the change and delete programs, inside the process, on the
// file opened as they open it.
void TitleSearch(bench::ResultTable& table, const Catalogues& dirs) {
  std::string path = bench::CataloguePath(dirs.at(kMax));
  KeyedFile file(KeyedFile::OnFailure::kHandBack, path.c_str());
  Expect(file.Open(KeyedFile::Mode::kInputOutput, kSite), "open");
  bench::Random random(2024);
  std::vector<double> times;
  for (int i = 0; i < kSearches + kSearches / 10; ++i) {
    Listem area;
    std::memset(&area, ' ', sizeof area);
    std::memcpy(area.title, bench::ItemAt(random.Item(kMax)).title,
                sizeof area.title);
    Clock::time_point start = Clock::now();
    bool found = catalogue::SearchTitle(file, area, kSite, kSite);
    double s = Since(start);
    if (!found) bench::Fail("a title search found nothing");
    if (i >= kSearches / 10) times.push_back(s);  // the first tenth warms up
  }
  double m = Median(times);
  table.AddBound("title search (start + read next), 99,999 items",
                 Seconds(m), "4 µs", m / 4e-6);
}

// One durable write, rewrite and delete on 10,000 items, inside the
// process, against one 77-byte pwrite and fdatasync in the same folder.
void DurableChanges(bench::ResultTable& table, const Catalogues& dirs,
                    const bench::WorkDir& work) {
  std::string dir = work.Sub("changes");
  CopyCatalogue(dirs.at(10000), dir);
  int fd = open((dir + "/limit.dat").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  char record[catalogue::kRecordLength];
  std::memset(record, 'x', sizeof record);
  if (fd < 0 || pwrite(fd, record, sizeof record, 0) != sizeof record ||
      fsync(fd) != 0)
    bench::Fail("cannot make the limit file in " + dir);
  auto limit = [&] {
    Clock::time_point start = Clock::now();
    if (pwrite(fd, record, sizeof record, 0) != sizeof record ||
        fdatasync(fd) != 0)
      bench::Fail("pwrite and fdatasync failed");
    return Since(start);
  };

  std::string path = bench::CataloguePath(dir);
  KeyedFile file(KeyedFile::OnFailure::kHandBack, path.c_str());
  Expect(file.Open(KeyedFile::Mode::kInputOutput, kSite), "open");
  Listem first = bench::ItemAt(1);
  Expect(file.Rewrite(first, kSite), "rewrite");  // the first change sets up the log
  struct Step {
    const char* name;
    std::function<void(Listem&)> change;
  } steps[] = {
      {"write (add)", [&](Listem& item) { Expect(file.Write(item, kSite), "write"); }},
      {"rewrite", [&](Listem& item) {
         item.artist[0] = 'Z';
         Expect(file.Rewrite(item, kSite), "rewrite");
       }},
      {"delete", [&](Listem& item) { Expect(file.Delete(item, kSite), "delete"); }},
  };
  for (const Step& step : steps) {
    int n = 10001;  // each step goes over the same new items
    auto change = [&] {
      Listem item = bench::ItemAt(n++);
      Clock::time_point start = Clock::now();
      step.change(item);
      return Since(start);
    };
    Medians m = InTurns(kChanges, change, limit);
    table.AddRatio(std::string("durable ") + step.name + ", 10,000 items",
                   Seconds(m.figure), Seconds(m.limit) + " pwrite+fdatasync",
                   m.ratio(), 4);
  }
  close(fd);
}

// The size of a file, 0 when there is none.
double SizeKib(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<double>(size) / 1024;
}

// The largest any side file beside the catalogue grows while 1,000 items
// are added one by one, as TUNEZ adds them, against the catalogue's own
// size: at most 256 KiB or the catalogue's size, whichever is larger.
void SideFilesDuringAdds(bench::ResultTable& table, const Catalogues& dirs,
                         const bench::WorkDir& work) {
  for (int items : {0, 10000, kMax - kAddedItems}) {
    std::string dir = work.Sub("side-" + std::to_string(items));
    CopyCatalogue(dirs.at(items == kMax - kAddedItems ? kMax : items), dir);
    std::string path = bench::CataloguePath(dir);
    KeyedFile file(KeyedFile::OnFailure::kHandBack, path.c_str());
    Expect(file.Open(KeyedFile::Mode::kInputOutput, kSite), "open");
    double largest = 0;
    for (int n = 1; n <= kAddedItems; ++n) {
      bool full = items == kMax - kAddedItems;  // makes room first
      Listem item = bench::ItemAt(full ? n : items + n);
      if (full) Expect(file.Delete(item, kSite), "delete");
      Expect(file.Write(item, kSite), "write");
      for (const char* suffix : {"-journal", "-wal", "-shm"})
        largest = std::max(largest, SizeKib(path + suffix));
    }
    file.Close(kSite);
    double catalogue = SizeKib(path);
    double bound = std::max(256.0, catalogue);
    std::string name = items == 0 ? "fresh"
                       : items == 10000 ? "10,000 items"
                                        : "99,999 items (delete + add)";
    table.AddCustom("largest side file during 1,000 adds, " + name,
                    Kib(largest), "catalogue " + Kib(catalogue),
                    bench::Times(largest / bound), "≤ max(256 KiB, catalogue)",
                    largest <= bound);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::WorkDir work(argc > 1 ? argv[1] : nullptr);
  std::printf("%s\n\n", bench::DescribeMachine(work.path()).c_str());
  std::fflush(stdout);
  Catalogues dirs;
  for (int items : {0, 999, 1000, 10000, kMax - 1, kMax}) {
    dirs[items] = work.Sub("items-" + std::to_string(items));
    bench::BuildCatalogue(dirs[items], items);
  }
  std::string world = work.Sub("world-" + std::to_string(kMax));
  bench::BuildCatalogue(world, kMax, bench::WorldItemAt);
  bench::ResultTable table;
  StartUps(table, dirs, work);
  TunezBySize(table, dirs);
  Listings(table, dirs, world, work);
  Memory(table, dirs, work);
  AddThousand(table, work);
  TitleSearch(table, dirs);
  DurableChanges(table, dirs, work);
  SideFilesDuringAdds(table, dirs, work);
  table.Print();
}
