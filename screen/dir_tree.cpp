// The directory tree and its walking thread.
#include "screen/dir_tree.h"

#include <vector>

#include "platform/dir_walk.h"

DirTree gDirTree;

DirTree::~DirTree() {
  stop = true;
  if (thread.joinable()) thread.join();
}

namespace {

// Kernel file systems under "/" hold thousands of short-lived entries that
// would fill the tree with noise; they are shown but not entered.
bool IsPseudoFileSystem(const std::string& root, int depth, const std::string& name) {
  return root == "/" && depth == 1 && (name == "proc" || name == "sys" || name == "dev");
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Records the subdirectories of dir at the given depth and walks into each;
// false once the walk must end (entries full or stop raised).
bool TreeWalk(const std::string& root, const std::string& dir, int depth) {
  DirTree& t = gDirTree;
  t.depth.store(depth - 1, std::memory_order_relaxed);
  std::vector<std::string> subdirs;
  if (!DirSubdirectories(dir, t.stop, &subdirs)) return !t.stop.load();
  for (const std::string& name : subdirs) {
    if (t.stop.load(std::memory_order_relaxed)) return false;
    int n = t.count.load(std::memory_order_relaxed);
    if (n >= kTreeMaxEntries) return false;
    t.entries[n].name = name;
    t.entries[n].depth = depth;
    t.count.store(n + 1, std::memory_order_release);
    if (IsPseudoFileSystem(root, depth, name)) continue;
    if (!TreeWalk(root, JoinPath(dir, name), depth + 1)) return false;
    t.depth.store(depth - 1, std::memory_order_relaxed);
  }
  return true;
}

void TreeReset(const std::string& root) {
  DirTree& t = gDirTree;
  t.ready.store(false);
  t.entries[0].name = root;
  t.entries[0].depth = 0;
  t.count.store(1);
  t.total = 0;
  t.depth.store(0);
}

}  // namespace

void TreeBuild(const std::string& root) {
  DirTree& t = gDirTree;
  TreeReset(root);
  TreeWalk(root, root, 1);
  if (t.stop.load()) return;
  t.total = t.count.load() - 1;
  t.ready.store(true, std::memory_order_release);
}

void TreeStart(const std::string& root) {
  DirTree& t = gDirTree;
  if (t.drive != root) TreeFree();
  if (t.ready.load(std::memory_order_acquire) || t.thread.joinable()) return;
  TreeReset(root);
  t.drive = root;
  t.stop.store(false);
  t.thread = std::thread(TreeBuild, root);
}

void TreeStop() {
  DirTree& t = gDirTree;
  t.stop.store(true);
  if (t.thread.joinable()) t.thread.join();
  t.stop.store(false);
}

void TreeFree() {
  TreeStop();
  TreeReset("");
  gDirTree.drive.clear();
}

std::string TreePath(int index) {
  const DirTree& t = gDirTree;
  int count = t.count.load(std::memory_order_acquire);
  if (index < 0 || index >= count) index = 0;
  // Walk back to the nearest entry of each smaller depth: those are the
  // directories the entry lies in.
  std::vector<int> chain;
  int depth = t.entries[index].depth;
  if (index > 0) chain.push_back(index);
  for (int j = index - 1; j > 0 && depth > 1; --j) {
    if (t.entries[j].depth < depth) {
      chain.push_back(j);
      depth = t.entries[j].depth;
    }
  }
  std::string path = t.entries[0].name;
  if (path.empty() || path.back() != '/') path += '/';
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += t.entries[*it].name + "/";
  return path;
}

int TreeFind(const std::string& path) {
  std::string wanted = path;
  if (wanted.empty() || wanted.back() != '/') wanted += '/';
  int count = gDirTree.count.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i)
    if (TreePath(i) == wanted) return i;
  return 0;
}
