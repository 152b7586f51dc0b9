// What a run killed at the worst moment leaves beside a catalogue, made on
// purpose with the engine itself in a child process that ends without a
// word: a hot rollback journal (a change half written into the file), and
// the write-ahead log of an earlier version of the programs, which kept
// the file in log mode while it ran.
#pragma once

#include <string>

// Adds `items` items (numbers from 50000, title "UNFINISHED") in one
// transaction that spills into the catalogue at `db` and is never
// committed: the file is half changed and its journal is hot. True when
// the journal is there with a live header.
bool LeaveHotJournal(const std::string& db, int items);

// Puts the catalogue at `db` in write-ahead log mode, as an earlier version
// did, and adds `items` items (numbers from 60000, title "LOGGED") that
// stay in the log: the file holds none of them and the log is left beside
// it, with no -shm file. True when the log is there.
bool LeaveEarlierVersionsLog(const std::string& db, int items);
