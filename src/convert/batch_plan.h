// Where each source of a batch puts its result, worked out before anything
// converts, so that two sources never share one result.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "request/conversion_request.h"

namespace clipray {

struct BatchPlanOptions {
  OutputFormat format = OutputFormat::kFlvPlayer;
  std::string outputFolder;  // absolute
  // Each source's folder mirrored under the output folder, relative to
  // `sourceRoot`, or when that is empty to the deepest folder the sources share.
  bool keepFolders = false;
  std::string sourceRoot;
};

struct PlannedResult {
  std::string outputFolder;  // where the result's sub-folder goes, without "/" at the end
  // The sub-folder (ending in "/") and the movie; both empty for a
  // time-stamped sub-folder, which is named when its conversion starts.
  std::string folder;
  std::string movie;
  // The earlier source whose result this one would replace, empty when none.
  std::string clashesWith;
};

// One planned result a source, in the sources' order; or the problem when
// --keep-folders cannot place a source (outside the source root).
std::variant<std::vector<PlannedResult>, std::string> PlanBatch(
    const std::vector<std::string>& sources, const BatchPlanOptions& options);

// `path` absolute and lexically normal, relative to the current folder.
std::string AbsolutePath(const std::string& path);

}  // namespace clipray
