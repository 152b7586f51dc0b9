// Every program against what another user or an unlucky day can leave where
// tunez.dat is looked for: links to a text file, to a catalogue, to nothing
// and into a read-only directory, a text file with a second hard link, side
// files that are FIFOs, directories, links or another user's, and a
// catalogue shared by two users through its group. For each: the status,
// the exit code, and every file's type, owner, mode and bytes before and
// after. TINIT empties a catalogue through a link and replaces nothing that
// is not its own.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "child_process.h"
#include "escaped.h"
#include "report_text.h"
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
  kRecovered,  // the shared log folded into `target`; its items all there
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

// A log left by an updater killed after five adds, on a copy of the shelf.
std::string KilledUpdatersLog() {
  TempDir scratch;
  CatalogueAt(scratch, "tunez.dat");
  return KillUpdaterAfterAdds(scratch.path(), 5);
}

uid_t UidOf(const char* user) {
  passwd* p = getpwnam(user);
  return p ? p->pw_uid : static_cast<uid_t>(-1);
}
gid_t GidOf(const char* group) {
  struct group* g = getgrnam(group);
  return g ? g->gr_gid : static_cast<gid_t>(-1);
}

// Two users who share a catalogue through a group, made once when this
// process may make them. Empty when they are there; else why not.
std::string SharingUsers() {
  static std::string why = [] {
    if (geteuid() != 0) return std::string("not run as root");
    if (getgrnam(kGroup) == nullptr &&
        std::system("groupadd tzshare >/dev/null 2>&1") != 0)
      return std::string("groupadd failed");
    for (const char* user : {kFirstUser, kSecondUser}) {
      if (getpwnam(user) != nullptr) continue;
      std::string add = std::string("useradd -M -N -G tzshare -s /bin/false ") +
                        user + " >/dev/null 2>&1";
      if (std::system(add.c_str()) != 0) return std::string("useradd failed");
    }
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
// owns the catalogue, the second ran an update that was killed, so its log
// lies beside the file, owned by the second user.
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
  rows.push_back(shared);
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
                    e.path().string() == leave_out + "-wal"))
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
    ASSERT_TRUE(fs::exists(target + "-wal")) << dir.Listing();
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
    case Effect::kRecovered:
      EXPECT_EQ(4u + 5u, Items(target).size());  // seed, shelf, five adds
      EXPECT_FALSE(fs::exists(target + "-wal")) << "the log is still there";
      break;
  }
  if (effect != Effect::kNone) {
    EXPECT_EQ("ok", IntegrityCheck(target));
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

}  // namespace
