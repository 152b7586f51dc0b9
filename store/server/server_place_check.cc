#include "server/server_place_check.h"

#include <cstring>
#include <string>

#include "server/server_connect.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

// The columns of kPlaceCheckSql's one row.
enum Column {
  kSchema,
  kUsage,
  kCreates,
  kHasListem,
  kListemUnlike,
  kHasDeclaration,
  kDeclarationUnlike,
  kTypeTaken,
  kNamesTaken,
  kReads,
  kChanges,
  kReadOnlySession,
  kPinned,
  kColumns
};

bool Yes(const PgResult& look, Column column) {
  return !look.IsNull(0, column) &&
         std::strcmp(look.Value(0, column), "t") == 0;
}

FileStatus Refused(Finding finding, const std::string& why) {
  NoteServerMessage(why.c_str());
  return StatusOfFinding(finding);
}

}  // namespace

FileStatus JudgePlace(const PgResult& look, KeyedFile::Mode mode, bool* make) {
  *make = false;
  if (look.Rows() != 1 || look.Columns() != kColumns) {
    NoteServerMessage("the server's answer about the schema is not understood");
    return kIoFailure;
  }
  if (look.IsNull(0, kSchema))
    return Refused(Finding::kNoCatalogueThere,
                   "no schema in the search path to keep a catalogue in");
  NoteServerSchema(look.Value(0, kSchema));
  if (!Yes(look, kUsage))
    return Refused(Finding::kRoleMayNotChange,
                   "the role may not use the schema");
  if (!look.IsNull(0, kListemUnlike))
    return Refused(Finding::kNotCatalogue,
                   std::string("listem here ") + look.Value(0, kListemUnlike));
  if (!look.IsNull(0, kDeclarationUnlike))
    return Refused(Finding::kNotCatalogue,
                   std::string("listem_declaration here ") +
                       look.Value(0, kDeclarationUnlike));
  if (!look.IsNull(0, kTypeTaken))
    return Refused(Finding::kNotCatalogue, std::string("a type of the name ") +
                                               look.Value(0, kTypeTaken) +
                                               " stands here");
  bool listem = Yes(look, kHasListem), declaration = Yes(look, kHasDeclaration);
  if (!listem && !declaration) {
    if (mode != KeyedFile::Mode::kOutput)
      return Refused(Finding::kNoCatalogueThere,
                     "no catalogue in this schema (run TINIT first)");
    if (Yes(look, kNamesTaken))
      return Refused(
          Finding::kNotCatalogue,
          "a table or index here has a name the catalogue's would take");
    if (!Yes(look, kCreates))
      return Refused(
          Finding::kRoleMayNotChange,
          "the role may not make the catalogue's tables in the schema");
    *make = true;
    return kSuccess;
  }
  if (!listem || !declaration)
    return Refused(Finding::kNotCatalogue,
                   listem ? "the table listem here has no declaration beside it"
                          : "a declaration here has no table listem beside it");
  bool changes = mode != KeyedFile::Mode::kInput;
  if (changes && std::strcmp(look.Value(0, kReadOnlySession), "on") == 0)
    return Refused(Finding::kRoleMayNotChange, "the session may only read");
  if (!Yes(look, kReads) || (changes && !Yes(look, kChanges)))
    return Refused(Finding::kRoleMayNotChange,
                   "the role may not do what this program needs with the "
                   "catalogue");
  return kSuccess;
}

}  // namespace catalogue
