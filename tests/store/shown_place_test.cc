// A place as tunez-move shows it, and as it leaves it in its own command
// line: every password masked, whatever form it is written in.
#include "shown_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* place;
  const char* shown;   // as shown in messages
  const char* hidden;  // as left in the process's arguments
};

const Case kCases[] = {
    {"music/tunez.dat", "music/tunez.dat", "music/tunez.dat"},
    {"odd\x1b[2Jname\n.dat", "odd?[2Jname?.dat", "odd\x1b[2Jname\n.dat"},
    {"postgresql://me@db.example/cat", "postgresql://me@db.example/cat",
     "postgresql://me@db.example/cat"},
    {"postgresql://me:pw@db.example:5433/cat",
     "postgresql://me:***@db.example:5433/cat",
     "postgresql://me:**@db.example:5433/cat"},
    // A password holds '/', '@', '?' and '#' as they are: everything up to
    // the last '@' before the query is masked.
    {"postgresql://u:abc/def@h/db", "postgresql://u:***@h/db",
     "postgresql://u:***@h/db"},
    {"postgresql://u:abc@def@h/db", "postgresql://u:***@h/db",
     "postgresql://u:***@h/db"},
    {"postgres://me:p?w@h@x/cat", "postgres://me:***@x/cat",
     "postgres://me:***@x/cat"},
    {"postgresql://u:p#w@h/db", "postgresql://u:***@h/db",
     "postgresql://u:***@h/db"},
    {"postgresql://a@b@h/db", "postgresql://***@h/db",
     "postgresql://***@h/db"},
    {"postgresql://me:a:b%40c@h/cat", "postgresql://me:***@h/cat",
     "postgresql://me:***@h/cat"},
    // An '@' in the query is no end of a password; without the library
    // the query is not told apart and more is masked.
    {"postgresql://me:pw@h:1/db?user=x@corp",
     "postgresql://me:***@h:1/db?user=x@corp", "postgresql://me:***@corp"},
    {"postgresql://u:a?sslmode=b@h/db", "postgresql://u:***@h/db",
     "postgresql://u:***@h/db"},
    {"postgresql://127.0.0.1:1/x?password=sekrit2&user=postgres",
     "postgresql://127.0.0.1:1/x?password=***&user=postgres",
     "postgresql://127.0.0.1:1/x?password=***&user=postgres"},
    {"postgresql://h/x?user=u&pass%77ord=s%65krit",
     "postgresql://h/x?user=u&pass%77ord=***",
     "postgresql://h/x?user=u&pass%77ord=***"},
    {"postgresql://h/x?sslpassword=key&password=a&password=b",
     "postgresql://h/x?sslpassword=***&password=***&password=***",
     "postgresql://h/x?sslpassword=***&password=*&password=*"},
    {"postgresql://me:pw@h/x?password=other",
     "postgresql://me:***@h/x?password=***",
     "postgresql://me:***@h/x?password=***"},
    // What the client library cannot read is not shown past "://".
    {"postgresql://h/x?PASSWORD=sekrit", "postgresql://***",
     "postgresql://h/x?PASSWORD=***"},
    {"postgresql://me:sekrit@@/%zz?port=x&password", "postgresql://***",
     "postgresql://me:***@/%zz?port=x&password"},
};

TEST(ShownPlace, NoPasswordInAnyForm) {
  for (const Case& c : kCases)
    EXPECT_EQ(c.shown, catalogue::ShownPlace(c.place)) << c.place;
}

TEST(ShownPlace, HiddenWhereItStands) {
  for (const Case& c : kCases) {
    std::string place = c.place;
    std::vector<char> arg(place.begin(), place.end());
    arg.push_back('\0');
    catalogue::HidePasswordIn(arg.data());
    EXPECT_EQ(c.hidden, std::string(arg.data())) << c.place;
    // The freed bytes are zero, none of the password left behind them.
    for (std::size_t i = std::string(arg.data()).size(); i < arg.size(); ++i)
      EXPECT_EQ('\0', arg[i]) << c.place;
  }
}

}  // namespace
