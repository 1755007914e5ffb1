#include "utils/ip_address.h"

#include <gtest/gtest.h>

namespace velmoran {
namespace ip_address_cases {

TEST(IpAddress, ParsesAndPrintsCanonically) {
  struct Case {
    const char* text;
    const char* canonical;  // nullptr: does not parse
  };
  const Case cases[] = {
      {"10.0.0.1", "10.0.0.1"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"10.0.0.01", nullptr},
      {"256.1.1.1", nullptr},
      {"1.2.3", nullptr},
      {"1.2.3.4.5", nullptr},
      {" 1.2.3.4", nullptr},
      {"1.2.3.4 ", nullptr},
      {"198.51.100.2:8080", nullptr},
      {"[2001:db8::1]", nullptr},
      {"fe80::1%eth0", nullptr},
      {"", nullptr},
      {"::", "::"},
      {"::1", "::1"},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"2001:0db8:0000:0001:0001:0001:0001:0001", "2001:db8:0:1:1:1:1:1"},
      {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
      {"::ffff:a00:1", "::ffff:10.0.0.1"},
      {"1::", "1::"},
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {"1:2:3:4:5:6:7", nullptr},
      {"1::2::3", nullptr},
      {":::", nullptr},
      {"1:", nullptr},
      {":1", nullptr},
      {"12345::", nullptr},
      {"::1.2.3.04", nullptr},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_ip_address(c.text);
    if (!c.canonical) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(to_string(*parsed), c.canonical) << c.text;
    EXPECT_EQ(parse_ip_address(to_string(*parsed)), parsed) << c.text;
  }
}

TEST(IpAddress, MappedIpv6IsNotTheIpv4Address) {
  EXPECT_NE(*parse_ip_address("10.0.0.1"), *parse_ip_address("::ffff:10.0.0.1"));
  EXPECT_NE(std::hash<IpAddress>{}(*parse_ip_address("10.0.0.1")),
            std::hash<IpAddress>{}(*parse_ip_address("::ffff:10.0.0.1")));
}

TEST(IpNetwork, ContainsAddressesOfItsOwnFamilyOnly) {
  const IpNetwork v4 = *parse_ip_network("10.0.0.0/8");
  EXPECT_TRUE(v4.contains(*parse_ip_address("10.255.0.1")));
  EXPECT_FALSE(v4.contains(*parse_ip_address("11.0.0.1")));
  EXPECT_FALSE(v4.contains(*parse_ip_address("::ffff:10.0.0.1")));
  const IpNetwork odd = *parse_ip_network("192.168.1.128/25");
  EXPECT_TRUE(odd.contains(*parse_ip_address("192.168.1.200")));
  EXPECT_FALSE(odd.contains(*parse_ip_address("192.168.1.100")));
  const IpNetwork v6 = *parse_ip_network("2001:db8::/32");
  EXPECT_TRUE(v6.contains(*parse_ip_address("2001:db8:ffff::1")));
  EXPECT_FALSE(v6.contains(*parse_ip_address("10.0.0.1")));
  EXPECT_TRUE(parse_ip_network("0.0.0.0/0")->contains(*parse_ip_address("8.8.8.8")));
  for (const char* bad : {"10.0.0.0", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/08", "10.0.0.0/-1", "x/8"})
    EXPECT_FALSE(parse_ip_network(bad)) << bad;
}

}  // namespace ip_address_cases
}  // namespace velmoran
