// The error raised by the preview server when it cannot start.
#pragma once

#include <stdexcept>

namespace clipray {

class PreviewError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace clipray
