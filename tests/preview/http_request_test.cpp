/*
 * Checks the HTTP request-head handling used by the preview server: finding where the head ends,
 * reading the request line and header fields, refusing malformed or oversized heads, and answering
 * a Range field against a file size. Each test is a table of inputs and expected results, checked
 * in a loop.
 */
#include "preview/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace clipray {
namespace {

// The end is the offset just past the empty line. "GET / HTTP/1.1" is 14, its CRLF makes 16,
// "Host: a" 23, its CRLF 25, and the final CRLF 27. With bare LF endings, 14+1+7+1+1 gives 24.
// Bytes after the head do not move the end, and no empty line gives nullopt.
TEST(FindHeadEnd, FindsTheEmptyLineInEitherLineEnding) {
  struct Case {
    std::string received;
    std::optional<size_t> end;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", 27},
      {"GET / HTTP/1.1\nHost: a\n\n", 24},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\nextra", 27},
      {"GET / HTTP/1.1\r\nHost: a\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindHeadEnd(c.received), c.end) << c.received;
  }
}

// Field names match regardless of case ("RANGE" is found as "range"), values are trimmed of the
// blanks around them, and a repeated field yields its first value.
TEST(ParseHttpRequest, ReadsTheRequestLineAndFields) {
  std::optional<HttpRequest> request = ParseHttpRequest(
      "GET /t/clip.flv?x=1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\nRANGE:  bytes=0-9 \r\n"
      "Range: second\r\n\r\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->target, "/t/clip.flv?x=1");
  EXPECT_EQ(request->minorVersion, 1);
  EXPECT_EQ(request->Field("host"), "127.0.0.1:80");
  EXPECT_EQ(request->Field("range"), "bytes=0-9");  // the first of two, trimmed
  EXPECT_EQ(request->Field("accept"), std::nullopt);

  // A head with bare LF endings and HTTP/1.0 parses too, giving minorVersion 0.
  request = ParseHttpRequest("HEAD / HTTP/1.0\n\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "HEAD");
  EXPECT_EQ(request->minorVersion, 0);
}

// Any one of these defects makes the whole head refused, not just the bad field.
TEST(ParseHttpRequest, RefusesWhatIsNotAWellFormedHead) {
  const char* cases[] = {
      "",
      "GET / HTTP/1.1\r\n",       // no empty line
      "GET /HTTP/1.1\r\n\r\n",    // two parts
      "GET  / HTTP/1.1\r\n\r\n",  // empty target... and a blank in it
      "GET / HTTP/2.0\r\n\r\n",   // other versions
      "GET / http/1.1\r\n\r\n",
      "G(T / HTTP/1.1\r\n\r\n",                        // not a method
      "GET /a b HTTP/1.1\r\n\r\n",                     // blank inside the target
      "GET /\x7f HTTP/1.1\r\n\r\n",                    // control character in the target
      "GET / HTTP/1.1\r\nHost a\r\n\r\n",              // no colon
      "GET / HTTP/1.1\r\nHo st: a\r\n\r\n",            // blank in the name
      "GET / HTTP/1.1\r\n: a\r\n\r\n",                 // empty name
      "GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n",  // folded line
      "GET / HTTP/1.1\r\nHost: a\x01b\r\n\r\n",        // control character in a value
  };
  for (const char* head : cases) {
    EXPECT_FALSE(ParseHttpRequest(head)) << head;
  }
}

TEST(ParseHttpRequest, RefusesTooManyFieldsAndTooLongHeads) {
  std::string head = "GET / HTTP/1.1\r\n";
  // The loop runs kMaxHeaderFields + 1 times, one field over the limit.
  for (size_t i = 0; i <= kMaxHeaderFields; ++i) head += "X: y\r\n";
  EXPECT_FALSE(ParseHttpRequest(head + "\r\n"));
  // The target alone has kMaxRequestHead characters plus its slash, so the request line by itself
  // is already over the limit.
  EXPECT_FALSE(ParseHttpRequest("GET /" + std::string(kMaxRequestHead, 'a') + " HTTP/1.1\r\n\r\n"));
}

// first and last are inclusive offsets and are checked only when the answer is kPart.
TEST(ParseByteRange, AnswersEachFormOfRange) {
  struct Case {
    const char* field;
    uint64_t size;
    RangeAnswer answer;
    uint64_t first, last;
  };
  // With size 1000, "bytes=-100" is the last 100 bytes, 900 to 999. An end past the file is cut to
  // 999. A start at 1000, or a suffix of 0, is unsatisfiable. Anything that does not parse (blanks
  // around "=", several ranges, another unit, a number too large) falls back to the whole file.
  const Case cases[] = {
      {"bytes=0-99", 1000, RangeAnswer::kPart, 0, 99},
      {"bytes=500-", 1000, RangeAnswer::kPart, 500, 999},
      {"bytes=900-5000", 1000, RangeAnswer::kPart, 900, 999},  // cut at the end
      {"bytes=-100", 1000, RangeAnswer::kPart, 900, 999},
      {"bytes=-5000", 1000, RangeAnswer::kPart, 0, 999},
      {" Bytes=3-3 ", 10, RangeAnswer::kPart, 3, 3},
      {"bytes = 3-3", 10, RangeAnswer::kWholeFile, 0, 0},
      {"bytes=999-999", 1000, RangeAnswer::kPart, 999, 999},
      {"bytes=1000-", 1000, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=-0", 1000, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=0-", 0, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=5-4", 1000, RangeAnswer::kWholeFile, 0, 0},  // malformed: ignored
      {"bytes=0-1,5-6", 1000, RangeAnswer::kWholeFile, 0, 0},
      {"items=0-1", 1000, RangeAnswer::kWholeFile, 0, 0},
      {"bytes=a-1", 1000, RangeAnswer::kWholeFile, 0, 0},
      {"bytes=", 1000, RangeAnswer::kWholeFile, 0, 0},
      {"bytes=-", 1000, RangeAnswer::kWholeFile, 0, 0},
      {"bytes=99999999999999999999-", 1000, RangeAnswer::kWholeFile, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    RangeResult result = ParseByteRange(c.field, c.size);
    EXPECT_EQ(result.answer, c.answer);
    if (c.answer == RangeAnswer::kPart) {
      EXPECT_EQ(result.range.first, c.first);
      EXPECT_EQ(result.range.last, c.last);
    }
  }
}

}  // namespace
}  // namespace clipray
