#include "cli/json_writer.h"

#include <gtest/gtest.h>

namespace clipray {
namespace {

TEST(JsonWriter, EscapesEverythingJsonRequires) {
  struct Case {
    std::string text, json;
  };
  const Case cases[] = {{"plain", "\"plain\""},
                        {"a\"b\\c", "\"a\\\"b\\\\c\""},
                        {"line\r\nnext\t", "\"line\\r\\nnext\\t\""},
                        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
                        {"K\xc3\xb6ln", "\"K\xc3\xb6ln\""}};
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
}

TEST(JsonWriter, ObjectOfEveryValueKind) {
  JsonObject object;
  object.Add("file", "a.avi").Add("code", 6).Add("rate", 29.97).Add("ok", false);
  object.Add("lines", std::vector<std::string>{"Filename: a.avi", "Sound: No"});
  object.AddRaw("source", JsonObject().Add("width", 320).str());
  EXPECT_EQ(object.str(),
            "{\"file\":\"a.avi\",\"code\":6,\"rate\":29.97,\"ok\":false,"
            "\"lines\":[\"Filename: a.avi\",\"Sound: No\"],\"source\":{\"width\":320}}");
}

}  // namespace
}  // namespace clipray
