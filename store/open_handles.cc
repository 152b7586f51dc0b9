/*
 * Keeps the open handles in a table of eight slots where null means free, so a ninth handle is
 * refused. The table only borrows its pointers.
 */
#include "open_handles.h"

#include "run_end.h"

namespace catalogue {
namespace {

constexpr int kMaxOpenFiles = 8;
KeyedFile* g_open_files[kMaxOpenFiles];

}  // namespace

bool ListOpen(KeyedFile* file) {
  RegisterEndStep<CloseAllFiles>(EndStage::kCloseFiles);
  for (KeyedFile*& slot : g_open_files) {
    if (slot == nullptr) {
      slot = file;
      return true;
    }
  }
  return false;
}

// Finding no match is normal: under CloseAllFiles, TakeListed has already cleared the slot when
// Release calls this.
void UnlistOpen(KeyedFile* file) {
  for (KeyedFile*& slot : g_open_files)
    if (slot == file) slot = nullptr;
}

KeyedFile* TakeListed() {
  for (KeyedFile*& slot : g_open_files) {
    if (slot == nullptr) continue;
    KeyedFile* file = slot;
    slot = nullptr;
    return file;
  }
  return nullptr;
}

}  // namespace catalogue
