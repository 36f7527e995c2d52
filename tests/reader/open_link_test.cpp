// Links that leave the book: the handler gets the link as one argument,
// unchanged and never interpreted by a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/reader/open_link.h"
#include "tests/reader/recording_handler.h"

namespace {

TEST(OpenLink, HandsTheLinkOverAsOneArgument) {
  RecordingHandler handler;
  ASSERT_TRUE(OpenExternalLink("https://example.org/a b?x=1&y=2"));
  WaitForLinkHandlers();
  EXPECT_EQ(handler.Calls(),
            (std::vector<std::vector<std::string>>{{"https://example.org/a b?x=1&y=2"}}));
}

TEST(OpenLink, ShellMetacharactersArriveUnchangedAndUnexecuted) {
  RecordingHandler handler;
  const std::string marker = handler.Dir() + "/pwned";
  // In a shell, the semicolon, the $( ), the backticks and the > would each create the marker
  // file.
  const std::string link = "x; touch " + marker + " $(touch " + marker + ") `touch " + marker +
                           "` | & > " + marker + " 'q' \"q\" \\ *";
  ASSERT_TRUE(OpenExternalLink(link));
  WaitForLinkHandlers();
  EXPECT_EQ(handler.Calls(), (std::vector<std::vector<std::string>>{{link}}));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(OpenLink, RefusesOptionsEmptyLinksAndAMissingHandler) {
  RecordingHandler handler;
  // With a leading dash, a handler could take the link for an option.
  EXPECT_FALSE(OpenExternalLink("-e"));
  EXPECT_FALSE(OpenExternalLink("--help"));
  EXPECT_FALSE(OpenExternalLink(""));
  WaitForLinkHandlers();
  EXPECT_TRUE(handler.Calls().empty());

  handler.RemoveHandler();
  // An ordinary link, so the refusal comes from the missing handler alone.
  EXPECT_FALSE(OpenExternalLink("https://example.org/"));
  EXPECT_EQ(PendingLinkHandlers(), 0);
}

TEST(OpenLink, FinishedHandlersAreReapedWithoutWaiting) {
  RecordingHandler handler;
  ASSERT_TRUE(OpenExternalLink("mailto:someone@example.org"));
  ASSERT_TRUE(OpenExternalLink("https://example.org/2"));
  WaitForLinkHandlers();
  EXPECT_EQ(PendingLinkHandlers(), 0);
  ReapLinkHandlers();  // nothing left: returns at once
  // Two handlers may run side by side and record in either order, so only the count is certain.
  EXPECT_EQ(handler.Calls().size(), 2u);
}

}  // namespace
