// The error raised by the publishing code: the test pages.
#pragma once

#include <stdexcept>

namespace clipray {

class PublishError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace clipray
