#include "control/explorer_tree.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "system/string_logical.h"
#include "system/file.h"
#include "system/text.h"

namespace Control {
namespace {

namespace fs = std::filesystem;

std::wstring nameOf(const fs::path& path) {
  const fs::path name = path.filename();
  return System::fromNativePath(name.empty() ? path.string() : name.string());
}

// The folder without a trailing separator or dot parts.
fs::path normal(const fs::path& path) {
  fs::path p = path.lexically_normal();
  if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  return p;
}

// The parts below the base, or none when the folder lies outside it.
std::optional<std::vector<fs::path>> partsBelow(const fs::path& base, const fs::path& folder) {
  const fs::path relative = folder.lexically_relative(base);
  if (relative.empty()) return std::nullopt;
  std::vector<fs::path> parts;
  for (const fs::path& part : relative) {
    if (part == "..") return std::nullopt;
    if (part != "." && !part.empty()) parts.push_back(part);
  }
  return parts;
}

void collect(const std::vector<std::unique_ptr<FolderTree::Node>>& nodes, std::vector<FolderTree::Node*>& out) {
  for (const auto& node : nodes) {
    out.push_back(node.get());
    if (node->expanded) collect(node->children, out);
  }
}

std::vector<fs::path> defaultRoots() {
  std::vector<fs::path> paths;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0' && normal(home) != fs::path("/")) paths.push_back(normal(home));
  paths.emplace_back("/");
  return paths;
}

}  // namespace

FolderTree::FolderTree() : FolderTree(defaultRoots()) {}

FolderTree::FolderTree(const std::vector<fs::path>& rootPaths) {
  for (const fs::path& path : rootPaths) {
    auto node = std::make_unique<Node>();
    node->path = normal(path);
    node->name = nameOf(node->path);
    roots.push_back(std::move(node));
  }
}

bool FolderTree::load(Node& node) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(node.path, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error))
    if (it->is_directory(error)) found.push_back(it->path());
  std::vector<std::wstring> before;
  for (const auto& child : node.children) before.push_back(child->name);
  std::vector<std::unique_ptr<Node>> children;
  for (const fs::path& path : found) {
    const std::wstring name = nameOf(path);
    // A folder that stays keeps what was read and expanded below it.
    auto kept = std::find_if(node.children.begin(), node.children.end(),
                             [&](const std::unique_ptr<Node>& child) { return child && child->name == name; });
    if (kept != node.children.end()) {
      children.push_back(std::move(*kept));
      continue;
    }
    auto child = std::make_unique<Node>();
    child->path = path;
    child->name = name;
    child->depth = node.depth + 1;
    children.push_back(std::move(child));
  }
  std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
    return System::compareStringLogical(a->name, b->name) < 0;
  });
  bool changed = !node.loaded || children.size() != before.size();
  for (std::size_t i = 0; !changed && i < children.size(); ++i) changed = before[i] != children[i]->name;
  node.children = std::move(children);
  node.loaded = true;
  return changed;
}

void FolderTree::reveal(const fs::path& folder) {
  const fs::path target = normal(folder);
  current = nullptr;
  // The deepest root that holds the folder.
  Node* root = nullptr;
  std::vector<fs::path> parts;
  for (const auto& candidate : roots) {
    std::optional<std::vector<fs::path>> below = partsBelow(candidate->path, target);
    if (below && (root == nullptr || below->size() < parts.size())) {
      root = candidate.get();
      parts = std::move(*below);
    }
  }
  if (root == nullptr) return;
  Node* node = root;
  for (const fs::path& part : parts) {
    if (!node->loaded) load(*node);
    node->expanded = true;
    const std::wstring name = System::fromNativePath(part.string());
    auto next = std::find_if(node->children.begin(), node->children.end(),
                             [&](const std::unique_ptr<Node>& child) { return child->name == name; });
    if (next == node->children.end()) break;
    node = next->get();
  }
  current = node;
}

void FolderTree::toggle(Node& node) {
  if (!node.loaded) load(node);
  node.expanded = !node.expanded;
}

bool FolderTree::refreshNode(Node& node) {
  if (!node.expanded || !node.loaded) return false;
  bool changed = load(node);
  for (const auto& child : node.children) changed = refreshNode(*child) || changed;
  return changed;
}

bool FolderTree::refresh() {
  const fs::path shown = current != nullptr ? current->path : fs::path();
  bool changed = false;
  for (const auto& root : roots) changed = refreshNode(*root) || changed;
  // The current node may have gone with its parent's old list.
  if (changed && !shown.empty()) reveal(shown);
  return changed;
}

std::vector<FolderTree::Node*> FolderTree::rows() const {
  std::vector<Node*> out;
  collect(roots, out);
  return out;
}

std::int32_t FolderTree::currentRow() const {
  const std::vector<Node*> shown = rows();
  const auto found = std::find(shown.begin(), shown.end(), current);
  return found == shown.end() ? -1 : static_cast<std::int32_t>(found - shown.begin());
}

}  // namespace Control
