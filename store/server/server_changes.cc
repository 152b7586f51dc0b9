// The changes on a server: write, rewrite and delete by number, each one
// statement in a unit of its own, on disk before the server answers. A
// rewrite or delete names the item in full, as this program knows it, so
// it never undoes what another program did meanwhile: it then changes no
// row, and the status is "23". Any other count than one is "30".
#include <cstdio>
#include <cstring>

#include "server/server_catalogue.h"
#include "server/server_connect.h"

namespace catalogue {

FileStatus ServerCatalogue::Change(Changing changing, const Listem& area) {
  // The read position's page is dropped first: the next read goes on from
  // where it was, as the server has the items then.
  position_.Park();
  const Listem& known =
      changing != Changing::kWrite && have_seen_ &&
              std::memcmp(seen_.number, area.number, sizeof area.number) == 0
          ? seen_
          : area;
  const char* values[7] = {known.number, known.title,  known.package,
                           known.artist, area.title,   area.package,
                           area.artist};
  const int lengths[7] = {sizeof area.number,  sizeof area.title,
                          sizeof area.package, sizeof area.artist,
                          sizeof area.title,   sizeof area.package,
                          sizeof area.artist};
  unit_.Begin();
  unit_.Add(changing == Changing::kWrite     ? kInsertServerSql
            : changing == Changing::kRewrite ? kUpdateServerSql
                                             : kRemoveServerSql,
            changing == Changing::kRewrite ? 7 : 4, values, lengths);
  FileStatus status = unit_.Run(Phase::kOperation);
  if (!status.Ok()) return status;
  const PgResult& done = unit_.Answer(0);
  // Only a rewrite or delete finds its item gone or changed by another; a
  // write that stored nothing was swallowed by the server.
  if (std::strcmp(done.Changed(), "0") == 0 && changing != Changing::kWrite)
    return kNotFound;
  if (std::strcmp(done.Changed(), "1") != 0) {
    char said[80];
    std::snprintf(said, sizeof said, "the server changed %s items, not one",
                  done.Changed());
    NoteServerMessage(said);
    return kIoFailure;
  }
  have_seen_ = changing != Changing::kDelete;
  seen_ = area;
  if (changing == Changing::kDelete) return kSuccess;
  bool shared = done.Rows() == 1 && done.Length(0, 0) == 1 &&
                done.Value(0, 0)[0] != 0;
  return shared ? kDuplicateAlternate : kSuccess;
}

FileStatus ServerCatalogue::Write(const Listem& area) {
  return Change(Changing::kWrite, area);
}

FileStatus ServerCatalogue::Rewrite(const Listem& area) {
  return Change(Changing::kRewrite, area);
}

FileStatus ServerCatalogue::Delete(const Listem& area) {
  return Change(Changing::kDelete, area);
}

}  // namespace catalogue
