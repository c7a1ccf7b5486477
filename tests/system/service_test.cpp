#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "system/service.h"

namespace {
std::vector<std::string> g_events;

template <int N>
struct FakeService : System::Service<FakeService<N>> {
  FakeService() {
    // Inside its own constructor a service is not published yet.
    g_events.push_back("create " + std::to_string(N) + (FakeService::Get() == nullptr ? "" : " early"));
    if (N == 3) throw std::runtime_error("boom");
  }
  ~FakeService() { g_events.push_back("destroy " + std::to_string(N) + (FakeService::Get() == this ? "" : " late")); }
};
}  // namespace

TEST(Service, CountedAcquireAndRelease) {
  g_events.clear();
  System::acquire<FakeService<1>>();
  System::acquire<FakeService<1>>();
  ASSERT_NE(FakeService<1>::Get(), nullptr);
  System::release<FakeService<1>>();
  EXPECT_NE(FakeService<1>::Get(), nullptr);
  System::release<FakeService<1>>();
  EXPECT_EQ(FakeService<1>::Get(), nullptr);
  EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "destroy 1"}));
}

TEST(Service, ScopedReferencesUnwindInReverseOrder) {
  g_events.clear();
  try {
    System::ServiceReference<FakeService<1>> a;
    System::ServiceReference<FakeService<2>> b;
    System::ServiceReference<FakeService<3>> c;  // throws
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "create 2", "create 3", "destroy 2", "destroy 1"}));
  EXPECT_EQ(FakeService<1>::Get(), nullptr);
  EXPECT_EQ(FakeService<2>::Get(), nullptr);
  EXPECT_EQ(FakeService<3>::Get(), nullptr);
}
