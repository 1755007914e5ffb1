#include "modules/environment/systems/plate_system.h"

#include "core/argconfig/settings_reader.h"
#include "core/gameworld/system_registry.h"
#include "modules/environment/plate.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/wire.h"
#include "utils/log.h"
#include "utils/text.h"
#include "wordsieve/wordsieve.h"

namespace velmoran::modules::environment {
namespace {
constexpr std::string_view kPlateLog = "velmoran::modules::environment::plate";
}  // namespace

std::int32_t read_plate_max_length(const Config& config) {
  const auto value = settings::get_i32(config, "plate.max_length");
  if (!value) {
    VLOG_WARN(kPlateLog, "Setting plate.max_length is missing or no 32-bit whole number: plate labels are cut to 0");
    return 0;
  }
  if (*value < 0) {
    VLOG_WARN(kPlateLog, "Setting plate.max_length is negative: it counts as 0");
    return 0;
  }
  return *value;
}

std::optional<std::string> truncate_plate_text(std::string_view text, std::int32_t max_length) {
  if (text.size() > kMaxLabelBytes) return std::nullopt;
  if (!protos::is_valid_utf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) return std::nullopt;
  std::string label(text);
  truncate_graphemes(label, max_length <= 0 ? 0 : static_cast<std::size_t>(max_length));
  // Filtered after the cut, as other players will read it.
  return wordsieve::filter_profanity(label);
}

void PlateSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* table = world.try_fetch<id::EntityTable>();
    if (table == nullptr) return;
    auto& plates = world.write<PlateComponent>();
    ecs::join(world.entities(), world.read<network::NetworkComponent>())
        .each([&](ecs::Entity sender, const network::NetworkComponent& network) {
          for (const network::AnyMessage& message : network.received) {
            const auto* request = message.as<protos::InputSetLabel>();
            if (request == nullptr) continue;
            const auto plate_entity = table->entity_of(request->id);
            if (!plate_entity || !may_label(world, sender, *plate_entity)) continue;
            PlateComponent* plate = plates.get_mut(*plate_entity);
            if (plate == nullptr) continue;
            auto label = truncate_plate_text(request->message, max_length_);
            if (!label) continue;
            plate->label.set(std::move(*label));
          }
        });
  });
}

}  // namespace velmoran::modules::environment
