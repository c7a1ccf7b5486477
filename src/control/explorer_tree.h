#pragma once
// The folder tree beside the explorer's list: the home folder and the file
// system's root as roots, every folder's sub-folders in the logical order
// of names. A folder's sub-folders are read when it is first expanded and
// read again at refresh while it stays expanded; expanded sub-folders keep
// their state across a refresh. Revealing a folder expands the chain from
// the deepest root that holds it down to it and makes it the current one.
// User-interface thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Control {

class FolderTree {
 public:
  struct Node {
    std::filesystem::path path;
    std::wstring name;
    std::int32_t depth = 0;
    bool expanded = false;
    // Its sub-folders were read; until then it may have some.
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;

    bool mayHaveChildren() const { return !loaded || !children.empty(); }
  };

  // The roots: the home folder (when it is not the root itself), then "/".
  FolderTree();
  explicit FolderTree(const std::vector<std::filesystem::path>& rootPaths);

  // Expands down to the folder and makes it current; none when no root
  // holds it (current is then cleared).
  void reveal(const std::filesystem::path& folder);
  // Expands or collapses; a collapsed node keeps what it read.
  void toggle(Node& node);
  // Reads every expanded folder again; true when some list changed.
  bool refresh();
  // The shown nodes, depth first: the roots and the children of expanded
  // nodes.
  std::vector<Node*> rows() const;
  // The row of the current node, or -1.
  std::int32_t currentRow() const;

  std::vector<std::unique_ptr<Node>> roots;
  Node* current = nullptr;
  std::int32_t scrollRow = 0;

 private:
  // True when the list of sub-folders changed.
  static bool load(Node& node);
  static bool refreshNode(Node& node);
};

}  // namespace Control
