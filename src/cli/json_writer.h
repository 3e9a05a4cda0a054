// One-line JSON objects for --inspect --json, in the order of their keys,
// written with nlohmann-json: always valid UTF-8 JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace clipray {

// The text as a JSON string literal, quotes included; bytes that are not
// UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view value);
  JsonObject& Add(std::string_view key, const char* value) {
    return Add(key, std::string_view(value));
  }
  JsonObject& Add(std::string_view key, long long value);
  JsonObject& Add(std::string_view key, int value) {
    return Add(key, static_cast<long long>(value));
  }
  JsonObject& Add(std::string_view key, double value);
  JsonObject& Add(std::string_view key, bool value);
  JsonObject& Add(std::string_view key, const std::vector<std::string>& values);
  // `json` is already a JSON value (a nested object).
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string str() const { return "{" + body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_;
};

}  // namespace clipray
