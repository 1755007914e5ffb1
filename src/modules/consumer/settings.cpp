#include "modules/consumer/settings.h"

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

constexpr Key<ConsumerComponent> kConsumerKeys[] = {
    {".consumer.item_type", &read_fuel_item},
    field<&ConsumerComponent::item_count_max>(".consumer.item_count_max"),
    field<&ConsumerComponent::consume_chunk>(".consumer.consume_chunk"),
    field<&ConsumerComponent::consume_speed>(".consumer.consume_speed"),
    field<&ConsumerComponent::countdown>(".consumer.consume_timeout"),
    field<&ConsumerComponent::consume_timeout>(".consumer.consume_timeout"),
};

}  // namespace

void read_consumer_config(ConsumerComponent& consumer, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kConsumerKeys), consumer, prefix, config);
}

}  // namespace velmoran::modules::consumer
