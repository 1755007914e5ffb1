#pragma once
// The reader of a fuelled station's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/consumer/components.h"

namespace velmoran::modules::consumer {

// Reads under the kind's prefix, in this order: ".consumer.item_type" (an item
// name, any case), ".consumer.item_count_max", ".consumer.consume_chunk",
// ".consumer.consume_speed" (signed 32-bit), and ".consumer.consume_timeout"
// (seconds) into `time_left` and `consume_timeout`, so that a new station
// starts with a full period to wait. A missing or unreadable value, and a
// timeout that is not finite, leaves the field as it was; `item_count` and
// `progress` are not read. Never fails.
void read_consumer_config(ConsumerComponent& consumer, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::consumer
