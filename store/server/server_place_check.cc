/*
 * Turns the one-row answer of kPlaceCheckSql into the status of an open. JudgePlace takes the
 * columns in a fixed order and the first that rules the place out decides, with Refused noting the
 * reason. Later checks lean on what earlier ones settled, such as a schema being there.
 */
#include "server/server_place_check.h"

#include <cstdio>
#include <cstring>

#include "server/server_connect.h"
#include "status_mapping.h"

namespace catalogue {
namespace {

// The columns of kPlaceCheckSql's one row.
enum Column {
  // In the order of the statement's SELECT list, so a column added there needs its place here;
  // kColumns comes out as 13, the width JudgePlace expects.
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

// A null counts as no; the server writes a boolean as t or f in text.
bool Yes(const PgResult& look, Column column) {
  return !look.IsNull(0, column) &&
         std::strcmp(look.Value(0, column), "t") == 0;
}

// The reason is `format` with the server's words `detail` in it: both
// stay text of the program's, never made into code that writes them.
FileStatus Refused(Finding finding, const char* format,
                   const char* detail = "") {
  char why[256];
  std::snprintf(why, sizeof why, format, detail);
  NoteServerMessage(why);
  return StatusOfFinding(finding);
}

}  // namespace

FileStatus JudgePlace(const PgResult& look, KeyedFile::Mode mode, bool* make) {
  *make = false;
  if (look.Rows() != 1 || look.Columns() != kColumns) {
    NoteServerMessage("the server's answer about the schema is not understood");
    return kIoFailure;
  }
  // With no schema found the LEFT JOIN still gives a row, its name null.
  if (look.IsNull(0, kSchema))
    return Refused(Finding::kNoCatalogueThere,
                   "no schema in the search path to keep a catalogue in");
  NoteServerSchema(look.Value(0, kSchema));
  if (!Yes(look, kUsage))
    return Refused(Finding::kRoleMayNotChange,
                   "the role may not use the schema");
  // Null for a missing table as well as a fit one, so text here means something unfit stands: a
  // view gives "listem here is not a plain table".
  if (!look.IsNull(0, kListemUnlike))
    return Refused(Finding::kNotCatalogue, "listem here %s",
                   look.Value(0, kListemUnlike));
  if (!look.IsNull(0, kDeclarationUnlike))
    return Refused(Finding::kNotCatalogue, "listem_declaration here %s",
                   look.Value(0, kDeclarationUnlike));
  if (!look.IsNull(0, kTypeTaken))
    return Refused(Finding::kNotCatalogue, "a type of the name %s stands here",
                   look.Value(0, kTypeTaken));
  bool listem = Yes(look, kHasListem), declaration = Yes(look, kHasDeclaration);
  if (!listem && !declaration) {
    if (mode != KeyedFile::Mode::kOutput)
      return Refused(Finding::kNoCatalogueThere,
                     "no catalogue in this schema (run TINIT first)");
    // Looked at just when tables are to be made: in a standing catalogue listem_pkey is its own
    // index and makes this true.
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
  // Just one of the two is here, so listem alone tells which is missing.
  if (!listem || !declaration)
    return Refused(Finding::kNotCatalogue,
                   listem ? "the table listem here has no declaration beside it"
                          : "a declaration here has no table listem beside it");
  bool changes = mode != KeyedFile::Mode::kInput;
  // This setting reads on or off, not t or f, so Yes would not do.
  if (changes && std::strcmp(look.Value(0, kReadOnlySession), "on") == 0)
    return Refused(Finding::kRoleMayNotChange, "the session may only read");
  if (!Yes(look, kReads) || (changes && !Yes(look, kChanges)))
    return Refused(Finding::kRoleMayNotChange,
                   "the role may not do what this program needs with the "
                   "catalogue");
  return kSuccess;
}

}  // namespace catalogue
