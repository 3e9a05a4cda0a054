#include "cli/json_writer.h"

namespace clipray {

std::string JsonLine(const JsonValue& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace clipray
