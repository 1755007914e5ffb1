#pragma once
// A configuration holding one entity kind's settings section, for the tests
// of the settings readers: {"entities": {"<kind>": <section>}}.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/argconfig/config.h"

namespace velmoran::testing {

inline Config entity_section_config(const std::string& kind, const std::string& section) {
  auto config = Config::from_json_text(R"({"entities": {")" + kind + R"(": )" + section + "}}");
  EXPECT_TRUE(config.has_value()) << section;
  return config ? std::move(config).value() : Config{};
}

// The component as `reader` fills it from the section of `kind` in a
// one-section configuration, starting from `preset`.
template <class Component, class Reader>
Component read_section(Reader reader, const std::string& kind, const std::string& section, Component preset = {}) {
  reader(preset, "entities." + kind, entity_section_config(kind, section));
  return preset;
}

}  // namespace velmoran::testing
