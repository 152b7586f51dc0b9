// The changes on a server: write, rewrite and delete by number, each one
// statement and so one transaction, on disk before the server answers.
#include <cstring>

#include "server/server_catalogue.h"

namespace catalogue {

// Runs a change with the first `count` fields of `area` as its values.
// The read position's page is dropped first: the next read goes on from
// where it was, as the server has the items then.
FileStatus ServerCatalogue::Change(const ServerSql& sql, bool* prepared,
                                   const Listem& area, int count) {
  Park();
  const char* values[4] = {area.number, area.title, area.package, area.artist};
  const int lengths[4] = {sizeof area.number, sizeof area.title,
                          sizeof area.package, sizeof area.artist};
  PgResult done =
      RunPrepared(*pq_, conn_.get(), sql, prepared, count, values, lengths);
  if (!done.Ok()) return Failed(done, Phase::kOperation);
  if (count == 1) return std::strcmp(done.Changed(), "0") == 0 ? kNotFound
                                                              : kSuccess;
  if (done.Rows() == 0) return kNotFound;  // a rewrite of no item
  bool shared = done.Length(0, 0) == 1 && done.Value(0, 0)[0] != 0;
  return shared ? kDuplicateAlternate : kSuccess;
}

FileStatus ServerCatalogue::Write(const Listem& area) {
  return Change(kInsertServerSql, &insert_prepared_, area, 4);
}

FileStatus ServerCatalogue::Rewrite(const Listem& area) {
  return Change(kUpdateServerSql, &update_prepared_, area, 4);
}

FileStatus ServerCatalogue::Delete(const Listem& area) {
  return Change(kRemoveServerSql, &remove_prepared_, area, 1);
}

}  // namespace catalogue
