// Answers from a file or a pipe, as a user of this platform writes them:
// lines ended by LF, CR LF or CR give the same answers, the same screen and
// the same catalogue, also when a CR and its LF arrive in two reads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "built_programs.h"
#include "catalogue_rows.h"
#include "escaped.h"
#include "run_program.h"
#include "temp_dir.h"

using harness::Escaped;
using harness::ProcessResult;
using harness::ProgramPath;
using harness::RunProgram;

namespace {

const std::string kSeed = "00000|<0>|<0>|<0>";

// The lines of `lines`, each ended by `end`.
std::string Ended(const std::vector<std::string>& lines, const char* end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

struct AnswersFile {
  const char* name;
  const char* program;
  std::vector<std::string> lines;  // a blank line is Enter alone
  std::vector<std::string> rows;   // Items() after the run
};

void PrintTo(const AnswersFile& a, std::ostream* os) { *os << a.name; }

class LineEnds : public testing::TestWithParam<AnswersFile> {};

TEST_P(LineEnds, LfCrLfAndCrGiveTheSameRun) {
  const AnswersFile& a = GetParam();
  std::string screen;
  for (const char* end : {"\r", "\r\n", "\n"}) {
    SCOPED_TRACE(Escaped(end));
    TempDir dir;
    MakeCatalogue(dir, {{"00001", "ABBEY ROAD", "LP", "THE BEATLES"}});
    ProcessResult r = RunProgram(dir.path(), a.program, Ended(a.lines, end));
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ("", Escaped(r.err));
    if (screen.empty()) screen = r.out;  // the CR file: as it always was
    EXPECT_EQ(Escaped(screen), Escaped(r.out));
    EXPECT_EQ(a.rows, Items(dir.File()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LineEnds,
    testing::Values(
        AnswersFile{"AddTwoItemsOneWithABlankLine", "TUNEZ",
                    {"Blue", "", "Joni Mitchell", "y", "Kind of Blue", "cd",
                     "Miles Davis", "n"},
                    {kSeed, "00001|ABBEY ROAD|LP|THE BEATLES",
                     "00002|BLUE||JONI MITCHELL",
                     "00003|KIND OF BLUE|CD|MILES DAVIS"}},
        // A blank line at the field number is Enter alone: zero, so the
        // item is written and the run ends.
        AnswersFile{"ChangeAPackageThenABlankLine", "TUNEZCHG",
                    {"abbey", "y", "2", "cd", ""},
                    {kSeed, "00001|ABBEY ROAD|CD|THE BEATLES"}},
        AnswersFile{"DeleteAfterABlankLineAtTheQuestion", "TUNEZDEL",
                    {"abbey", "", "abbey", "y"},
                    {kSeed}}),
    [](const auto& info) { return std::string(info.param.name); });

// printf 'Abbey Road\nlp\nThe Beatles\ny\n' | TUNEZ: one item, and the
// next one asked for.
TEST(LineFeedFile, StoresOneAnswerALineAndGoesOn) {
  TempDir dir;
  MakeCatalogue(dir, {});
  ProcessResult r =
      RunProgram(dir.path(), "TUNEZ", "Abbey Road\nlp\nThe Beatles\ny\n");
  EXPECT_EQ(0, r.exit_code);
  std::string blank26;  // 25 before the write, one after it
  for (int i = 0; i < 26; ++i) blank26 += " \r\n";
  EXPECT_EQ(Escaped("ENTER MUSIC TITLE.\r\n"
                    "ENTER PACKSGE TYPE (CD, LP, RECORD, Ect.).\r\n"
                    "ENTER ARTIST NAME.\r\n" +
                    blank26 +
                    "ADD ANOTHER MUSIC RECORD (Y/N)?\r\n"
                    " \r\n"
                    "ENTER MUSIC TITLE.\r\n"),
            Escaped(r.out));
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|ABBEY ROAD|LP|THE BEATLES"}),
            Items(dir.File()));
}

// Runs `program` in `dir` without a terminal, writing each piece into its
// standard input only once it has read everything before it, so each piece
// comes in a read of its own. The exit code, or -1.
int RunInPieces(const std::string& dir, const char* program,
                const std::vector<std::string>& pieces) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return -1;
  std::string path = ProgramPath(program);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(path.c_str(), program, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  for (const std::string& piece : pieces) {
    for (int waited = 0; waited < 10000; waited += 5) {
      int unread = 0;
      if (ioctl(in[1], FIONREAD, &unread) != 0 || unread == 0) break;
      poll(nullptr, 0, 5);
    }
    if (write(in[1], piece.data(), piece.size()) !=
        static_cast<ssize_t>(piece.size()))
      break;
  }
  close(in[1]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(LineEndInTwoReads, CrAndItsLfAreOneEnd) {
  TempDir dir;
  MakeCatalogue(dir, {});
  ASSERT_EQ(0, RunInPieces(dir.path(), "TUNEZ",
                           {"abba gold\r", "\ncd\r", "\nabba\r", "\nn\r", "\n"}));
  EXPECT_EQ((std::vector<std::string>{kSeed, "00001|ABBA GOLD|CD|ABBA"}),
            Items(dir.File()));
}

}  // namespace
