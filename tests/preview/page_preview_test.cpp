/*
 * Checks PagePreview, which serves a page's folder over a local HTTP server and returns the page's
 * address. The fixture points the program folder at a temporary one holding an empty
 * Players/ruffle/ruffle.js, since the preview refuses to serve without the runtime. It also sets
 * up two page folders to switch between, and TearDown clears the override.
 */
#include "preview/page_preview.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "platform/special_folders.h"
#include "preview/preview_error.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::TempDir;

bool Accepts(const std::string& url) {
  const uint16_t port = static_cast<uint16_t>(std::stoi(url.substr(17, url.find('/', 17) - 17)));
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

class PagePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(program_ / "Players/ruffle");
    testing::WriteFile(program_ / "Players/ruffle/ruffle.js", "");
    OverrideProgramFolder(program_.path());
    for (const TempDir* folder : {&first_, &second_}) {
      testing::WriteFile(*folder / "clip.html", "<html></html>");
      testing::WriteFile(*folder / "other.html", "<html></html>");
    }
  }
  void TearDown() override { OverrideProgramFolder(""); }

  TempDir program_, first_, second_;
};

TEST_F(PagePreviewTest, OneServerForTheFolderOfTheLastPage) {
  PagePreview preview;
  const std::string clip = preview.AddressOf(first_ / "clip.html");
  EXPECT_EQ(clip.rfind("http://127.0.0.1:", 0), 0u) << clip;
  EXPECT_EQ(clip.substr(clip.size() - 10), "/clip.html");
  // The same folder: the same server.
  const std::string other = preview.AddressOf(first_ / "other.html");
  // Both sides keep the address up to and including the last slash: "other.html" is 10 characters
  // and "clip.html" is 9.
  EXPECT_EQ(other.substr(0, other.size() - 10), clip.substr(0, clip.size() - 9));
  // Another folder: the first server stops.
  const std::string second = preview.AddressOf(second_ / "clip.html");
  EXPECT_NE(second, clip);
  // Switching to another folder must shut the first server, so its port no longer accepts
  // connections.
  EXPECT_FALSE(Accepts(clip));
  EXPECT_TRUE(Accepts(second));
  preview.Stop();
  EXPECT_FALSE(Accepts(second));
}

TEST_F(PagePreviewTest, WithoutTheRuntimeNothingIsServed) {
  std::filesystem::remove_all(program_ / "Players/ruffle");
  PagePreview preview;
  // With the runtime folder removed, asking for an address throws instead of returning one.
  EXPECT_THROW(preview.AddressOf(first_ / "clip.html"), PreviewError);
}

}  // namespace
}  // namespace clipray
