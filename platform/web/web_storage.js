// How the game's flushes reach the browser's storage (IndexedDB, through
// Emscripten's IDBFS), and how they fail. A flush (fsync of a file or its
// directory) writes the whole play directory's changes in one transaction and
// waits for it; a transaction the browser refuses (the storage full, the
// database gone) or one that never answers fails the flush with EIO, which the
// game stops on as it stops on a failed fsync on the desktop.
//
// Debian's Emscripten (3.1.6, library_idbfs.js and library_wasi.js) loses
// those failures: its IDBFS hands on `this.error` from arrow functions (always
// undefined, so no error), has no handler for an aborted transaction (a full
// storage aborts at the commit, and its callback never comes), lets the rest
// of a transaction commit after one of its writes failed, and its fd_sync
// hands the game the EIO as a function, which reaches the game as 0. Linked
// after -lidbfs.js, this library replaces IDBFS's syncfs and reconcile and
// the fd_sync import; the rest of IDBFS (its reads and writes of entries,
// the database's layout) stays Emscripten's, so the storage's format is the
// same.
(function () {
  var idbfs = LibraryManager.library.$IDBFS;
  if (!idbfs) throw new Error('web_storage.js is linked after -lidbfs.js');

  // A sync of the play directory: its changes, computed as IDBFS does (by
  // the entries' times), stored all or nothing. `callback(error)` is called
  // once: with null when the transaction committed, with an error when any
  // step failed, the browser aborted it or no answer came within the time
  // limit (the transaction is then aborted, so that a late commit does not
  // store what was told as failed).
  idbfs.syncfs = function (mount, populate, callback) {
    var kLimitMilliseconds = 15000;
    var ended = false;
    var transaction = null;
    var end = function (error) {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      if (error && transaction) {
        try {
          transaction.abort();
        } catch (e) {
          // already committed or aborted
        }
      }
      callback(error);
    };
    var timer = setTimeout(function () {
      end(new Error("the browser's storage did not answer within " + kLimitMilliseconds + ' ms'));
    }, kLimitMilliseconds);
    try {
      IDBFS.getLocalSet(mount, function (error, local) {
        if (error) return end(error);
        IDBFS.getRemoteSet(mount, function (error, remote) {
          if (error || !remote)
            return end(error || new Error("the browser's storage cannot be read"));
          try {
            transaction = IDBFS.reconcile(
              populate ? remote : local,
              populate ? local : remote,
              end,
            );
          } catch (e) {
            end(e);
          }
        });
      });
    } catch (e) {
      end(e);
    }
  };

  // Makes `dst` what `src` is in one readwrite transaction, returned (null
  // when there is nothing to change, after `callback(null)`). Any step that
  // fails aborts the whole transaction, so a sync is stored whole or not at
  // all.
  idbfs.reconcile = function (src, dst, callback) {
    var create = Object.keys(src.entries).filter(function (path) {
      var there = dst.entries[path];
      return !there || src.entries[path]['timestamp'].getTime() != there['timestamp'].getTime();
    });
    var remove = Object.keys(dst.entries).filter(function (path) {
      return !src.entries[path];
    });
    if (create.length + remove.length === 0) {
      callback(null);
      return null;
    }
    var db = src.type === 'remote' ? src.db : dst.db;
    var transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    var failed = false;
    var fail = function (error) {
      if (failed) return;
      failed = true;
      try {
        transaction.abort();
      } catch (e) {
        // aborted already
      }
      callback(error || new Error("the browser's storage failed"));
    };
    var step = function (error) {
      if (error) fail(error);
    };
    transaction.onerror = function (event) {
      fail(event.target.error || transaction.error);
    };
    transaction.onabort = function () {
      fail(transaction.error || new Error("the browser's storage refused the write"));
    };
    transaction.oncomplete = function () {
      if (!failed) callback(null);
    };
    // Directories before the files in them; files removed before their
    // directories.
    create.sort().forEach(function (path) {
      if (dst.type === 'local') {
        var request = store.get(path);
        request.onsuccess = function () {
          if (!failed) IDBFS.storeLocalEntry(path, request.result, step);
        };
      } else {
        IDBFS.loadLocalEntry(path, function (error, entry) {
          if (error) return step(error);
          try {
            store.put(entry, path);
          } catch (e) {
            step(e);
          }
        });
      }
    });
    remove
      .sort()
      .reverse()
      .forEach(function (path) {
        if (dst.type === 'local') {
          IDBFS.removeLocalEntry(path, step);
        } else {
          try {
            store.delete(path);
          } catch (e) {
            step(e);
          }
        }
      });
    return transaction;
  };
})();

mergeInto(LibraryManager.library, {
  // fsync: the storage synced, the game waiting (Asyncify) until it is in
  // the browser's database; EIO when the sync failed. A file system without
  // a sync of its own (the memory's /tmp) has nothing to do. While the page
  // holds the syncs back (Module.ormenPage.syncsHeld: from the start until
  // the first picture, web/storage.js) the flush is only noted, and the
  // page's one sync after the picture stores all of it together; the next
  // flush of the game's own waits for the storage as ever, and stores
  // whatever is still held with it, in the same transaction.
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$FS', '$SYSCALLS'],
  fd_sync: function (fd) {
    var page = Module['ormenPage'];
    if (page && page.syncsHeld) {
      page.syncHeld = true;
      return 0;
    }
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) {
        wakeUp(0);
        return;
      }
      mount.type.syncfs(mount, false, function (error) {
        // EIO: WASI's __WASI_ERRNO_IO, as the game's errno.h has it.
        wakeUp(error ? 29 : 0);
      });
    });
  },
});
