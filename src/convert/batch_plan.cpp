/*
 * Works out where each source of a batch writes its result before any conversion runs. With folder
 * keeping, each source's folder is taken relative to a root (the given source root, or else the
 * deepest folder all the sources share) and mirrored under the output folder. Results with fixed
 * sub-folder names are checked against one another, and each later clash names the first source
 * that claimed the folder.
 */
#include "convert/batch_plan.h"

#include <filesystem>
#include <map>

#include "convert/result_names.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// The source's folder, absolute and normal.
fs::path SourceFolder(const std::string& source) {
  return fs::path(AbsolutePath(source)).parent_path();
}

// Compares whole path components, not characters, so /a/bc and /a/b share only /a; an empty list
// gives an empty path.
fs::path CommonFolder(const std::vector<std::string>& sources) {
  fs::path common;
  for (size_t i = 0; i < sources.size(); ++i) {
    const fs::path folder = SourceFolder(sources[i]);
    if (i == 0) {
      common = folder;
      continue;
    }
    fs::path shared;
    for (auto a = common.begin(), b = folder.begin();
         a != common.end() && b != folder.end() && *a == *b; ++a, ++b) {
      shared /= *a;
    }
    common = shared;
  }
  return common;
}

// `folder` below `root`, or nothing when it is not inside it.
std::optional<fs::path> Below(const fs::path& folder, const fs::path& root) {
  // An empty result means the two paths cannot be related; "." means the root itself, which maps
  // to an empty path so the result lands directly in the output folder; a leading ".." means
  // outside.
  const fs::path relative = folder.lexically_relative(root);
  if (relative.empty()) return std::nullopt;
  if (relative == ".") return fs::path();
  if (*relative.begin() == "..") return std::nullopt;
  return relative;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // When the absolute path cannot be formed, the path is kept as given.
  if (error) absolute = path;
  std::string normal = absolute.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::variant<std::vector<PlannedResult>, std::string> PlanBatch(
    const std::vector<std::string>& sources, const BatchPlanOptions& options) {
  std::vector<PlannedResult> plan;
  fs::path root;
  if (options.keepFolders) {
    root = options.sourceRoot.empty() ? CommonFolder(sources)
                                      : fs::path(AbsolutePath(options.sourceRoot));
  }
  std::map<std::string, size_t> taken;  // a result's folder -> the first source that has it
  for (size_t i = 0; i < sources.size(); ++i) {
    PlannedResult result;
    fs::path output = options.outputFolder;
    if (options.keepFolders) {
      const std::optional<fs::path> below = Below(SourceFolder(sources[i]), root);
      // The first source outside the root ends planning with this message, and no partial plan is
      // returned.
      if (!below) return sources[i] + " is not inside --source-root " + root.string();
      output /= *below;
    }
    result.outputFolder = AbsolutePath(output.string());
    const std::string name = FileNamePart(sources[i]);
    // A time-stamped sub-folder is named only when its conversion starts, so it leaves folder and
    // movie empty and is never checked for clashes.
    if (!StampedSubFolder(options.format, name)) {
      result.folder = result.outputFolder + "/" + SubFolderName(options.format, name, "") + "/";
      result.movie = OutputFileName(result.folder, name, options.format);
      // emplace keeps the first source's index, so a third source with the same folder is also
      // reported against the first one.
      const auto [first, fresh] = taken.emplace(result.folder, i);
      if (!fresh) result.clashesWith = sources[first->second];
    }
    plan.push_back(std::move(result));
  }
  return plan;
}

}  // namespace clipray
