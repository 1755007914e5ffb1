#pragma once
// The reader of a producer's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/producer/components.h"

namespace velmoran::modules::producer {

// Reads under the kind's prefix, in this order: ".producer.item_type" (an
// item name, any case), ".producer.item_count_max", ".producer.produce_speed"
// (signed 32-bit), ".producer.monument_speed_modifier" (narrowed to 32 bits)
// and ".producer.produce_timeout" (seconds) into `time_left` and
// `produce_timeout`. A missing or unreadable value, and a number that is not
// finite (in its own width), leaves the field as it was; replicated fields
// take the value and keep their flags. `item_count` is not read. Never fails.
void read_producer_config(ProducerComponent& producer, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::producer
