/*
 * Checks the exact text JsonLine produces. It covers how strings are escaped, including control
 * characters, multi-byte UTF-8 and a byte that is not valid UTF-8, and how a JsonValue filled
 * through operator[] is written: on one line, with its keys in the order they were assigned, not
 * sorted.
 */
#include "cli/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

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
                        {"K\xc3\xb6ln", "\"K\xc3\xb6ln\""},
                        {"a\xff.avi", "\"a\xef\xbf\xbd.avi\""}};
  for (const Case& c : cases) EXPECT_EQ(JsonLine(c.text), c.json);
}

TEST(JsonWriter, ObjectOfEveryValueKind) {
  JsonValue object;
  object["file"] = "a.avi";
  object["code"] = 6;
  object["rate"] = 29.97;
  object["ok"] = false;
  object["lines"] = std::vector<std::string>{"Filename: a.avi", "Sound: No"};
  JsonValue source;
  source["width"] = 320;
  object["source"] = source;
  // A NaN has no JSON number form, so it is expected to come out as null.
  object["unknown"] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(JsonLine(object),
            "{\"file\":\"a.avi\",\"code\":6,\"rate\":29.97,\"ok\":false,"
            "\"lines\":[\"Filename: a.avi\",\"Sound: No\"],\"source\":{\"width\":320},"
            "\"unknown\":null}");
}

}  // namespace
}  // namespace clipray
