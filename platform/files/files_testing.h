// What tests do to the file services beyond what the game does: close every
// open file at once, cut writes short as a full disk or a killed process
// would, and stop a save where a slow disk would hold it.
#pragma once

#include <functional>
#include <string>

#include "platform/files/files.h"

namespace ormen {

struct FilesTesting {
  // CloseFile of every open number.
  static void CloseAll(Files& files);
  // Every write after `bytes` more bytes fails with "Disk full". -1: no limit.
  static void SetWriteLimit(Files& files, long bytes);
  // Called in every replacing save with the path of the file it replaces,
  // once its new file is written and before that is synced and renamed into
  // place (ormen-headless --stop-in-save stops the process there). Empty:
  // nothing is called.
  static void SetBeforeSync(std::function<void(const std::string& path)> hook);
};

}  // namespace ormen
