#include "modules/teams/systems/team_navigation.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/network/protos/team.msg.h"
#include "utils/saturating.h"

namespace velmoran::modules::teams {
namespace {

// Bits of a member's flags.
constexpr std::uint32_t kPlayerCharacter = 1u << 0;
constexpr std::uint32_t kTeamAdmin = 1u << 1;

}  // namespace

TeamNavigationSystem::TeamNavigationSystem(const Config& config) {
  const auto interval = config.get_f64("teamnavigation.interval");
  interval_ = interval ? *interval : 0.0;
}

void TeamNavigationSystem::setup(ecs::World& world) {
  if (!reader_) reader_ = world.fetch_mut<ecs::EventChannel<TeamNavigationUpdateEvent>>().register_reader();
}

void TeamNavigationSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& updates = world.fetch_mut<ecs::EventChannel<TeamNavigationUpdateEvent>>();
    if (!reader_) reader_ = updates.register_reader();
    const auto& time = world.fetch<core::gameworld::Time>();
    const double now = time.total;
    if (now - last_update_ > interval_) {
      last_update_ = now;
      // Updates stay pending for the next run that is not a full send; with
      // an interval no longer than a tick every run is one, so the full send
      // takes them instead, or they would pile up unread.
      if (interval_ <= time.delta) (void)updates.read(*reader_);
      const auto& manager = world.fetch<TeamManager>();
      for (const auto& [team, members] : manager.members) send_team(world, team);
      return;
    }
    // Sending writes nothing to the channel, so the span stays valid. A team
    // named by several updates goes out once.
    sent_.clear();
    for (const TeamNavigationUpdateEvent& update : updates.read(*reader_)) {
      if (std::find(sent_.begin(), sent_.end(), update.team_id) != sent_.end()) continue;
      sent_.push_back(update.team_id);
      send_team(world, update.team_id);
    }
  });
}

void TeamNavigationSystem::send_team(ecs::World& world, std::uint64_t team) {
  const auto& manager = world.fetch<TeamManager>();
  const auto points = manager.team_points.find(team);
  const auto list = manager.members.find(team);
  if (points == manager.team_points.end() || list == manager.members.end() || list->second.empty()) return;
  const auto& table = world.fetch<id::EntityTable>();
  const std::optional<ecs::Entity> admin = table.entity_of(list->second.front());
  if (!admin) return;

  const auto& transforms = world.read<TransformComponent>();
  const auto& kinds = world.read<entities::EntityTypeComponent>();
  const auto& appearances = world.read<accounts::AppearanceComponent>();
  protos::TeamNavigationData data;
  data.members.reserve(list->second.size());
  bool first = true;
  for (const std::uint64_t member : list->second) {
    const bool is_admin = std::exchange(first, false);
    const std::optional<ecs::Entity> entity = table.entity_of(member);
    if (!entity || !world.is_alive(*entity)) continue;
    const TransformComponent* transform = transforms.get(*entity);
    const entities::EntityTypeComponent* kind = kinds.get(*entity);
    if (transform == nullptr || kind == nullptr) continue;
    protos::TeamNavigationMember& shown = data.members.emplace_back();
    shown.x = saturate_i32(transform->position.value.x);
    shown.y = saturate_i32(transform->position.value.y);
    shown.flags = (kind->kind == entities::EntityType::Player ? kPlayerCharacter : 0u) | (is_admin ? kTeamAdmin : 0u);
    shown.member = member;
    const accounts::AppearanceComponent* appearance = appearances.get(*entity);
    shown.primary_color = appearance != nullptr ? appearance->primary_color_idx.value : 0.0f;
  }
  data.points.reserve(points->second.size());
  for (const TeamPoint& point : points->second) {
    protos::TeamNavigationPoint& shown = data.points.emplace_back();
    shown.x = point.x;
    shown.y = point.y;
    shown.name = point.name;
  }
  const protos::FrameCodec& codec = world.fetch<network::NetworkCodec>().codec;
  world.fetch_mut<network::NetworkBroadcastQueue>().push_frame(network::BroadcastToTeam{*admin},
                                                              codec.encode_frame(data));
}

}  // namespace velmoran::modules::teams
