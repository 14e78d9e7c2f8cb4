// What tests do to the file services beyond what the game does: close every
// open file at once, and cut writes short as a full disk or a killed process
// would.
#pragma once

#include "platform/files/files.h"

namespace ormen {

struct FilesTesting {
  // CloseFile of every open number.
  static void CloseAll(Files& files);
  // Every write after `bytes` more bytes fails with "Disk full". -1: no limit.
  static void SetWriteLimit(Files& files, long bytes);
};

}  // namespace ormen
