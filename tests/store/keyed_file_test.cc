// The keyed file layer through its public calls, on real catalogue files;
// the read position's tables on the tests' server as well.
#include "keyed_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "both_kinds.h"
#include "catalogue_rows.h"
#include "file_holder.h"
#include "temp_dir.h"

namespace catalogue {
namespace {

using Mode = KeyedFile::Mode;
using Rel = KeyedFile::Rel;
constexpr KeyedFile::OnFailure kHandBack = KeyedFile::OnFailure::kHandBack;
constexpr CallSite kSite{0};

std::string S(FileStatus s) { return std::string(s.c, 2); }

void Put(char* field, std::size_t width, const char* text) {
  std::memset(field, ' ', width);
  std::memcpy(field, text, std::min(width, std::strlen(text)));
}

Listem Item(const char* number, const char* title, const char* package = "",
            const char* artist = "") {
  Listem item;
  Put(item.number, sizeof item.number, number);
  Put(item.title, sizeof item.title, title);
  Put(item.package, sizeof item.package, package);
  Put(item.artist, sizeof item.artist, artist);
  return item;
}

std::string Number(const Listem& item) { return std::string(item.number, 5); }

// Reads to the end: the numbers read, then the status that ended it.
std::string ReadAll(KeyedFile& file) {
  std::string out;
  Listem area;
  FileStatus s;
  while ((s = file.ReadNext(area, kSite)).Ok())
    out += Number(area) + " ";
  return out + S(s);
}

// A catalogue at `place` holding the seed item and `items`.
void MakeCatalogue(const std::string& place, const std::vector<Listem>& items) {
  KeyedFile file(kHandBack, place.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kOutput, kSite)));
  ASSERT_EQ("00", S(file.Close(kSite)));
  ASSERT_EQ("00", S(file.Open(Mode::kInputOutput, kSite)));
  Listem seed{};
  std::memcpy(seed.number, "00000", 5);
  // A server's open for output has stored the seed already.
  FileStatus seeded = file.Write(seed, kSite);
  ASSERT_TRUE(seeded.Ok() || S(seeded) == "22") << S(seeded);
  for (const Listem& item : items) ASSERT_TRUE(file.Write(item, kSite).Ok());
  ASSERT_EQ("00", S(file.Close(kSite)));
}

class KeyedFileTest : public testing::Test {
 protected:
  void MakeCatalogue(const std::vector<Listem>& items) {
    catalogue::MakeCatalogue(path_, items);
  }

  TempDir dir_;
  std::string path_ = dir_.File();
};

// Titles ABBA GOLD, BAD (twice) and THRILLER, an all-space title and the
// seed; packages CD and LP.
const std::vector<Listem> kShelf = {
    Item("00001", "ABBA GOLD", "CD", "ABBA"),
    Item("00004", "BAD", "LP", "MICHAEL"),
    Item("00002", "BAD", "CD", "MICHAEL"),
    Item("00003", "THRILLER", "CD", "MICHAEL"),
    Item("00005", "", "LP", "NOBODY"),
};

struct StartCase {
  const char* name;
  Key key;
  Rel rel;
  const char* value;  // padded with spaces to the field's width
  std::size_t len;
  const char* expected;  // numbers read in order, then the last status
};

// Each case on a file and on a server: the two kinds read from the same
// positions.
class StartTest
    : public testing::TestWithParam<std::tuple<StartCase, Kind>> {};

TEST_P(StartTest, ReadsFromThePosition) {
  const StartCase& c = std::get<0>(GetParam());
  TestCatalogue catalogue(std::get<1>(GetParam()));
  std::string place = catalogue.place();
  MakeCatalogue(place, kShelf);
  KeyedFile file(kHandBack, place.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kInput, kSite)));
  Listem area = Item("", "", "", "");
  char* field = reinterpret_cast<char*>(&area) + Declaration(c.key).offset;
  Put(field, Declaration(c.key).length, c.value);
  FileStatus started = file.Start(c.key, c.rel, c.len, area, kSite);
  std::string got = started.Ok() ? ReadAll(file) : S(started);
  if (!started.Ok()) got += " then " + S(file.ReadNext(area, kSite));
  EXPECT_EQ(c.expected, got);
}

INSTANTIATE_TEST_SUITE_P(
    Relations, StartTest,
    testing::Combine(testing::Values(
        StartCase{"TitleSpacesSkipSeed", Key::kTitle, Rel::kNotLess, "", 32,
                  "00005 00001 00002 00004 00003 10"},
        StartCase{"TitleBeginning", Key::kTitle, Rel::kNotLess, "BA", 32,
                  "00002 00004 00003 10"},
        StartCase{"TitleNextStored", Key::kTitle, Rel::kNotLess, "CAT", 32,
                  "00003 10"},
        StartCase{"TitleAboveAll", Key::kTitle, Rel::kNotLess, "ZZ", 32,
                  "23 then 46"},
        StartCase{"TitlePartialNotLess", Key::kTitle, Rel::kNotLess, "BAD", 2,
                  "00002 00004 00003 10"},
        StartCase{"TitleEqual", Key::kTitle, Rel::kEqual, "BAD", 32,
                  "00002 00004 00003 10"},
        StartCase{"TitleEqualPartial", Key::kTitle, Rel::kEqual, "BAXX", 2,
                  "00002 00004 00003 10"},
        StartCase{"TitleEqualMissing", Key::kTitle, Rel::kEqual, "BA", 32,
                  "23 then 46"},
        StartCase{"TitleGreater", Key::kTitle, Rel::kGreater, "BAD", 32,
                  "00003 10"},
        StartCase{"TitleGreaterPartial", Key::kTitle, Rel::kGreater, "BAXX",
                  2, "00003 10"},
        StartCase{"PackageSpaces", Key::kPackage, Rel::kNotLess, "", 8,
                  "00001 00002 00003 00004 00005 10"},
        StartCase{"PackageLp", Key::kPackage, Rel::kEqual, "LP", 8,
                  "00004 00005 10"},
        StartCase{"NumberNotLess", Key::kNumber, Rel::kNotLess, "00003", 5,
                  "00003 00004 00005 10"},
        StartCase{"NumberEqual", Key::kNumber, Rel::kEqual, "00000", 5,
                  "00000 00001 00002 00003 00004 00005 10"},
        StartCase{"NumberGreaterLast", Key::kNumber, Rel::kGreater, "00005",
                  5, "23 then 46"}), BothKinds()),
    KindedName());

// Reading on past several pages of a server, with changes between the
// reads: the order goes on from the item read last, as the catalogue then
// holds them, whatever page was on its way. Returns the log of what was
// read and what each change answered.
std::vector<std::string> ReadWithChanges(Kind kind) {
  TestCatalogue c(kind);
  std::vector<PlacedItem> items;
  // Each item as this test last wrote it: a delete names an item in full.
  std::vector<Listem> known(302);
  for (int i = 1; i <= 300; ++i) {
    char number[16], title[16];
    std::snprintf(number, sizeof number, "%05d", i);
    std::snprintf(title, sizeof title, "T%04d", (i * 7) % 150);
    items.push_back({number, title, "CD", "A"});
    known[static_cast<std::size_t>(i)] = Item(number, title, "CD", "A");
  }
  c.Make(items);
  std::string place = c.place();
  KeyedFile file(kHandBack, place.c_str());
  std::vector<std::string> log;
  if (!file.Open(Mode::kInputOutput, kSite).Ok()) return {"<open>"};
  Listem area;
  std::memset(&area, ' ', sizeof area);
  file.Start(Key::kTitle, Rel::kNotLess, 32, area, kSite);
  for (int read = 1; file.ReadNext(area, kSite).Ok() && read < 1000; ++read) {
    log.push_back(std::string(area.number, 5) + std::string(area.title, 5));
    // Now and then the item just read is rewritten (its title moves on
    // ahead), or the one after it in number order deleted.
    auto number = static_cast<std::size_t>(
        std::atoi(std::string(area.number, 5).c_str()));
    if (read % 37 == 0) {
      std::memcpy(area.title, "U", 1);
      log.push_back("rewrite " + std::string(1, file.Rewrite(area, kSite).c[1]));
      known[number] = area;
    } else if (read % 53 == 0) {
      log.push_back("delete " +
                    std::string(1, file.Delete(known[number + 1], kSite).c[1]));
    }
  }
  return log;
}

// The same reading worked out on a sorted set of (title, number): each read
// takes the first item after the one read last, in the set as it is then.
std::vector<std::string> ReadWithChangesByHand() {
  std::set<std::pair<std::string, std::string>> order;  // (title, number)
  std::map<std::string, std::string> title_of;
  for (int i = 1; i <= 300; ++i) {
    char number[16], title[16];
    std::snprintf(number, sizeof number, "%05d", i);
    std::snprintf(title, sizeof title, "T%04d", (i * 7) % 150);
    std::string padded = title + std::string(32 - std::strlen(title), ' ');
    order.insert({padded, number});
    title_of[number] = padded;
  }
  std::vector<std::string> log;
  std::pair<std::string, std::string> last;  // before every title
  for (int read = 1;; ++read) {
    auto next = order.upper_bound(last);
    if (next == order.end() || read >= 1000) break;
    last = *next;
    log.push_back(last.second + last.first.substr(0, 5));
    if (read % 37 == 0) {
      // Every item is on CD, so another holds the rewritten one's package.
      order.erase(last);
      std::string moved = last.first;
      moved[0] = 'U';
      order.insert({moved, last.second});
      title_of[last.second] = moved;
      log.push_back("rewrite 2");
    } else if (read % 53 == 0) {
      char number[16];
      std::snprintf(number, sizeof number, "%05d", std::atoi(last.second.c_str()) + 1);
      auto gone = title_of.find(number);
      log.push_back(gone == title_of.end() ? "delete 3" : "delete 0");
      if (gone == title_of.end()) continue;
      order.erase({gone->second, gone->first});
      title_of.erase(gone);
    }
  }
  return log;
}

class ServerReadPosition : public testing::TestWithParam<Kind> {};

TEST_P(ServerReadPosition, ChangesBetweenReadsOfManyPagesAsOnAFile) {
  std::vector<std::string> expected = ReadWithChangesByHand();
  EXPECT_GT(expected.size(), 300u);
  EXPECT_EQ(expected, ReadWithChanges(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(, ServerReadPosition, BothKinds(),
                         [](const testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::kFile ? "File"
                                                            : "Server";
                         });

TEST_F(KeyedFileTest, ReadsNumberOrderFromOpenThenStops) {
  MakeCatalogue(kShelf);
  KeyedFile file(kHandBack, path_.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kInput, kSite)));
  EXPECT_EQ("00000 00001 00002 00003 00004 00005 10", ReadAll(file));
  Listem area = Item("77777", "KEPT");
  EXPECT_EQ("46", S(file.ReadNext(area, kSite)));
  EXPECT_EQ("77777", Number(area));  // unchanged at the end
}

TEST_F(KeyedFileTest, SeedSortsBeforeSpaces) {
  MakeCatalogue(kShelf);
  KeyedFile file(kHandBack, path_.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kInput, kSite)));
  Listem area{};  // title of 0x00 bytes
  ASSERT_EQ("00", S(file.Start(Key::kTitle, Rel::kNotLess, 32, area, kSite)));
  EXPECT_EQ("00000 00005 00001 00002 00004 00003 10", ReadAll(file));
}

TEST_F(KeyedFileTest, WriteRewriteDeleteStatuses) {
  MakeCatalogue(kShelf);
  KeyedFile file(kHandBack, path_.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kInputOutput, kSite)));
  EXPECT_EQ("00", S(file.Write(Item("00006", "NEW", "TAPE"), kSite)));
  EXPECT_EQ("02", S(file.Write(Item("00007", "BAD", "TAPE2"), kSite)));
  EXPECT_EQ("02", S(file.Write(Item("00008", "OTHER", "CD"), kSite)));
  EXPECT_EQ("22", S(file.Write(Item("00001", "LOST", "X"), kSite)));
  EXPECT_EQ("00", S(file.Rewrite(Item("00006", "RENAMED", "TAPE9"), kSite)));
  EXPECT_EQ("02", S(file.Rewrite(Item("00006", "THRILLER", "TAPE9"), kSite)));
  EXPECT_EQ("23", S(file.Rewrite(Item("00099", "NONE"), kSite)));
  EXPECT_EQ("00", S(file.Delete(Item("00008", ""), kSite)));
  EXPECT_EQ("23", S(file.Delete(Item("00008", ""), kSite)));
  ASSERT_EQ("00", S(file.Close(kSite)));
  std::vector<std::string> items = Items(path_);
  ASSERT_EQ(8u, items.size());
  EXPECT_EQ("00001|ABBA GOLD|CD|ABBA", items[1]);  // not overwritten by 22
  EXPECT_EQ("00006|THRILLER|TAPE9|", items[6]);
  EXPECT_EQ("00007|BAD|TAPE2|", items[7]);
}

TEST_F(KeyedFileTest, ChangesDoNotDisturbTheReadOrder) {
  MakeCatalogue(kShelf);
  KeyedFile file(kHandBack, path_.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kInputOutput, kSite)));
  Listem area = Item("", "BAD");
  ASSERT_EQ("00", S(file.Start(Key::kTitle, Rel::kNotLess, 32, area, kSite)));
  ASSERT_EQ("00", S(file.ReadNext(area, kSite)));
  EXPECT_EQ("00002", Number(area));
  // The item read moves to the end of the title order: the next read goes on
  // from where it stood, and meets it again at its new place.
  Put(area.title, 32, "ZULU");
  ASSERT_TRUE(file.Rewrite(area, kSite).Ok());
  ASSERT_EQ("00", S(file.ReadNext(area, kSite)));
  EXPECT_EQ("00004", Number(area));
  ASSERT_EQ("00", S(file.Delete(area, kSite)));
  EXPECT_EQ("00003 00002 10", ReadAll(file));

  // A delete of the item a Start found: the read goes on with the next.
  area = Item("", "ABBA");
  ASSERT_EQ("00", S(file.Start(Key::kTitle, Rel::kNotLess, 32, area, kSite)));
  ASSERT_EQ("00", S(file.Delete(Item("00001", ""), kSite)));
  EXPECT_EQ("00003 00002 10", ReadAll(file));
}

TEST_F(KeyedFileTest, CallsNotAllowedInTheMode) {
  MakeCatalogue(kShelf);
  Listem area = Item("00001", "ABBA GOLD");
  struct Case {
    int mode;  // -1 not open, else a Mode
    const char* expected;  // read, start, write, rewrite, delete
  } cases[] = {
      {-1, "47 47 48 49 49"},
      {static_cast<int>(Mode::kInput), "00 00 48 49 49"},
      {static_cast<int>(Mode::kOutput), "47 47 00 49 49"},
  };
  for (const Case& c : cases) {
    KeyedFile file(kHandBack, path_.c_str());
    if (c.mode >= 0) {
      ASSERT_EQ("00", S(file.Open(static_cast<Mode>(c.mode), kSite)));
    }
    std::string got = S(file.ReadNext(area, kSite)) + " " +
                      S(file.Start(Key::kTitle, Rel::kNotLess, 32, area,
                                   kSite)) +
                      " " + S(file.Write(Item("00009", "X"), kSite)) + " " +
                      S(file.Rewrite(area, kSite)) + " " +
                      S(file.Delete(area, kSite));
    EXPECT_EQ(c.expected, got) << "mode " << c.mode;
  }
  KeyedFile file(kHandBack, path_.c_str());
  EXPECT_EQ("42", S(file.Close(kSite)));
  ASSERT_EQ("00", S(file.Open(Mode::kInput, kSite)));
  EXPECT_EQ("41", S(file.Open(Mode::kInput, kSite)));
  EXPECT_EQ("00", S(file.Close(kSite)));
  EXPECT_EQ("42", S(file.Close(kSite)));
}

// Files an open must refuse, and what it must leave of them.
struct OpenCase {
  const char* name;
  Mode mode;
  const char* expected;
  void (*make)(const std::string& dir, const std::string& path);
};

class OpenTest : public KeyedFileTest,
                 public testing::WithParamInterface<OpenCase> {};

void MakeNothing(const std::string&, const std::string&) {}
void MakeText(const std::string&, const std::string& path) {
  WriteFileBytes(path, "MUSIC TITLE   PACKAGE   ARTIST\n");
}
void MakeEmpty(const std::string&, const std::string& path) {
  WriteFileBytes(path, "");
}
void MakeForeign(const std::string&, const std::string& path) {
  ExecSql(path, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);");
}
void MakeDirectory(const std::string&, const std::string& path) {
  mkdir(path.c_str(), 0755);
}
void MakeFifo(const std::string&, const std::string& path) {
  mkfifo(path.c_str(), 0644);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, OpenTest,
    testing::Values(
        OpenCase{"MissingInput", Mode::kInput, "35", MakeNothing},
        OpenCase{"MissingInputOutput", Mode::kInputOutput, "35", MakeNothing},
        OpenCase{"Text", Mode::kInput, "39", MakeText},
        OpenCase{"TextUpdate", Mode::kInputOutput, "39", MakeText},
        OpenCase{"ZeroBytes", Mode::kInput, "39", MakeEmpty},
        OpenCase{"ForeignDatabase", Mode::kInputOutput, "39", MakeForeign},
        OpenCase{"Directory", Mode::kInput, "39", MakeDirectory},
        OpenCase{"Fifo", Mode::kInputOutput, "39", MakeFifo}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(OpenTest, LeavesTheFileAsItWas) {
  const OpenCase& c = GetParam();
  c.make(dir_.path(), path_);
  std::string before = ReadFileBytes(path_);
  std::string listing = dir_.Listing();
  KeyedFile file(kHandBack, path_.c_str());
  EXPECT_EQ(c.expected, S(file.Open(c.mode, kSite)));
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(before, ReadFileBytes(path_));
  EXPECT_EQ(listing, dir_.Listing());  // nothing created beside it
}

TEST_F(KeyedFileTest, ChangedDeclarationIsNotACatalogue) {
  const char* changes[] = {
      "UPDATE key_declaration SET field_length = 31 WHERE key_number = 2",
      "UPDATE file_declaration SET record_length = 78",
      "DELETE FROM key_declaration WHERE key_number = 3",
      "PRAGMA application_id = 7",
      "CREATE TRIGGER t AFTER INSERT ON listem BEGIN SELECT 1; END",
  };
  for (const char* change : changes) {
    MakeCatalogue(kShelf);
    ExecSql(path_, change);
    std::string before = ReadFileBytes(path_);
    KeyedFile file(kHandBack, path_.c_str());
    EXPECT_EQ("39", S(file.Open(Mode::kInputOutput, kSite))) << change;
    EXPECT_EQ(before, ReadFileBytes(path_)) << change;
  }
}

TEST_F(KeyedFileTest, ReadOnlyFileOrDirectoryRefusedAtOpen) {
  MakeCatalogue(kShelf);
  std::string before = ReadFileBytes(path_);
  chmod(path_.c_str(), 0444);
  for (Mode mode : {Mode::kInputOutput, Mode::kOutput}) {
    KeyedFile file(kHandBack, path_.c_str());
    EXPECT_EQ("37", S(file.Open(mode, kSite)));
  }
  KeyedFile reader(kHandBack, path_.c_str());
  EXPECT_EQ("00", S(reader.Open(Mode::kInput, kSite)));  // reading is fine
  reader.Close(kSite);
  chmod(path_.c_str(), 0644);
  chmod(dir_.path().c_str(), 0555);
  KeyedFile file(kHandBack, path_.c_str());
  EXPECT_EQ("37", S(file.Open(Mode::kInputOutput, kSite)));
  chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(before, ReadFileBytes(path_));
}

TEST_F(KeyedFileTest, OutputEmptiesACatalogueAndReplacesAForeignFile) {
  MakeCatalogue(kShelf);
  KeyedFile file(kHandBack, path_.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kOutput, kSite)));
  ASSERT_EQ("00", S(file.Close(kSite)));
  // Closed before any change, it is emptied by the next open in this run,
  // before anything is read; one for input-output takes it over.
  for (Mode next : {Mode::kInput, Mode::kInputOutput}) {
    if (next == Mode::kInputOutput) {
      MakeCatalogue(kShelf);
      ASSERT_EQ("00", S(file.Open(Mode::kOutput, kSite)));
      ASSERT_EQ("00", S(file.Close(kSite)));
    }
    KeyedFile reader(kHandBack, path_.c_str());
    ASSERT_EQ("00", S(reader.Open(next, kSite)));
    Listem area;
    EXPECT_EQ("10", S(reader.ReadNext(area, kSite)));
    ASSERT_EQ("00", S(reader.Close(kSite)));
    EXPECT_TRUE(Items(path_).empty());
  }
  for (auto make : {MakeText, MakeForeign, MakeEmpty}) {
    unlink(path_.c_str());
    make(dir_.path(), path_);
    ASSERT_EQ("00", S(file.Open(Mode::kOutput, kSite)));
    ASSERT_EQ("00", S(file.Close(kSite)));
    ASSERT_EQ("00", S(file.Open(Mode::kInputOutput, kSite)));
    EXPECT_EQ("00", S(file.Write(Item("00001", "A"), kSite)));
    ASSERT_EQ("00", S(file.Close(kSite)));
    EXPECT_EQ(std::vector<std::string>{"00001|A||"}, Items(path_));
  }
  EXPECT_EQ("tunez.dat", dir_.Listing());  // no journal left behind
}

TEST_F(KeyedFileTest, SharingBetweenProcesses) {
  MakeCatalogue(kShelf);
  std::string before = ReadFileBytes(path_);
  struct Case {
    Mode held, wanted;
    const char* expected;
  } cases[] = {
      {Mode::kInput, Mode::kInput, "00"},
      {Mode::kInput, Mode::kInputOutput, "61"},
      {Mode::kInput, Mode::kOutput, "61"},
      {Mode::kInputOutput, Mode::kInput, "61"},
      {Mode::kInputOutput, Mode::kInputOutput, "61"},
  };
  for (const Case& c : cases) {
    FileHolder holder(path_, c.held);
    ASSERT_TRUE(holder.holding());
    KeyedFile file(kHandBack, path_.c_str());
    EXPECT_EQ(c.expected, S(file.Open(c.wanted, kSite)))
        << static_cast<int>(c.held) << " then " << static_cast<int>(c.wanted);
  }
  EXPECT_EQ(before, ReadFileBytes(path_));
}

TEST_F(KeyedFileTest, FileSizeLimitIsNoRoomAndKeepsEarlierItems) {
  MakeCatalogue({});
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    KeyedFile file(kHandBack, path_.c_str());
    if (!file.Open(Mode::kInputOutput, kSite).Ok()) _exit(1);
    for (int i = 1; i < 5000; ++i) {
      char number[6];
      std::snprintf(number, sizeof number, "%05d", i);
      FileStatus s = file.Write(Item(number, number, "CD", "ARTIST"), kSite);
      if (!s.Ok()) {
        std::fprintf(stderr, "status %s\n", S(s).c_str());
        _exit(S(s) == "24" ? 24 : 2);
      }
    }
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(24, WEXITSTATUS(status));
  EXPECT_EQ("ok", IntegrityCheck(path_));
  std::vector<std::string> items = Items(path_);
  ASSERT_GT(items.size(), 1u);
  for (std::size_t i = 1; i < items.size(); ++i) {
    char expected[80];
    std::snprintf(expected, sizeof expected, "%05zu|%05zu|CD|ARTIST", i, i);
    ASSERT_EQ(expected, items[i]);
  }
}

TEST_F(KeyedFileTest, DamageMetLaterIsAnInputOutputFailure) {
  std::vector<Listem> many;
  for (int i = 1; i <= 3000; ++i) {
    char number[6];
    std::snprintf(number, sizeof number, "%05d", i);
    many.push_back(Item(number, number, "CD", "SOMEBODY"));
  }
  MakeCatalogue(many);
  std::string bytes = ReadFileBytes(path_);
  ASSERT_GT(bytes.size(), 40000u);
  for (std::size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
    bytes[i] = static_cast<char>(0xA5);
  WriteFileBytes(path_, bytes);
  KeyedFile file(kHandBack, path_.c_str());
  ASSERT_EQ("00", S(file.Open(Mode::kInput, kSite)));
  std::string got = ReadAll(file);
  EXPECT_EQ("30", got.substr(got.size() - 2));
}

}  // namespace
}  // namespace catalogue

namespace catalogue {
namespace {

// A child writes items one by one and reports each write that returned;
// it is killed at a random moment. Every reported item must be there, the
// file must be sound, and readers must share it again afterwards.
TEST_F(KeyedFileTest, KilledWriterLosesNothingAcknowledged) {
  std::mt19937 random(20261222);
  int rounds = 25;
  int acknowledged_total = 0;
  for (int round = 0; round < rounds; ++round) {
    MakeCatalogue({});
    int acks[2];
    ASSERT_EQ(0, pipe(acks));
    pid_t pid = fork();
    if (pid == 0) {
      close(acks[0]);
      KeyedFile file(kHandBack, path_.c_str());
      if (!file.Open(Mode::kInputOutput, kSite).Ok()) _exit(1);
      for (int i = 1; i < 100000; ++i) {
        char number[6];
        std::snprintf(number, sizeof number, "%05d", i);
        if (!file.Write(Item(number, number, "CD", "ARTIST"), kSite).Ok())
          _exit(2);
        (void)!write(acks[1], "+", 1);
      }
      _exit(0);
    }
    close(acks[1]);
    usleep(std::uniform_int_distribution<int>(0, 30000)(random));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    int acknowledged = 0;
    char buf[4096];
    ssize_t n;
    while ((n = read(acks[0], buf, sizeof buf)) > 0) acknowledged += n;
    close(acks[0]);
    acknowledged_total += acknowledged;

    {
      // The reader comes first: it must take the file as the killed writer
      // left it, log and all.
      KeyedFile reader(kHandBack, path_.c_str());
      ASSERT_EQ("00", S(reader.Open(Mode::kInput, kSite))) << "round " << round;
      FileHolder second(path_, Mode::kInput);  // readers share again
      EXPECT_TRUE(second.holding()) << "round " << round;
    }
    ASSERT_EQ("ok", IntegrityCheck(path_)) << "round " << round;
    std::vector<std::string> items = Items(path_);
    ASSERT_GE(items.size(), static_cast<std::size_t>(acknowledged) + 1);
    ASSERT_LE(items.size(), static_cast<std::size_t>(acknowledged) + 2);
    for (std::size_t i = 1; i < items.size(); ++i) {
      char expected[80];
      std::snprintf(expected, sizeof expected, "%05zu|%05zu|CD|ARTIST", i, i);
      ASSERT_EQ(expected, items[i]) << "round " << round;
    }
    // A killed rollback may leave an emptied journal, which no reader may
    // remove; the next update cleans up after itself.
    KeyedFile updater(kHandBack, path_.c_str());
    ASSERT_EQ("00", S(updater.Open(Mode::kInputOutput, kSite)));
    ASSERT_TRUE(updater.Write(Item("99999", "LAST"), kSite).Ok());
    ASSERT_EQ("00", S(updater.Close(kSite)));
    EXPECT_EQ("tunez.dat", dir_.Listing()) << "round " << round;
  }
  std::printf("%d rounds, %d acknowledged writes, all kept\n", rounds,
              acknowledged_total);
}

}  // namespace
}  // namespace catalogue
