// The directory tree of the navigator's left panel: the directories of the
// drive in depth-first order, built by a background thread while the user
// already works in the file list.  A complete tree is kept and reused by later
// navigator calls on the same drive.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

constexpr int kTreeMaxEntries = 400;

struct DirTreeEntry {
  std::string name;  // entry 0: the drive's root path; others: one path component
  int32_t depth = 0;
};

struct DirTree {
  // Entries below count are written once by the walker before count grows
  // past them, so readers that load count may read them.
  DirTreeEntry entries[kTreeMaxEntries];
  std::atomic<int32_t> count{1};   // 1 when empty: the root only
  int32_t total = 0;               // count - 1 once the walk has finished
  std::atomic<int32_t> depth{0};   // depth of the directory the walk is in
  std::atomic<bool> ready{false};  // complete: may be drawn
  std::string drive;               // root path of the drive the tree belongs to
  std::thread thread;              // the walker while it runs (or until joined)
  std::atomic<bool> stop{false};   // raised to end the walk early

  ~DirTree();
};

extern DirTree gDirTree;

// The walker's body: records root and its subdirectories depth-first (names
// starting with '.' and symbolic links skipped, unreadable directories left
// empty, the kernel's /proc, /sys and /dev listed but not entered) until
// kTreeMaxEntries entries; then sets total and ready.  A raised stop flag ends
// it early with ready left clear.  The current directory is never changed.
void TreeBuild(const std::string& root);
// Makes the tree belong to root: a tree of another drive is freed; a walk is
// started on its own thread unless the tree is complete or being built.
void TreeStart(const std::string& root);
// Raises the stop flag and waits for the walker to end.
void TreeStop();
// Stops a running walk and empties the tree.
void TreeFree();
// The full path of an entry, ending in '/'.
std::string TreePath(int index);
// The first entry whose path equals path (with or without the final '/'); 0
// when there is none.
int TreeFind(const std::string& path);
