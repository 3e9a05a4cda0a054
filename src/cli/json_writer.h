// One-line JSON for --json, written with nlohmann-json: objects keep their
// keys in the order they were set, and every line is valid UTF-8 JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace clipray {

using JsonValue = nlohmann::ordered_json;

// `value` on one line. Bytes that are not UTF-8 (a file name may hold any)
// become U+FFFD; a number that is not finite becomes null.
std::string JsonLine(const JsonValue& value);

}  // namespace clipray
