/*
 * Puts a wrapper in front of SQLite's default VFS and makes chosen calls on marked files fail. The
 * constructor registers the wrapper as the default; v_open then decides once per file whether it
 * is marked and installs the f_ functions, which forward to the real file stored behind the
 * wrapper's header. The fault, the marker, the counter and the real VFS sit in one process-wide
 * state without a lock, which the callbacks read on each call. Connections opened through the
 * wrapper must therefore be closed before the FaultySqlite is destroyed.
 */
#include "support/faulty_sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace test_support {

namespace {

struct State {
  // Doubles as the active flag: it is set from construction to destruction and null otherwise.
  sqlite3_vfs* real = nullptr;
  SqliteFault fault = SqliteFault::cannot_open;
  std::string marker;
  int faults = 0;
};

State& state() {
  static State s;
  return s;
}

// The file as SQLite sees it: our header, then the real VFS's file.
struct FaultFile {
  // Must stay the first member, because SQLite's sqlite3_file pointer is cast to FaultFile and
  // back.
  sqlite3_file base;
  bool faulty;
  // The real file object starts right after this header. Where the header takes 16 bytes, that is
  // 16 bytes past `this`, in memory that szOsFile made SQLite reserve.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// The real methods cast the pointer they get to their own type, so they must receive this one and
// not the wrapper's.
sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real(); }

// Only the real file is closed; the memory of both objects belongs to SQLite.
int f_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int f_read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  return real_of(f)->pMethods->xRead(real_of(f), p, n, o);
}
int f_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  // The write is refused before any byte reaches the real file. Reads, truncations and syncs of
  // the same file still go through.
  if (reinterpret_cast<FaultFile*>(f)->faulty && state().fault == SqliteFault::disk_full) {
    ++state().faults;
    return SQLITE_FULL;
  }
  return real_of(f)->pMethods->xWrite(real_of(f), p, n, o);
}
int f_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int f_sync(sqlite3_file* f, int flags) { return real_of(f)->pMethods->xSync(real_of(f), flags); }
int f_size(sqlite3_file* f, sqlite3_int64* size) {
  return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int f_lock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xLock(real_of(f), l); }
int f_unlock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xUnlock(real_of(f), l); }
int f_reserved(sqlite3_file* f, int* out) {
  return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int f_control(sqlite3_file* f, int op, void* arg) {
  return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int f_sector(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int f_device(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int f_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int f_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void f_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int f_shm_unmap(sqlite3_file* f, int del) { return real_of(f)->pMethods->xShmUnmap(real_of(f), del); }
int f_fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
  return real_of(f)->pMethods->xFetch(real_of(f), o, n, out);
}
int f_unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return real_of(f)->pMethods->xUnfetch(real_of(f), o, p);
}

// One table per version of the real file's methods.
const sqlite3_io_methods* methods_for(int version) {
  // SQLite reads iVersion to learn which methods exist. A table must not offer shared memory or
  // fetch calls that the real file lacks, or forwarding would go through a missing pointer.
  static sqlite3_io_methods tables[3];
  static bool made = false;
  if (!made) {
    for (int v = 1; v <= 3; ++v) {
      sqlite3_io_methods& m = tables[v - 1];
      m = sqlite3_io_methods{};
      m.iVersion = v;
      m.xClose = f_close;
      m.xRead = f_read;
      m.xWrite = f_write;
      m.xTruncate = f_truncate;
      m.xSync = f_sync;
      m.xFileSize = f_size;
      m.xLock = f_lock;
      m.xUnlock = f_unlock;
      m.xCheckReservedLock = f_reserved;
      m.xFileControl = f_control;
      m.xSectorSize = f_sector;
      m.xDeviceCharacteristics = f_device;
      if (v >= 2) {
        m.xShmMap = f_shm_map;
        m.xShmLock = f_shm_lock;
        m.xShmBarrier = f_shm_barrier;
        m.xShmUnmap = f_shm_unmap;
      }
      if (v >= 3) {
        m.xFetch = f_fetch;
        m.xUnfetch = f_unfetch;
      }
    }
    made = true;
  }
  // Version 2 selects tables[1]; a version above 3 is served as 3, the newest one forwarded here.
  return &tables[std::clamp(version, 1, 3) - 1];
}

// SQLite passes a null name for temporary files, which are never marked. As the match is on a
// substring, the marker a.db also covers a.db-journal and a.db-wal.
bool is_marked(const char* name) {
  return name != nullptr && std::string(name).find(state().marker) != std::string::npos;
}

int v_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* f = reinterpret_cast<FaultFile*>(file);
  // SQLite calls xClose after a failed open if this is set, so it is cleared before the open can
  // be refused.
  f->base.pMethods = nullptr;
  f->faulty = is_marked(name);
  if (f->faulty && state().fault == SqliteFault::cannot_open) {
    ++state().faults;
    return SQLITE_CANTOPEN;
  }
  sqlite3_vfs* real = state().real;
  const int rc = real->xOpen(real, name, f->real(), flags, out_flags);
  // The test is on the methods and not on rc: a real VFS may set them even when its open fails,
  // and SQLite then expects to close the file.
  if (f->real()->pMethods != nullptr) f->base.pMethods = methods_for(f->real()->pMethods->iVersion);
  return rc;
}

// Deletions, like the other VFS calls below, are forwarded for marked files too.
int v_delete(sqlite3_vfs*, const char* name, int sync) {
  return state().real->xDelete(state().real, name, sync);
}
int v_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return state().real->xAccess(state().real, name, flags, out);
}
int v_full(sqlite3_vfs*, const char* name, int n, char* out) {
  return state().real->xFullPathname(state().real, name, n, out);
}
void* v_dlopen(sqlite3_vfs*, const char* name) { return state().real->xDlOpen(state().real, name); }
void v_dlerror(sqlite3_vfs*, int n, char* out) { state().real->xDlError(state().real, n, out); }
// The declaration reads from the inside out: v_dlsym returns a pointer to a function.
void (*v_dlsym(sqlite3_vfs*, void* h, const char* name))(void) {
  return state().real->xDlSym(state().real, h, name);
}
void v_dlclose(sqlite3_vfs*, void* h) { state().real->xDlClose(state().real, h); }
int v_random(sqlite3_vfs*, int n, char* out) { return state().real->xRandomness(state().real, n, out); }
int v_sleep(sqlite3_vfs*, int us) { return state().real->xSleep(state().real, us); }
int v_time(sqlite3_vfs*, double* out) { return state().real->xCurrentTime(state().real, out); }
int v_last_error(sqlite3_vfs*, int n, char* out) {
  return state().real->xGetLastError(state().real, n, out);
}
int v_time64(sqlite3_vfs*, sqlite3_int64* out) {
  return state().real->xCurrentTimeInt64(state().real, out);
}

// SQLite keeps the pointer it is given at registration, so the structure needs static storage.
sqlite3_vfs& faulty_vfs() {
  static sqlite3_vfs vfs{};
  return vfs;
}

}  // namespace

FaultySqlite::FaultySqlite(SqliteFault fault, std::string marker) {
  State& s = state();
  // Checked before anything is changed, so a rejected second object leaves the active one working.
  if (s.real != nullptr) throw std::logic_error("a FaultySqlite is already active");
  // A null name asks for the current default. This has to come before the registration, or the
  // wrapper would find itself and forward in circles.
  s.real = sqlite3_vfs_find(nullptr);
  if (s.real == nullptr) throw std::runtime_error("SQLite has no default VFS");
  s.fault = fault;
  s.marker = std::move(marker);
  s.faults = 0;
  sqlite3_vfs& vfs = faulty_vfs();
  vfs = sqlite3_vfs{};
  vfs.iVersion = 2;
  // Room for both objects: with a header of 16 bytes and a real file of 120, SQLite reserves 136.
  vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + s.real->szOsFile;
  vfs.mxPathname = s.real->mxPathname;
  vfs.zName = "vxl-test-faulty";
  vfs.xOpen = v_open;
  vfs.xDelete = v_delete;
  vfs.xAccess = v_access;
  vfs.xFullPathname = v_full;
  vfs.xDlOpen = v_dlopen;
  vfs.xDlError = v_dlerror;
  vfs.xDlSym = v_dlsym;
  vfs.xDlClose = v_dlclose;
  vfs.xRandomness = v_random;
  vfs.xSleep = v_sleep;
  vfs.xCurrentTime = v_time;
  vfs.xGetLastError = v_last_error;
  vfs.xCurrentTimeInt64 = v_time64;
  // The 1 makes it the default for connections opened from now on; those already open keep their
  // VFS.
  sqlite3_vfs_register(&vfs, 1);
}

FaultySqlite::~FaultySqlite() {
  State& s = state();
  sqlite3_vfs_unregister(&faulty_vfs());
  // The real VFS was never unregistered; registering it again only makes it the default once more.
  sqlite3_vfs_register(s.real, 1);
  s.real = nullptr;
}

int FaultySqlite::faults() const { return state().faults; }

}  // namespace test_support
