// Every program against files named tunez.dat that are not a sound
// catalogue: empty, text, another application's database, another
// declaration, cut short, with damaged bytes, a directory, a FIFO, an
// unreadable file. Each must refuse with the status that fits, quickly and
// without a crash, and leave the file as it was; TINIT replaces what is not
// a catalogue. Damage that the open does not read may be met later: then a
// run may show part of its output and end with "30", or, when it never
// reads the damaged page, end normally with exactly what the sound file
// gives.
//
// Unreadable file (mode 000): a program not run as the superuser gets "37"
// at the open. The superuser can read any file, so there the readers TLIST
// and TLIST2 list it normally; the writers still get "37", because the open
// treats a file with no write bit as read-only even for the superuser.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_rows.h"
#include "catalogue_state.h"
#include "escaped.h"
#include "report_text.h"
#include "run_program.h"
#include "sanitizer_build.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::ReportProblems;
using harness::RunProgram;

namespace {

constexpr int kDeadlineMs = kUnderAddressSanitizer ? 3000 : 1000;
constexpr int kItems = 150;
constexpr std::size_t kPage = 4096;

struct Program {
  const char* name;
  const char* input;  // makes the program read, never write
};

// The change and delete programs walk the whole title order: the answers
// N and Y are repeated by Enter alone once the input has run out.
const Program kPrograms[] = {
    {"TINIT", ""},
    {"TUNEZ", ""},
    {"TUNEZCHG", "A\rN\rY\r"},
    {"TUNEZDEL", "A\rN\rY\r"},
    {"TLIST", ""},
    {"TLIST2", ""},
};

// What TINIT does with the file.
enum class Init { kReplaces, kCreates, kRefuses37 };

struct Sound {
  std::string bytes;                 // a catalogue with kItems items
  std::vector<std::string> out;      // each program's output on it
  std::vector<std::string> items;    // Items() of it
};

Sound* g_sound = nullptr;

// The page numbers of one b-tree of the sound catalogue, of one kind
// ("leaf" or "internal"), in file order.
std::vector<int> Pages(const std::string& path, const char* tree,
                       const char* kind) {
  std::vector<int> pages;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT pageno FROM dbstat WHERE name = ?1 AND "
                         "pagetype = ?2 ORDER BY pageno",
                         -1, &s, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(s, 1, tree, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, kind, -1, SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW)
      pages.push_back(sqlite3_column_int(s, 0));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return pages;
}

std::string Flipped(std::string bytes, std::size_t offset,
                    std::size_t count = 1) {
  for (std::size_t i = offset; i < offset + count && i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
  return bytes;
}

// Builds tunez.dat in `dir` from the sound catalogue.
using Maker = void (*)(const TempDir& dir);

void WriteSound(const TempDir& dir, const std::string& bytes) {
  WriteFileBytes(dir.File(), bytes);
}

// Damages one page of a b-tree: `page_offset` within the page, inverted.
void DamagePage(const TempDir& dir, const char* tree, const char* kind,
                bool last, std::size_t page_offset, std::size_t count) {
  WriteSound(dir, g_sound->bytes);
  std::vector<int> pages = Pages(dir.File(), tree, kind);
  ASSERT_FALSE(pages.empty()) << "no " << kind << " page in " << tree
                              << " (is the dbstat table there?)";
  int page = last ? pages.back() : pages.front();
  WriteSound(dir, Flipped(g_sound->bytes,
                          static_cast<std::size_t>(page - 1) * kPage +
                              page_offset,
                          count));
}

struct BrokenFile {
  const char* name;
  Maker make;
  const char* status;  // the status at the open for all but TINIT
  Init init;
  bool met_later;      // the damage may lie where the open does not read
};

const BrokenFile kBrokenFiles[] = {
    {"Missing", [](const TempDir&) {}, "35", Init::kCreates, false},
    {"Empty", [](const TempDir& d) { WriteSound(d, ""); }, "39",
     Init::kReplaces, false},
    {"Text",
     [](const TempDir& d) {
       std::string text;
       for (int i = 0; i < 200; ++i) text += "A line of text, not a file.\n";
       WriteSound(d, text);
     },
     "39", Init::kReplaces, false},
    {"OtherApplicationsDatabase",
     [](const TempDir& d) {
       ExecSql(d.File(),
               "CREATE TABLE songs(id INTEGER PRIMARY KEY, name TEXT);"
               "INSERT INTO songs(name) VALUES('one'), ('two');");
     },
     "39", Init::kReplaces, false},
    {"OtherApplicationId",
     [](const TempDir& d) {
       WriteSound(d, g_sound->bytes);
       ExecSql(d.File(), "PRAGMA application_id = 42");
     },
     "39", Init::kReplaces, false},
    {"ChangedDeclaration",
     [](const TempDir& d) {
       WriteSound(d, g_sound->bytes);
       ExecSql(d.File(),
               "UPDATE key_declaration SET field_length = 31 "
               "WHERE key_number = 2");
     },
     "39", Init::kReplaces, false},
    {"ChangedRecordLength",
     [](const TempDir& d) {
       WriteSound(d, g_sound->bytes);
       ExecSql(d.File(), "UPDATE file_declaration SET record_length = 78");
     },
     "39", Init::kReplaces, false},
    {"CutTo100Bytes",
     [](const TempDir& d) { WriteSound(d, g_sound->bytes.substr(0, 100)); },
     "39", Init::kReplaces, false},
    {"CutToOnePage",
     [](const TempDir& d) { WriteSound(d, g_sound->bytes.substr(0, kPage)); },
     "39", Init::kReplaces, false},
    {"CutInHalf",
     [](const TempDir& d) {
       std::size_t half = g_sound->bytes.size() / 2 / kPage * kPage;
       WriteSound(d, g_sound->bytes.substr(0, half));
     },
     "39", Init::kReplaces, true},
    {"CutMidPage",
     [](const TempDir& d) {
       WriteSound(d, g_sound->bytes.substr(0, g_sound->bytes.size() - 1000));
     },
     "39", Init::kReplaces, true},
    {"HeaderMagicDamaged",
     [](const TempDir& d) { WriteSound(d, Flipped(g_sound->bytes, 0, 4)); },
     "39", Init::kReplaces, false},
    {"HeaderPageSizeDamaged",
     [](const TempDir& d) { WriteSound(d, Flipped(g_sound->bytes, 16)); },
     "39", Init::kReplaces, false},
    {"HeaderApplicationIdDamaged",
     [](const TempDir& d) { WriteSound(d, Flipped(g_sound->bytes, 70)); },
     "39", Init::kReplaces, false},
    {"SchemaPageDamaged",
     [](const TempDir& d) { WriteSound(d, Flipped(g_sound->bytes, 100)); },
     "39", Init::kReplaces, false},
    {"TitleKeyLeafDamaged",
     [](const TempDir& d) { DamagePage(d, "listem_title", "leaf", true, 0, 1); },
     "39", Init::kReplaces, true},
    {"PackageKeyRootDamaged",
     [](const TempDir& d) {
       DamagePage(d, "listem_package", "internal", false, 0, 1);
     },
     "39", Init::kReplaces, true},
    {"ItemLeafCellPointersDamaged",
     [](const TempDir& d) { DamagePage(d, "listem", "leaf", true, 8, 6); },
     "39", Init::kReplaces, true},
    {"ItemLeafCellsDamaged",
     [](const TempDir& d) {
       DamagePage(d, "listem", "leaf", false, kPage - 600, 300);
     },
     "39", Init::kReplaces, true},
    {"Directory",
     [](const TempDir& d) { mkdir(d.File().c_str(), 0755); }, "39",
     Init::kRefuses37, false},
    {"Fifo", [](const TempDir& d) { mkfifo(d.File().c_str(), 0644); }, "39",
     Init::kRefuses37, false},
    {"Unreadable",
     [](const TempDir& d) {
       WriteSound(d, g_sound->bytes);
       chmod(d.File().c_str(), 0);
     },
     "37", Init::kRefuses37, false},
};

void PrintTo(const BrokenFile& f, std::ostream* os) { *os << f.name; }
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// The file as it is: its type, mode and bytes, and what lies beside it.
std::string FileState(const TempDir& dir) {
  struct stat st;
  if (lstat(dir.File().c_str(), &st) != 0) return "no file; " + dir.Listing();
  char head[64];
  std::snprintf(head, sizeof head, "type %o mode %o size %lld; ",
                static_cast<unsigned>(st.st_mode & S_IFMT),
                static_cast<unsigned>(st.st_mode & 07777),
                static_cast<long long>(st.st_size));
  std::string state = head + dir.Listing();
  if (S_ISREG(st.st_mode)) {
    // Read it even when its mode says no (as the superuser can).
    chmod(dir.File().c_str(), 0600);
    state += "; bytes " + std::to_string(std::hash<std::string>()(
                              ReadFileBytes(dir.File())));
    chmod(dir.File().c_str(), st.st_mode & 07777);
  }
  return state;
}

class BrokenFileRun
    : public testing::TestWithParam<std::tuple<BrokenFile, Program>> {
 protected:
  static void SetUpTestSuite() {
    g_sound = new Sound;
    TempDir dir;
    ProcessResult init = RunProgram(dir.path(), "TINIT", "", 20000);
    ASSERT_EQ(0, init.exit_code) << init.err;
    const char* packages[] = {"CD", "LP", "CASSETTE", "RECORD"};
    // Titles and packages in an order other than the numbers'.
    for (int i = 1; i <= kItems; ++i) {
      char number[8], title[16], artist[16];
      std::snprintf(number, sizeof number, "%05d", i);
      std::snprintf(title, sizeof title, "TITLE %03d", (i * 37) % 151);
      std::snprintf(artist, sizeof artist, "ARTIST %d", i);
      PlaceItem(dir.File(), number, title, packages[i % 4], artist);
    }
    g_sound->bytes = ReadFileBytes(dir.File());
    g_sound->items = Items(dir.File());
    ASSERT_EQ(static_cast<std::size_t>(kItems + 1), g_sound->items.size());
    for (const Program& p : kPrograms) {
      WriteFileBytes(dir.File(), g_sound->bytes);
      ProcessResult run = RunProgram(dir.path(), p.name, p.input, 20000);
      g_sound->out.push_back(run.out);
      if (std::string(p.name) != "TINIT") {
        ASSERT_EQ(0, run.exit_code) << p.name << " on the sound file: " << run.err;
        ASSERT_TRUE(g_sound->bytes == ReadFileBytes(dir.File()))
            << p.name << " changed the sound file";
      }
    }
  }

  static void TearDownTestSuite() {
    delete g_sound;
    g_sound = nullptr;
  }

  std::string SoundOutput(const Program& program) {
    for (std::size_t i = 0; i < std::size(kPrograms); ++i)
      if (std::string(kPrograms[i].name) == program.name) return g_sound->out[i];
    return "";
  }

  TempDir dir_;
};

TEST_P(BrokenFileRun, RefusedQuicklyAndLeftAsItWas) {
  const BrokenFile& file = std::get<0>(GetParam());
  const Program& program = std::get<1>(GetParam());
  file.make(dir_);
  ASSERT_FALSE(HasFatalFailure());
  if (file.met_later) {
    // Make sure the damage is real: SQLite finds it in a copy.
    TempDir scratch;
    WriteFileBytes(scratch.File(), ReadFileBytes(dir_.File()));
    ASSERT_NE("ok", IntegrityCheck(scratch.File()));
  }
  std::string before = FileState(dir_);

  ProcessResult run = RunProgram(dir_.path(), program.name, program.input,
                             kDeadlineMs);
  ASSERT_FALSE(run.timed_out) << program.name << " did not end within "
                              << kDeadlineMs << " ms (a hang?)";
  ASSERT_EQ(0, run.term_signal) << program.name << " was killed by signal "
                                << run.term_signal << "\n" << run.err;

  std::string program_name = program.name;
  bool root = geteuid() == 0;
  std::string status = file.status;

  if (program_name == "TINIT") {
    if (file.init == Init::kRefuses37) {
      EXPECT_EQ(99, run.exit_code);
      EXPECT_EQ("", ReportProblems(run.err, "37", "TINIT"));
      EXPECT_EQ(before, FileState(dir_));
    } else {
      // Created, or replaced by a new catalogue holding the seed item.
      EXPECT_EQ(0, run.exit_code) << run.err;
      EXPECT_EQ("", Escaped(run.err));
      EXPECT_EQ("tunez.dat", dir_.Listing());
      EXPECT_EQ("ok", IntegrityCheck(dir_.File()));
      EXPECT_EQ(std::vector<std::string>{kSeedItem}, Items(dir_.File()));
    }
    return;
  }

  std::string sound_out = SoundOutput(program);
  bool reader = program_name == "TLIST" || program_name == "TLIST2";
  if (std::string(file.name) == "Unreadable" && root && reader) {
    // The superuser reads it: listed as the sound file.
    EXPECT_EQ(0, run.exit_code) << run.err;
    EXPECT_EQ(Escaped(sound_out), Escaped(run.out));
    EXPECT_EQ(before, FileState(dir_));
    return;
  }

  // Exactly the two report lines, the second naming the program.
  bool refused = run.exit_code == 99 && run.out.empty() &&
                 ReportProblems(run.err, status, program.name).empty();
  bool failed_later =
      file.met_later && run.exit_code == 99 &&
      ReportProblems(run.err, "30", program.name).empty() &&
      sound_out.compare(0, run.out.size(), run.out) == 0;
  bool never_met = file.met_later && run.exit_code == 0 && run.out == sound_out;
  EXPECT_TRUE(refused || failed_later || never_met)
      << program.name << " exit " << run.exit_code << "; expected status "
      << status << " at the open"
      << (file.met_later ? ", or 30 after part of the sound output, or the "
                           "sound output in full"
                         : "")
      << "\nstderr: " << Escaped(run.err) << "\nstdout: " << Escaped(run.out);
  if (file.met_later)
    std::printf("%s, %s: %s\n", file.name, program.name,
                refused        ? ("status " + status + " at the open").c_str()
                : failed_later ? ("30 after " + std::to_string(run.out.size()) +
                                  " of " + std::to_string(sound_out.size()) +
                                  " bytes of output").c_str()
                : never_met    ? "never read the damage; sound output"
                               : "wrong");
  EXPECT_EQ(before, FileState(dir_)) << "the file or the directory changed";
}

std::string CaseName(
    const testing::TestParamInfo<std::tuple<BrokenFile, Program>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" +
         std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, BrokenFileRun,
                         testing::Combine(testing::ValuesIn(kBrokenFiles),
                                          testing::ValuesIn(kPrograms)),
                         CaseName);

}  // namespace
