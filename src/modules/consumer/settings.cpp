/*
 * Fills a station's fields from configuration through one table of key suffixes, each tied to a
 * function that reads a single value. The readers defined here replace a field only when they
 * obtain a usable value, so whatever the component held before acts as the default.
 */
#include "modules/consumer/settings.h"

#include <cmath>
#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::consumer {
namespace {

using settings::field;
using settings::Key;

void read_fuel_item(const Config& config, const std::string& key, ConsumerComponent& consumer) {
  if (auto item = inventory::get_item_type_setting(config, key)) consumer.item_type = *item;
}

// "nan" and "inf" keep the default: a clock that is no number never runs down.
template <double ConsumerComponent::*Member>
void read_seconds(const Config& config, const std::string& key, ConsumerComponent& consumer) {
  if (auto v = config.get_f64(key); v && std::isfinite(*v)) consumer.*Member = *v;
}

// The timeout key has two rows because each row writes one field: a setting of 30 puts 30 in both
// `time_left` and `consume_timeout`. Without the first row a fresh station's `time_left` would
// stay 0.
constexpr Key<ConsumerComponent> kConsumerKeys[] = {
    {".consumer.item_type", &read_fuel_item},
    field<&ConsumerComponent::item_count_max>(".consumer.item_count_max"),
    field<&ConsumerComponent::consume_chunk>(".consumer.consume_chunk"),
    field<&ConsumerComponent::consume_speed>(".consumer.consume_speed"),
    {".consumer.consume_timeout", &read_seconds<&ConsumerComponent::time_left>},
    {".consumer.consume_timeout", &read_seconds<&ConsumerComponent::consume_timeout>},
};

}  // namespace

void read_consumer_config(ConsumerComponent& consumer, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kConsumerKeys), consumer, prefix, config);
}

}  // namespace velmoran::modules::consumer
