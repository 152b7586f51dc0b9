// A place as tunez-move shows it: every password the client library would
// take from a URI masked, whatever form it is written in.
#include "shown_place.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownPlace, NoPasswordInAnyForm) {
  struct Case {
    const char* place;
    const char* shown;
  };
  const Case cases[] = {
      {"music/tunez.dat", "music/tunez.dat"},
      {"odd\x1b[2Jname\n.dat", "odd?[2Jname?.dat"},
      {"postgresql://me@db.example/cat", "postgresql://me@db.example/cat"},
      {"postgresql://me:pw@db.example:5433/cat",
       "postgresql://me:***@db.example:5433/cat"},
      // The user's part ends at the first '@'; a '?' is part of it.
      {"postgres://me:p?w@h@x/cat", "postgres://me:***@h@x/cat"},
      {"postgresql://me:a:b%40c@h/cat", "postgresql://me:***@h/cat"},
      {"postgresql://127.0.0.1:1/x?password=sekrit2&user=postgres",
       "postgresql://127.0.0.1:1/x?password=***&user=postgres"},
      {"postgresql://h/x?user=u&pass%77ord=s%65krit",
       "postgresql://h/x?user=u&pass%77ord=***"},
      {"postgresql://h/x?sslpassword=key&password=a&password=b",
       "postgresql://h/x?sslpassword=***&password=***&password=***"},
      {"postgresql://me:pw@h/x?password=other",
       "postgresql://me:***@h/x?password=***"},
      // What the client library cannot read is not shown past "://".
      {"postgresql://h/x?PASSWORD=sekrit", "postgresql://***"},
      {"postgresql://me:sekrit@@/%zz?port=x&password", "postgresql://***"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, catalogue::ShownPlace(c.place)) << c.place;
}

}  // namespace
