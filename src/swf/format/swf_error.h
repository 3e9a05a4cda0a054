// The error raised by the SWF writer: a value a record cannot hold, a failed write, a zlib error.
#pragma once

#include <stdexcept>

namespace clipray {

// Raised with a message naming the record or file and the value or reason, such as
// "RECT: value 1073741824 twips is out of range".
class SwfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace clipray
