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

#include "anchors/c_commit.h"
#include "bench_catalogue.h"
#include "bench_items.h"
#include "built_programs.h"
#include "exit_memory.h"
#include "fail.h"
#include "in_turns.h"
#include "keyed_file.h"
#include "machine.h"
#include "median.h"
#include "result_table.h"
#include "sync_count.h"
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
using bench::Clock;

constexpr int kRuns = 31;          // per process timing
constexpr int kListingRuns = 21;   // whole listings take longer
constexpr int kWarmUps = 3;        // untimed runs first: a warm page cache
constexpr int kMemoryRuns = 9;
constexpr int kSearches = 20001;
constexpr int kChanges = 51;
constexpr int kAddRuns = 3;
constexpr int kAddedItems = 1000;
constexpr int kPageItems = 18;
constexpr double kMemoryBoundKib = 1024;
constexpr double kMemoryRatio = 1.15;
constexpr int kMax = bench::kMaxItems;
constexpr CallSite kSite{0x0001};
const char* const kPrograms[] = {"TINIT", "TUNEZ",  "TUNEZCHG",
                                 "TUNEZDEL", "TLIST", "TLIST2"};

// The catalogue folders, by number of items (0: fresh, the seed item only).
using Catalogues = std::map<int, std::string>;

using bench::Medians;
using bench::Since;

// As bench::InTurns, with this bench's warm-up runs.
Medians InTurns(int runs, const std::function<double()>& figure,
                const std::function<double()>& limit) {
  return bench::InTurns(runs, kWarmUps, figure, limit);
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

bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(x),
                    std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y),
                    std::istreambuf_iterator<char>());
}

void CopyCatalogue(const std::string& from_dir, const std::string& to_dir) {
  std::filesystem::copy_file(bench::CataloguePath(from_dir),
                             bench::CataloguePath(to_dir),
                             std::filesystem::copy_options::overwrite_existing);
}

// Start-up to the first byte shown, fresh catalogue, against the first-row
// anchor linked as the programs are; TINIT's whole run against the same
// work in one transaction; each beside the C do-nothing process in the
// same rounds. Then what the C++ runtime costs the anchor and a process
// that does nothing.
void StartUps(bench::ResultTable& table, const Catalogues& dirs,
              const bench::WorkDir& work) {
  Launch floor = Program("noop_c", dirs.at(0));
  bench::Floor nothing{"C do-nothing", {}};
  Launch first_row = Program("first_row_cxx", dirs.at(0));
  for (const char* name : kPrograms) {
    if (std::strcmp(name, "TINIT") == 0) continue;
    Launch program = Program(name, dirs.at(0));
    std::vector<bench::Series> s = bench::InRounds(
        kRuns, kWarmUps,
        {[&] { return ToFirstByte(program); },
         [&] { return ToFirstByte(first_row); }, [&] { return ToExit(floor); }});
    nothing.series = s[2];
    table.AddAnchored(std::string(name) + " start-up to first output, fresh",
                      s[0], "first row (C, C++ runtime loaded)", s[1], 1.1,
                      &nothing);
  }
  std::string init_dir = work.Sub("tinit"), anchor_dir = work.Sub("tinit-c");
  CopyCatalogue(dirs.at(0), init_dir);
  CopyCatalogue(dirs.at(0), anchor_dir);
  Launch init = Program("TINIT", init_dir);
  Launch one = Program("one_transaction_init", anchor_dir);
  std::vector<bench::Series> s = bench::InRounds(
      kRuns, kWarmUps,
      {[&] { return ToExit(init); }, [&] { return ToExit(one); },
       [&] { return ToExit(floor); }});
  nothing.series = s[2];
  table.AddAnchored("TINIT whole run, fresh", s[0], "one transaction (C)",
                    s[1], 1.3, &nothing);
  int syncs = bench::SyncsOf(init, work.Sub("syncs"));
  int anchor_syncs = bench::SyncsOf(one, work.Sub("syncs"));
  table.AddCustom("TINIT syncs (fsync and fdatasync, strace), fresh",
                  std::to_string(syncs),
                  std::to_string(anchor_syncs) + " one transaction (C)",
                  bench::Times(static_cast<double>(syncs) / anchor_syncs),
                  "≤ 6", syncs <= 6);

  Launch c_row = Program("first_row_c", dirs.at(0));
  Launch linked = Program("noop", dirs.at(0));
  s = bench::InRounds(kRuns, kWarmUps,
                      {[&] { return ToFirstByte(first_row); },
                       [&] { return ToFirstByte(c_row); },
                       [&] { return ToExit(linked); },
                       [&] { return ToExit(floor); }});
  table.AddInfo("first row anchor with the C++ runtime loaded",
                Seconds(s[0]), Seconds(s[1]) + " C library alone",
                bench::Times(s[0].min / s[1].min) + " / " +
                    bench::Times(s[0].median / s[1].median));
  table.AddInfo("do-nothing process linked as the programs are",
                Seconds(s[2]), Seconds(s[3]) + " C do-nothing",
                bench::Times(s[2].min / s[3].min) + " / " +
                    bench::Times(s[2].median / s[3].median));
}

// TINIT on a full catalogue against TINIT on a fresh one, each on a copy
// made and synced before it runs; afterwards the emptied file must hold no byte of an
// item it held.
void InitOnFull(bench::ResultTable& table, const Catalogues& dirs,
                const bench::WorkDir& work) {
  std::string full_dir = work.Sub("tinit-full"), fresh_dir = work.Sub("tinit-fresh");
  Launch full = Program("TINIT", full_dir), fresh = Program("TINIT", fresh_dir);
  // The copy is on the disk before TINIT runs, as a catalogue in use is:
  // its sync must not write the copy out.
  auto on_copy = [&](const Launch& init, int items) {
    CopyCatalogue(dirs.at(items), init.dir);
    int fd = open(bench::CataloguePath(init.dir).c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0) bench::Fail("cannot sync the copy");
    close(fd);
    return ToExit(init);
  };
  // What the file system alone takes to give back the old items' blocks:
  // the same copy cut to the size TINIT leaves, by a plain ftruncate.
  std::string cut_dir = work.Sub("tinit-cut");
  auto cut_copy = [&] {
    CopyCatalogue(dirs.at(kMax), cut_dir);
    int fd = open(bench::CataloguePath(cut_dir).c_str(), O_RDWR);
    if (fd < 0 || fsync(fd) != 0) bench::Fail("cannot sync the copy");
    Clock::time_point start = Clock::now();
    if (ftruncate(fd, 24576) != 0) bench::Fail("cannot cut the copy");
    double seconds = Since(start);
    close(fd);
    return seconds;
  };
  std::vector<bench::Series> s = bench::InRounds(
      kListingRuns, kWarmUps,
      {[&] { return on_copy(full, kMax); }, [&] { return on_copy(fresh, 0); },
       cut_copy});
  bench::Floor floor{"ftruncate of the same copy", s[2]};
  table.AddAnchored("TINIT whole run, 99,999 items", s[0], "TINIT fresh", s[1],
                    1.5, &floor);
  CopyCatalogue(dirs.at(kMax), full_dir);
  int syncs = bench::SyncsOf(full, work.Sub("syncs"));
  std::ifstream in(bench::CataloguePath(full_dir), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  int left = 0;
  for (int n = 1; n <= kMax; n += 97) {
    Listem item = bench::ItemAt(n);
    if (bytes.find(std::string(item.artist, sizeof item.artist)) !=
        std::string::npos)
      ++left;
  }
  table.AddCustom("TINIT on 99,999 items: syncs; artists of 1,031 old items "
                  "still in the file",
                  std::to_string(syncs) + "; " + std::to_string(left),
                  Kib(static_cast<double>(bytes.size()) / 1024) + " file after",
                  "—", "no old bytes", left == 0);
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

// A whole listing into a file, against the C reader writing the same
// bytes (checked) through the same index, with cat of those bytes into a
// file on the same disk as the floor; and TLIST of a catalogue whose fields
// are in other scripts (each shown checked character by character, with
// its columns counted) against its plain listing.
void Listings(bench::ResultTable& table, const Catalogues& dirs,
              const std::string& world_dir, const bench::WorkDir& work) {
  std::string dir = work.Sub("listing");
  std::string enter = EnterForEveryPause(dir, kMax);
  struct Listing {
    const char* name;
    const char* key;
  };
  Launch plain = Program("TLIST", dirs.at(kMax), enter, dir + "/plain.txt");
  for (const Listing& l : {Listing{"TLIST", "title"}, Listing{"TLIST2", "package"}}) {
    Launch list = Program(l.name, dirs.at(kMax), enter, dir + "/listing.txt");
    Launch reader = Program("c_reader", dirs.at(kMax), "/dev/null",
                            dir + "/reader.txt");
    reader.args = {l.key};
    RunTimed(list);
    RunTimed(reader);
    if (!SameBytes(list.output, reader.output))
      bench::Fail(std::string("the C reader did not write what ") + l.name +
                  " writes");
    std::string same = dir + "/same-bytes.txt";
    std::filesystem::rename(list.output, same);
    double mib = static_cast<double>(std::filesystem::file_size(same)) / 1048576;
    Launch cat("/bin/cat", dir);
    cat.args = {same};
    cat.output = dir + "/cat.txt";
    std::vector<bench::Series> s = bench::InRounds(
        kListingRuns, kWarmUps,
        {[&] { return ToExit(list); }, [&] { return ToExit(reader); },
         [&] { return ToExit(cat); }});
    char floor_name[64];
    std::snprintf(floor_name, sizeof floor_name, "cat of %.1f MiB", mib);
    bench::Floor floor{floor_name, s[2]};
    table.AddAnchored(std::string(l.name) + " whole listing to a file, 99,999 items",
                      s[0], "C reader", s[1], 1.25, &floor);
  }
  Launch world = Program("TLIST", world_dir, enter, dir + "/world.txt");
  std::vector<bench::Series> s = bench::InRounds(
      kListingRuns, kWarmUps,
      {[&] { return ToExit(world); }, [&] { return ToExit(plain); }});
  table.AddAnchored("TLIST whole listing to a file, 99,999 items in other scripts",
                    s[0], "TLIST plain", s[1], 2);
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

bench::ExitMemory Peak(const char* name, int items, const Catalogues& dirs,
                       const std::string& scratch) {
  std::vector<double> anon, hwm;
  for (int i = 0; i < kMemoryRuns; ++i) {
    bench::ExitMemory m = bench::RunForMemory(Session(name, items, dirs, scratch));
    anon.push_back(m.rss_anon_kib);
    hwm.push_back(m.hwm_kib);
  }
  return {Median(anon), Median(hwm)};
}

// Private memory and peak resident memory of each program on the largest
// catalogue: private memory small, and the whole no more than the C
// reader's, which loads the same SQLite.
void Memory(bench::ResultTable& table, const Catalogues& dirs,
            const bench::WorkDir& work) {
  std::string scratch = work.Sub("session");
  Launch reader = Program("c_reader", dirs.at(kMax), "/dev/null",
                          scratch + "/reader.txt");
  reader.args = {"title"};
  std::vector<double> anon, hwm;
  for (int i = 0; i < kMemoryRuns; ++i) {
    bench::ExitMemory m = bench::RunForMemory(reader);
    anon.push_back(m.rss_anon_kib);
    hwm.push_back(m.hwm_kib);
  }
  bench::ExitMemory c{Median(anon), Median(hwm)};
  table.AddInfo("C reader memory, 99,999 items: private; peak resident",
                Kib(c.rss_anon_kib) + "; " + Kib(c.hwm_kib));
  for (const char* name : kPrograms) {
    bench::ExitMemory m = Peak(name, kMax, dirs, scratch);
    double ratio = m.hwm_kib / c.hwm_kib;
    table.AddCustom(std::string(name) +
                        " memory, 99,999 items: private; peak resident",
                    Kib(m.rss_anon_kib) + "; " + Kib(m.hwm_kib),
                    Kib(c.hwm_kib) + " C reader peak",
                    bench::Times(m.rss_anon_kib / kMemoryBoundKib) + "; " +
                        bench::Times(ratio),
                    "≤ 1 MiB; ≤ 1.15×",
                    m.rss_anon_kib <= kMemoryBoundKib && ratio <= kMemoryRatio);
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
// process, against the same change on the engine alone with the same
// settings (on a copy of its own), and beside one 77-byte pwrite and
// fdatasync in the same folder, all three in the same rounds. Then the
// syncs of one commit, counted from TUNEZ adding 11 items and 1 item.
void DurableChanges(bench::ResultTable& table, const Catalogues& dirs,
                    const bench::WorkDir& work) {
  std::string dir = work.Sub("changes"), anchor_dir = work.Sub("changes-c");
  CopyCatalogue(dirs.at(10000), dir);
  CopyCatalogue(dirs.at(10000), anchor_dir);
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
  CCommit anchor(bench::CataloguePath(anchor_dir).c_str());
  Listem first = bench::ItemAt(1);
  Expect(file.Rewrite(first, kSite), "rewrite");  // the first change sets up the log
  if (!anchor.Rewrite(reinterpret_cast<const char*>(&first))) bench::Fail("the C commit failed");
  struct Step {
    const char* name;
    std::function<void(Listem&)> change;
    bool (CCommit::*anchor)(const char*);
  } steps[] = {
      {"write (add)", [&](Listem& item) { Expect(file.Write(item, kSite), "write"); },
       &CCommit::Add},
      {"rewrite", [&](Listem& item) { Expect(file.Rewrite(item, kSite), "rewrite"); },
       &CCommit::Rewrite},
      {"delete", [&](Listem& item) { Expect(file.Delete(item, kSite), "delete"); },
       &CCommit::Delete},
  };
  bench::Floor floor{"pwrite+fdatasync", {}};
  for (const Step& step : steps) {
    int n = 10001, m = 10001;  // each step goes over the same new items
    auto item_for = [&](const Step& st, int number) {
      Listem item = bench::ItemAt(number);
      if (st.anchor == &CCommit::Rewrite) item.artist[0] = 'Z';
      return item;
    };
    auto change = [&] {
      Listem item = item_for(step, n++);
      Clock::time_point start = Clock::now();
      step.change(item);
      return Since(start);
    };
    auto c_change = [&] {
      Listem item = item_for(step, m++);
      Clock::time_point start = Clock::now();
      if (!(anchor.*step.anchor)(reinterpret_cast<const char*>(&item))) bench::Fail("the C commit failed");
      return Since(start);
    };
    std::vector<bench::Series> s =
        bench::InRounds(kChanges, kWarmUps, {change, c_change, limit});
    floor.series = s[2];
    table.AddAnchored(std::string("durable ") + step.name + ", 10,000 items",
                      s[0], "C commit", s[1], 1.15, &floor);
  }
  close(fd);

  std::string adds = work.Sub("adds");
  auto syncs_adding = [&](int count) {
    RunTimed(Program("TINIT", adds));
    std::string input;
    for (int i = 1; i <= count; ++i) {
      Listem item = bench::ItemAt(i);
      input += Typed(item.title) + Typed(item.package) + Typed(item.artist) +
               (i < count ? "Y\r" : "N\r");
    }
    return bench::SyncsOf(Program("TUNEZ", adds,
                                  WriteFile(adds + "/adds.txt", input)),
                          adds);
  };
  double per_commit = (syncs_adding(11) - syncs_adding(1)) / 10.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", per_commit);
  table.AddCustom("syncs a durable add (TUNEZ, strace: 11 adds less 1)", text,
                  "4 the rollback journal's floor",
                  bench::Times(per_commit / 4), "≤ 4", per_commit <= 4);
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
  InitOnFull(table, dirs, work);
  TunezBySize(table, dirs);
  Listings(table, dirs, world, work);
  Memory(table, dirs, work);
  AddThousand(table, work);
  TitleSearch(table, dirs);
  DurableChanges(table, dirs, work);
  SideFilesDuringAdds(table, dirs, work);
  table.Print();
}
