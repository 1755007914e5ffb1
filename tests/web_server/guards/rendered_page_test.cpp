#include "web_server/guards/rendered_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web_server/guards/manual_clock.h"

namespace velmoran::web_server {
namespace rendered_page_cases {

using testing::ManualClock;

// Requests at these times: which get a fresh rendering, which the one
// before; a rendering that fails is kept for nobody.
TEST(RenderedPage, OneRenderingServesEveryRequestOfItsSecond) {
  struct Request {
    double at;           // seconds
    bool fails;          // the rendering, if one is made, fails
    int rendering_seen;  // the number of the rendering answered (0: the failure)
  };
  const std::vector<Request> requests = {
      {0.0, false, 1},   {0.5, false, 1},   {0.999, false, 1}, {1.0, false, 2},  {1.2, false, 2},
      {2.5, true, 0},    {2.6, false, 4},   {3.59, false, 4},  {3.6, false, 5},
  };
  ManualClock clock;
  RenderedPage page(clock.source());
  int renderings = 0;
  for (const Request& r : requests) {
    SCOPED_TRACE(r.at);
    clock.set_seconds(r.at);
    const auto answer = page.get([&]() -> Expected<std::string> {
      ++renderings;
      if (r.fails) return fail("no template");
      return std::to_string(renderings);
    });
    if (r.rendering_seen == 0) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), "no template");
    } else {
      ASSERT_TRUE(answer);
      EXPECT_EQ(**answer, std::to_string(r.rendering_seen));
    }
  }
  EXPECT_EQ(renderings, 5);
}

// The text a request got stays whole while a later second renders anew.
TEST(RenderedPage, AnAnswerKeepsItsTextAfterTheNextRendering) {
  ManualClock clock;
  RenderedPage page(clock.source());
  const auto first = page.get([] { return Expected<std::string>(std::string("first")); });
  clock.set_seconds(1.5);
  const auto second = page.get([] { return Expected<std::string>(std::string("second")); });
  ASSERT_TRUE(first && second);
  EXPECT_EQ(**first, "first");
  EXPECT_EQ(**second, "second");
}

}  // namespace rendered_page_cases
}  // namespace velmoran::web_server
