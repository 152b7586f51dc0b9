// Every program against what another user or an unlucky day can leave where
// tunez.dat is looked for: links to a text file, to a catalogue, to nothing
// and into a read-only directory, a text file with a second hard link, side
// files that are FIFOs, directories, links or another user's, another
// program's database in log mode with its log and index (here and behind a
// link), a catalogue an earlier version left with its log, a co-user who
// may only read after a kill, and a catalogue shared by two users through
// its group. For each: the status, the exit code, and every file's type,
// owner, mode and bytes before and after. TINIT empties a catalogue through
// a link and replaces nothing that is not its own.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "child_process.h"
#include "escaped.h"
#include "report_text.h"
#include "left_by_a_kill.h"
#include "run_program.h"
#include "sanitizer_build.h"
#include "temp_dir.h"
#include "updater_at_work.h"

using harness::ChildProcess;
using harness::Escaped;
using harness::InDir;
using harness::NowMs;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::ReportProblems;

namespace {

namespace fs = std::filesystem;

// A call of the set-up that must work (0): the test fails with the call
// and its error otherwise.
#define SET_UP(call) \
  EXPECT_EQ(0, (call)) << #call << ": " << std::strerror(errno)

constexpr long long kLimitMs = kUnderAddressSanitizer ? 4000 : 1500;

constexpr char kGroup[] = "tzshare";
constexpr char kFirstUser[] = "tzuser1";
constexpr char kSecondUser[] = "tzuser2";

struct Program {
  const char* name;
  const char* input;  // makes the program read, never write
};
const Program kPrograms[] = {
    {"TINIT", ""},           {"TUNEZ", ""},  {"TUNEZCHG", "A\rN\rY\r"},
    {"TUNEZDEL", "A\rN\rY\r"}, {"TLIST", ""}, {"TLIST2", ""},
};

// What the run may do to the files.
enum class Effect {
  kNone,       // every file as it was
  kSeedOnly,   // `target` emptied to the seed item, all else as it was
  kRecovered,  // the killed run's change undone, or the earlier version's
               // log folded in: `recovered_items` there, no live side file
};

struct Place {
  const char* name;
  std::function<void(const TempDir&)> make;
  const char* status[6];  // per program: "" for exit 0, else the status
  Effect tinit_effect;    // what TINIT does, when it ends with 0
  const char* target;     // the catalogue the link or name leads to
  const char* run_as;     // user the programs run as; null: this user
  bool needs_root;
  Effect others_effect = Effect::kNone;
  std::size_t recovered_items = 0;
  // Then the owner (this user) lists the catalogue: every item there.
  std::size_t owner_lists = 0;
};

void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

std::vector<PlacedItem> Shelf() {
  return {{"00001", "ABBEY ROAD", "LP", "BEATLES"},
          {"00002", "BLUE", "CD", "JONI MITCHELL"},
          {"00003", "CLOSER", "LP", "JOY DIVISION"}};
}

// A catalogue with the shelf's items at `relative` inside `dir`.
void CatalogueAt(const TempDir& dir, const std::string& relative) {
  TempDir made;
  MakeCatalogue(made, Shelf());
  fs::create_directories(fs::path(dir.path() + "/" + relative).parent_path());
  WriteFileBytes(dir.path() + "/" + relative, ReadFileBytes(made.File()));
}

void Text(const TempDir& dir, const char* name) {
  WriteFileBytes(dir.File(name), "Shopping list\nmilk\nbread\n");
}

// The log an earlier version left after five adds, on a copy of the shelf.
std::string KilledUpdatersLog() {
  TempDir scratch;
  CatalogueAt(scratch, "tunez.dat");
  LeaveEarlierVersionsLog(scratch.File(), 5);
  return ReadFileBytes(scratch.File("tunez.dat-wal"));
}

// Another program's database in log mode, killed while it wrote: its log
// and its shared index beside it.
void ForeignLoggedDatabase(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                 "CREATE TABLE songs(id INTEGER PRIMARY KEY, name TEXT);"
                 "INSERT INTO songs(name) VALUES('one'), ('two')",
                 nullptr, nullptr, nullptr);
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
}

uid_t UidOf(const char* user) {
  passwd* p = getpwnam(user);
  return p ? p->pw_uid : static_cast<uid_t>(-1);
}
gid_t GidOf(const char* group) {
  struct group* g = getgrnam(group);
  return g ? g->gr_gid : static_cast<gid_t>(-1);
}

// The users a run of these tests made itself (run as one process, not
// through ctest, whose set-up makes them first): removed when it ends.
std::string UsersMadeHere() {
  return "/tmp/tunez-sharing-users-" + std::to_string(getpid());
}

std::string SharingUsersScript(const char* action) {
  return std::string("bash '") + CATALOGUE_TESTS_DIR + "/sharing_users.sh' " +
         action + " '" + UsersMadeHere() + "' >/dev/null 2>&1";
}

class RemoveUsersMadeHere : public testing::Environment {
 public:
  void TearDown() override {
    if (access(UsersMadeHere().c_str(), F_OK) == 0 &&
        std::system(SharingUsersScript("remove").c_str()) != 0)
      std::fprintf(stderr, "the users made here could not be removed\n");
  }
};
const testing::Environment* const g_remove_users =
    testing::AddGlobalTestEnvironment(new RemoveUsersMadeHere);

// Two users who share a catalogue through a group, made once (under a lock
// that every test process takes) when this process may make them and they
// are not there yet. Empty when they are there; else why not.
std::string SharingUsers() {
  static std::string why = [] {
    if (geteuid() != 0) return std::string("not run as root");
    if (getgrnam(kGroup) == nullptr || getpwnam(kFirstUser) == nullptr ||
        getpwnam(kSecondUser) == nullptr) {
      if (std::system(SharingUsersScript("make").c_str()) != 0)
        return std::string("sharing_users.sh failed");
    }
    if (getgrnam(kGroup) == nullptr || getpwnam(kFirstUser) == nullptr ||
        getpwnam(kSecondUser) == nullptr)
      return std::string("groupadd or useradd failed");
    return std::string();
  }();
  return why;
}

std::vector<std::string> AsUser(const char* user) {
  if (user == nullptr) return {};
  std::string reuid = std::string("--reuid=") + user;
  passwd* p = getpwnam(user);
  std::string regid = "--regid=" + std::to_string(p ? p->pw_gid : 65534);
  return {"/usr/bin/setpriv", reuid, regid, "--init-groups"};
}

// Two users of group tzshare in a shared (set-group) directory: the first
// owns the catalogue, the second ran updates that were killed, the last one
// in the middle of a change, so its hot journal lies beside the file, owned
// by the second user.
void GroupShared(const TempDir& dir) {
  std::string shared = dir.path() + "/shared";
  mkdir(shared.c_str(), 0775);
  SET_UP(chown(shared.c_str(), 0, GidOf(kGroup)));
  chmod(shared.c_str(), 02775);
  CatalogueAt(dir, "shared/tunez.dat");
  std::string file = shared + "/tunez.dat";
  SET_UP(chown(file.c_str(), UidOf(kFirstUser), GidOf(kGroup)));
  chmod(file.c_str(), 0664);
  KillUpdaterAfterAdds(shared, 5, AsUser(kSecondUser));
  ASSERT_TRUE(LeaveHotJournal(file, 300));
  SET_UP(chown((file + "-journal").c_str(), UidOf(kSecondUser), GidOf(kGroup)));
  SET_UP(symlink("shared/tunez.dat", dir.File().c_str()));
}

// A sticky directory writable by all, with root's catalogue left by a run
// killed in the middle of a change: its hot journal beside it, or the log
// of an earlier version. The programs run as a user who may only read it.
void LeftForAReader(const TempDir& dir, bool earlier_versions_log) {
  std::string shared = dir.path() + "/shared";
  mkdir(shared.c_str(), 0777);
  chmod(shared.c_str(), 01777);
  CatalogueAt(dir, "shared/tunez.dat");
  std::string file = shared + "/tunez.dat";
  ASSERT_TRUE(earlier_versions_log ? LeaveEarlierVersionsLog(file, 5)
                                   : LeaveHotJournal(file, 300));
  SET_UP(symlink("shared/tunez.dat", dir.File().c_str()));
}

// A sticky directory writable by all, with the catalogue of `owner` and a
// log beside it planted by `planter`, who may not write the catalogue.
void PlantedInStickyDirectory(const TempDir& dir, const char* owner,
                              const char* planter) {
  std::string shared = dir.path() + "/shared";
  mkdir(shared.c_str(), 0777);
  chmod(shared.c_str(), 01777);
  CatalogueAt(dir, "shared/tunez.dat");
  SET_UP(chown((shared + "/tunez.dat").c_str(), UidOf(owner), GidOf("nogroup")));
  std::string wal = shared + "/tunez.dat-wal";
  WriteFileBytes(wal, KilledUpdatersLog());
  SET_UP(chown(wal.c_str(), UidOf(planter), GidOf("nogroup")));
  SET_UP(symlink("shared/tunez.dat", dir.File().c_str()));
}

const char* const kAll39[6] = {"39", "39", "39", "39", "39", "39"};
const char* const kAll0[6] = {"", "", "", "", "", ""};

Place Row(const char* name, std::function<void(const TempDir&)> make,
          const char* const (&status)[6], Effect tinit, const char* target,
          const char* run_as = nullptr, bool needs_root = false) {
  Place p{name, std::move(make), {}, tinit, target, run_as, needs_root};
  for (int i = 0; i < 6; ++i) p.status[i] = status[i];
  return p;
}

std::vector<Place> Places() {
  const char* const link_to_text[6] = {"37", "39", "39", "39", "39", "39"};
  const char* const dangling[6] = {"37", "35", "35", "35", "35", "35"};
  const char* const read_only_dir[6] = {"37", "37", "37", "37", "", ""};
  std::vector<Place> rows = {
      Row("LinkToText",
          [](const TempDir& d) {
            Text(d, "notes.txt");
            SET_UP(symlink("notes.txt", d.File().c_str()));
          },
          link_to_text, Effect::kNone, "notes.txt"),
      Row("LinkToCatalogue",
          [](const TempDir& d) {
            CatalogueAt(d, "shelf/real.dat");
            SET_UP(symlink("shelf/real.dat", d.File().c_str()));
          },
          kAll0, Effect::kSeedOnly, "shelf/real.dat"),
      Row("DanglingLink",
          [](const TempDir& d) { SET_UP(symlink("gone.dat", d.File().c_str())); },
          dangling, Effect::kNone, "gone.dat"),
      Row("LinkIntoReadOnlyDirectory",
          [](const TempDir& d) {
            CatalogueAt(d, "ro/tunez.dat");
            chmod((d.path() + "/ro").c_str(), 0555);
            SET_UP(symlink("ro/tunez.dat", d.File().c_str()));
          },
          read_only_dir, Effect::kNone, "ro/tunez.dat"),
      Row("HardLinkedText",
          [](const TempDir& d) {
            Text(d, "notes.txt");
            SET_UP(link(d.File("notes.txt").c_str(), d.File().c_str()));
          },
          link_to_text, Effect::kNone, "tunez.dat"),
      Row("HardLinkedCatalogue",
          [](const TempDir& d) {
            CatalogueAt(d, "tunez.dat");
            SET_UP(link(d.File().c_str(), d.File("copy.dat").c_str()));
          },
          kAll0, Effect::kSeedOnly, "tunez.dat"),
      Row("FifoJournal",
          [](const TempDir& d) {
            CatalogueAt(d, "tunez.dat");
            mkfifo(d.File("tunez.dat-journal").c_str(), 0666);
          },
          kAll39, Effect::kNone, "tunez.dat"),
      Row("FifoLog",
          [](const TempDir& d) {
            CatalogueAt(d, "tunez.dat");
            mkfifo(d.File("tunez.dat-wal").c_str(), 0666);
          },
          kAll39, Effect::kNone, "tunez.dat"),
      Row("DirectoryLog",
          [](const TempDir& d) {
            CatalogueAt(d, "tunez.dat");
            mkdir(d.File("tunez.dat-wal").c_str(), 0755);
          },
          kAll39, Effect::kNone, "tunez.dat"),
      Row("LinkedJournal",
          [](const TempDir& d) {
            CatalogueAt(d, "tunez.dat");
            Text(d, "notes.txt");
            SET_UP(symlink("notes.txt", d.File("tunez.dat-journal").c_str()));
          },
          kAll39, Effect::kNone, "tunez.dat"),
      Row("DirectoryShm",
          [](const TempDir& d) {
            CatalogueAt(d, "tunez.dat");
            mkdir(d.File("tunez.dat-shm").c_str(), 0755);
          },
          kAll39, Effect::kNone, "tunez.dat"),
      Row("LogOfNobodyBesideRootsCatalogue",
          [](const TempDir& d) {
            PlantedInStickyDirectory(d, "root", "nobody");
          },
          kAll39, Effect::kNone, "shared/tunez.dat", nullptr, true),
      Row("LogOfAnotherUserAsNobody",
          [](const TempDir& d) {
            PlantedInStickyDirectory(d, "nobody", "daemon");
          },
          kAll39, Effect::kNone, "shared/tunez.dat", "nobody", true),
  };
  const char* const planted_without_file[6] = {"39", "35", "35", "35", "35", "35"};
  rows.push_back(Row("LogOfNobodyWhereNoCatalogueIs",
                     [](const TempDir& d) {
                       std::string wal = d.File("tunez.dat-wal");
                       WriteFileBytes(wal, KilledUpdatersLog());
                       SET_UP(chown(wal.c_str(), UidOf("nobody"), GidOf("nogroup")));
                     },
                     planted_without_file, Effect::kNone, "tunez.dat", nullptr,
                     true));
  Place shared = Row("GroupSharedByTwoUsers", GroupShared, kAll0,
                     Effect::kSeedOnly, "shared/tunez.dat", kFirstUser, true);
  shared.others_effect = Effect::kRecovered;
  shared.recovered_items = 4u + 5u;  // seed, shelf, five adds
  rows.push_back(shared);

  // Another program's database, never changed: not even its log is folded
  // in. TINIT leaves it too, since the log would be applied to a new
  // catalogue in its place.
  const char* const foreign[6] = {"37", "39", "39", "39", "39", "39"};
  rows.push_back(Row("ForeignLoggedDatabase",
                     [](const TempDir& d) { ForeignLoggedDatabase(d.File()); },
                     foreign, Effect::kNone, "tunez.dat"));
  rows.push_back(Row("LinkToForeignLoggedDatabase",
                     [](const TempDir& d) {
                       ForeignLoggedDatabase(d.File("songs.db"));
                       SET_UP(symlink("songs.db", d.File().c_str()));
                     },
                     foreign, Effect::kNone, "songs.db"));

  // A catalogue an earlier version left in log mode: converted, its log
  // folded in.
  Place earlier = Row("EarlierVersionsLog",
                      [](const TempDir& d) {
                        CatalogueAt(d, "tunez.dat");
                        ASSERT_TRUE(LeaveEarlierVersionsLog(d.File(), 5));
                      },
                      kAll0, Effect::kSeedOnly, "tunez.dat");
  earlier.others_effect = Effect::kRecovered;
  earlier.recovered_items = 4u + 5u;
  rows.push_back(earlier);

  // A co-user who may only read, after a kill: refused, nothing made or
  // changed, and the owner lists every item afterwards.
  const char* const read_only[6] = {"37", "37", "37", "37", "37", "37"};
  Place journal = Row("HotJournalForAReader",
                      [](const TempDir& d) { LeftForAReader(d, false); },
                      read_only, Effect::kNone, "shared/tunez.dat", "nobody",
                      true);
  journal.owner_lists = 3;
  rows.push_back(journal);
  Place log = Row("EarlierVersionsLogForAReader",
                  [](const TempDir& d) { LeftForAReader(d, true); }, read_only,
                  Effect::kNone, "shared/tunez.dat", "nobody", true);
  log.owner_lists = 3 + 5;
  rows.push_back(log);
  return rows;
}

// Each entry under the directory: its type, owner, mode, and its bytes or
// where it links to; leaving out every name of the file `leave_out`, and
// its log.
std::string Snapshot(const TempDir& dir, const std::string& leave_out = "") {
  struct stat left {};
  bool leaving = !leave_out.empty() && stat(leave_out.c_str(), &left) == 0;
  std::string state;
  std::vector<std::string> lines;
  for (const fs::directory_entry& e :
       fs::recursive_directory_iterator(dir.path())) {
    std::string relative = e.path().lexically_relative(dir.path()).string();
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    if (leaving && ((st.st_dev == left.st_dev && st.st_ino == left.st_ino) ||
                    e.path().string() == leave_out + "-wal" ||
                    e.path().string() == leave_out + "-journal"))
      continue;
    char head[96];
    std::snprintf(head, sizeof head, " type %o mode %o uid %u nlink %u",
                  static_cast<unsigned>(st.st_mode & S_IFMT),
                  static_cast<unsigned>(st.st_mode & 07777),
                  static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_nlink));
    std::string line = relative + head;
    if (S_ISREG(st.st_mode))
      line += " bytes " + std::to_string(std::hash<std::string>()(
                              ReadFileBytes(e.path().string())));
    if (S_ISLNK(st.st_mode)) line += " -> " + fs::read_symlink(e.path()).string();
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) state += line + "\n";
  return state;
}

class HostilePlace
    : public testing::TestWithParam<std::tuple<Place, Program>> {};

TEST_P(HostilePlace, StatusExitAndEveryFile) {
  const Place& place = std::get<0>(GetParam());
  const Program& program = std::get<1>(GetParam());
  std::size_t index = 0;
  while (std::string(kPrograms[index].name) != program.name) ++index;
  if (place.needs_root) {
    if (geteuid() != 0) GTEST_SKIP() << place.name << ": needs root to own files as other users";
    if (place.run_as && std::string(place.run_as) == kFirstUser &&
        !SharingUsers().empty())
      GTEST_SKIP() << place.name << ": no second user: " << SharingUsers();
  }
  TempDir dir;
  chmod(dir.path().c_str(), 0755);  // other users reach the shared folder
  place.make(dir);
  ASSERT_FALSE(HasFatalFailure());
  std::string target = dir.path() + "/" + place.target;
  std::string before = Snapshot(dir);
  std::string before_beside = Snapshot(dir, target);
  if (place.others_effect == Effect::kRecovered) {
    ASSERT_TRUE(fs::exists(target + "-wal") || fs::exists(target + "-journal"))
        << dir.Listing();
  }

  ChildProcess run;
  std::vector<std::string> argv = AsUser(place.run_as);
  argv.push_back(ProgramPath(program.name));
  ASSERT_TRUE(run.Start(InDir(dir.path(), argv)));
  long long start = NowMs();
  run.Send(program.input);
  ProcessResult end = run.Wait(10000);
  long long ms = NowMs() - start;
  ASSERT_FALSE(end.timed_out) << program.name << " hung";
  EXPECT_EQ(0, end.term_signal);

  std::string status = place.status[index];
  if (!status.empty()) {
    EXPECT_LE(ms, kLimitMs) << program.name << " was slow to refuse";
  }
  if (status.empty()) {
    EXPECT_EQ(0, end.exit_code) << Escaped(run.err());
    EXPECT_EQ("", Escaped(run.err()));
  } else {
    EXPECT_EQ(99, end.exit_code);
    EXPECT_EQ("", ReportProblems(run.err(), status, program.name));
    EXPECT_EQ("", Escaped(run.out())) << "shown before the refusal";
  }

  Effect effect = index == 0 && status.empty() ? place.tinit_effect
                  : status.empty()             ? place.others_effect
                                               : Effect::kNone;
  switch (effect) {
    case Effect::kNone:
      EXPECT_EQ(before, Snapshot(dir));
      break;
    case Effect::kSeedOnly:
      EXPECT_EQ(std::vector<std::string>{kSeedItem}, Items(target));
      EXPECT_EQ(before_beside, Snapshot(dir, target));
      break;
    case Effect::kRecovered: {
      EXPECT_EQ(place.recovered_items, Items(target).size());
      EXPECT_FALSE(fs::exists(target + "-wal")) << "the log is still there";
      EXPECT_FALSE(fs::exists(target + "-shm"));
      std::string journal = fs::exists(target + "-journal")
                                ? ReadFileBytes(target + "-journal")
                                : std::string();
      EXPECT_EQ(std::string::npos,
                journal.substr(0, 28).find_first_not_of('\0'))
          << "a live journal is still there";
      EXPECT_EQ(std::string(1, '\1') + '\1',
                ReadFileBytes(target).substr(18, 2))
          << "not in rollback mode";
      break;
    }
  }
  if (effect != Effect::kNone) {
    EXPECT_EQ("ok", IntegrityCheck(target));
  }
  if (place.owner_lists != 0) {
    ProcessResult owner = harness::RunProgram(dir.path(), "TLIST", "", 10000);
    EXPECT_EQ(0, owner.exit_code) << Escaped(owner.err);
    std::string count = "RECORD COUNT: " + std::string(
        5 - std::to_string(place.owner_lists).size(), '0') +
        std::to_string(place.owner_lists);
    EXPECT_NE(std::string::npos, owner.out.find(count)) << Escaped(owner.out);
  }
}

std::string CaseName(
    const testing::TestParamInfo<std::tuple<Place, Program>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" +
         std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(SixPrograms, HostilePlace,
                         testing::Combine(testing::ValuesIn(Places()),
                                          testing::ValuesIn(kPrograms)),
                         CaseName);

// A co-user who may only read runs the README's shell blocks (its sqlite3
// recipes and the programs among them) in the shared directory after a
// kill: nothing beside the catalogue is made or changed, and the owner then
// lists every item.
class ReaderRunsTheReadme : public testing::TestWithParam<bool> {};

TEST_P(ReaderRunsTheReadme, LeavesNothingThatLocksTheOwnerOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  bool earlier_versions_log = GetParam();
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  LeftForAReader(dir, earlier_versions_log);
  ASSERT_FALSE(HasFatalFailure());
  std::string shared = dir.path() + "/shared";
  auto catalogue_files = [&] {
    std::string files, line;
    std::istringstream lines(Snapshot(dir));
    while (std::getline(lines, line))
      if (line.find("tunez.dat") != std::string::npos) files += line + "\n";
    return files;
  };
  std::string before = catalogue_files();
  for (const char* section :
       {"Answers from a file", "Backup, restore and export"}) {
    SCOPED_TRACE(section);
    std::string script = dir.File(("readme-" + std::string(section, 4)).c_str());
    std::string extract =
        "awk -v want='" + std::string(section) +
        "' '/^## / { s = (substr($0, 4) == want); next } "
        "s && /^```sh$/ { b = 1; next } s && /^```/ { b = 0; next } b' '" +
        CATALOGUE_TESTS_DIR + "/../../README.md' > '" + script + "'";
    ASSERT_EQ(0, std::system(extract.c_str()));
    ASSERT_NE("", ReadFileBytes(script));
    std::string run = "cd '" + shared + "' && PATH='" + ProgramPath("TINIT")
        .substr(0, ProgramPath("TINIT").rfind('/')) +
        ":'\"$PATH\" /usr/bin/setpriv --reuid=nobody --regid=nogroup "
        "--clear-groups bash '" + script + "' </dev/null >/dev/null 2>&1";
    int ended = std::system(run.c_str());  // a reader's blocks fail: no -e
    EXPECT_TRUE(WIFEXITED(ended)) << ended;
    EXPECT_EQ(before, catalogue_files());
  }
  struct stat csv;
  ASSERT_EQ(0, stat((shared + "/catalogue.csv").c_str(), &csv))
      << "the recipes did not run";
  EXPECT_EQ(UidOf("nobody"), csv.st_uid);
  ProcessResult owner = harness::RunProgram(dir.path(), "TLIST", "", 10000);
  EXPECT_EQ(0, owner.exit_code) << Escaped(owner.err);
  std::string count = earlier_versions_log ? "RECORD COUNT: 00008"
                                           : "RECORD COUNT: 00003";
  EXPECT_NE(std::string::npos, owner.out.find(count)) << Escaped(owner.out);
}

INSTANTIATE_TEST_SUITE_P(AfterAKill, ReaderRunsTheReadme,
                         testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "EarlierVersionsLog"
                                                          : "HotJournal");
                         });

}  // namespace
