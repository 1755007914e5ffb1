/*
 * Fills a ProducerComponent from the configuration. Each small reader turns one setting into one
 * field and writes nothing when it finds no usable value, so the earlier value stands.
 * `kProducerKeys` ties the readers to their keys, and read_producer_config hands that table to the
 * shared settings code.
 */
#include "modules/producer/settings.h"

#include <cmath>
#include <span>
#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::producer {
namespace {

using settings::Key;

void read_item_type(const Config& config, const std::string& key, ProducerComponent& producer) {
  if (auto item = inventory::get_item_type_setting(config, key)) producer.item_type.value = *item;
}

void read_capacity(const Config& config, const std::string& key, ProducerComponent& producer) {
  if (auto v = settings::get_i32(config, key)) producer.item_count_max.value = *v;
}

void read_speed(const Config& config, const std::string& key, ProducerComponent& producer) {
  if (auto v = settings::get_i32(config, key)) producer.produce_speed = *v;
}

// "nan", "inf" and numbers beyond the 32-bit range keep the default.
void read_modifier(const Config& config, const std::string& key, ProducerComponent& producer) {
  if (auto v = config.get_f64(key); v && std::isfinite(static_cast<float>(*v))) {
    producer.monument_speed_modifier = static_cast<float>(*v);
  }
}

void read_time_left(const Config& config, const std::string& key, ProducerComponent& producer) {
  // An infinite or NaN time would never drop below 0, so the producer would never come due.
  if (auto v = config.get_f64(key); v && std::isfinite(*v)) producer.time_left = *v;
}

void read_period(const Config& config, const std::string& key, ProducerComponent& producer) {
  if (auto v = config.get_f64(key); v && std::isfinite(*v)) producer.produce_timeout = *v;
}

// The timeout key stands twice because one setting feeds two fields: 30 gives a `time_left` of 30
// and a `produce_timeout` of 30.
constexpr Key<ProducerComponent> kProducerKeys[] = {
    {".producer.item_type", &read_item_type},
    {".producer.item_count_max", &read_capacity},
    {".producer.produce_speed", &read_speed},
    {".producer.monument_speed_modifier", &read_modifier},
    {".producer.produce_timeout", &read_time_left},
    {".producer.produce_timeout", &read_period},
};

}  // namespace

void read_producer_config(ProducerComponent& producer, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kProducerKeys), producer, prefix, config);
}

}  // namespace velmoran::modules::producer
