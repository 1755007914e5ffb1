/*
 * Takes a snapshot of the server's state on the game loop once per period and hands it to the
 * announcement thread. The constructor reads the settings, setup starts the thread and attaches
 * the sending end of a channel, and run counts down and sends what build_announcement returns. The
 * record is a copy of everything it needs, so the thread never reads the world. Until setup has
 * attached a sender, run only restarts its timer.
 */
#include "modules/announcement/systems/announcement_system.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/announcement/sender.h"
#include "utils/log.h"
#include "utils/named_thread.h"
#include "utils/saturating.h"

namespace velmoran::modules::announcement {
namespace {

// Stands in a default-built, read-only R for a missing resource, so the builder needs no null
// checks and such fields get R's defaults. The static lives for the whole process, which keeps the
// returned reference valid.
template <class R>
const R& resource_or_default(const ecs::World& world) {
  static const R kEmpty{};
  const R* found = world.try_fetch<R>();
  return found != nullptr ? *found : kEmpty;
}

// Mean and longest tick duration; the sum wraps like a 32-bit integer and the
// mean is rounded in single precision, halves away from zero.
void fill_load(const core::gameworld::Health& health, AnnouncementData& data) {
  // Leaves both loads at 0; going on would divide by zero and dereference the end iterator.
  if (health.ticks_ms.empty()) return;
  // Unsigned, because overflow of a signed sum would be undefined. Ticks of 10 and 11 ms add up to
  // 21, the mean is 10.5 and the announced load 11.
  std::uint32_t sum = 0;
  for (const std::int32_t ms : health.ticks_ms) sum += static_cast<std::uint32_t>(ms);
  const float mean = static_cast<float>(static_cast<std::int32_t>(sum)) / static_cast<float>(health.ticks_ms.size());
  data.load_avg = static_cast<std::int32_t>(std::round(mean));
  data.load_max = *std::max_element(health.ticks_ms.begin(), health.ticks_ms.end());
}

// The entity with the greatest score (unsigned comparison, the later one on a
// tie); named only when it has both a name and an experience record.
void fill_top_player(const ecs::World& world, AnnouncementData& data) {
  std::optional<ecs::Entity> best;
  std::uint32_t best_score = 0;
  ecs::join(world.entities(), world.read<score::ScoreComponent>())
      .each([&](ecs::Entity entity, const score::ScoreComponent& score) {
        // With scores 5, 9 and 9 the third entity wins. As the comparison is unsigned, a value
        // with the top bit set beats every ordinary score, yet is announced as a negative number.
        if (!best || score.score.value >= best_score) {
          best = entity;
          best_score = score.score.value;
        }
      });
  if (!best) return;
  const auto* name = world.get<teams::NameComponent>(*best);
  const auto* experience = world.get<experience::ExperienceComponent>(*best);
  // There is no fallback to the next best entity: the name stays empty, and score and level stay
  // 0.
  if (name == nullptr || experience == nullptr) return;
  data.top_player_name = name->name.value;
  data.top_player_score = static_cast<std::int32_t>(best_score);
  data.top_player_level = experience->level.value;
}

void fill_players(const ecs::World& world, AnnouncementData& data) {
  const auto& teams = resource_or_default<teams::TeamManager>(world);
  // An entity is listed only if it has all the components joined here; authentication alone is
  // optional and arrives as a null pointer when absent.
  ecs::join(world.entities(), world.read<TransformComponent>(), world.read<teams::NameComponent>(),
            world.read<experience::ExperienceComponent>(), world.read<score::ScoreComponent>(),
            world.read<id::IdComponent>(), ecs::maybe(world.read<authentication::AuthenticationComponent>()))
      .each([&](ecs::Entity, const TransformComponent& transform, const teams::NameComponent& name,
                const experience::ExperienceComponent& experience, const score::ScoreComponent& score,
                const id::IdComponent& id, const authentication::AuthenticationComponent* authentication) {
        AnnouncementPlayer player;
        player.x = announced_coordinate(transform.position.value.x);
        player.y = announced_coordinate(transform.position.value.y);
        player.name = name.name.value;
        if (authentication != nullptr) player.id = authentication->user_id;
        player.score = score::signed_score(score);
        player.level = experience.level.value;
        // Two lookups, from member to team and from team to name. If either finds nothing, the
        // team stays empty and the player is still listed.
        if (const auto team = teams.member_to_team.find(id.id); team != teams.member_to_team.end()) {
          if (const auto named = teams.team_names.find(team->second); named != teams.team_names.end()) {
            player.team = named->second;
          }
        }
        player.internal_id = id.id;
        data.players.push_back(std::move(player));
      });
}

}  // namespace

// Integer division drops the remainder towards zero: 149 becomes 100, -149 becomes -100, and
// everything from -49 to 49 becomes 0. Saturating comes first because casting an out-of-range
// float to an integer is undefined.
std::int32_t announced_coordinate(float value) { return saturate_i32(value) / 50 * 50; }

// Builds a complete record that owns all its data, so it can be moved to another thread while the
// world changes.
AnnouncementData build_announcement(const ecs::World& world, const std::string& secret) {
  AnnouncementData data;
  static const network::ServerInfo kNoServerInfo;
  const auto& shared = resource_or_default<network::SharedServerInfo>(world);
  // The server info may not be set yet; the static default gives the reference something lasting
  // to bind to.
  const network::ServerInfo& info = shared.info ? *shared.info : kNoServerInfo;
  data.ssl_port = info.ssl_port;
  data.ssl_ping_port = info.ssl_ping_port;
  data.ssl_host = info.secure_host;
  data.port = info.port;
  data.ping_port = info.ping_port;
  data.peer_key = info.peer_key;
  // Relaxed order is enough: the count is a figure on its own, and no other read depends on it.
  data.client_count = static_cast<std::int32_t>(info.player_count.load(std::memory_order_relaxed));
  data.connections_limit = info.connections_limit;
  const auto& map = resource_or_default<core::gameworld::Map>(world);
  data.map = map.name;
  data.map_hash = map.hash;
  data.game_mode = gamemode::game_mode_name(resource_or_default<gamemode::GameModeResource>(world).mode);
  data.ip = info.ip;
  fill_top_player(world, data);
  fill_load(resource_or_default<core::gameworld::Health>(world), data);
  data.backend = info.extra;
  data.region = info.kind;
  data.label = info.instance_label;
  data.version = kProgramVersion;  // the server's own version
  data.custom_mode = resource_or_default<CustomMode>(world).enabled;
  data.is_private = true;
  data.frame_drop = resource_or_default<core::gameworld::FrameDropStatistics>(world).count;
  data.secret = secret;
  data.server_time = resource_or_default<core::gameworld::Time>(world).total;
  fill_players(world, data);
  // Copies the events only; the ids they are stored under are left out.
  for (const auto& [id, event] : resource_or_default<gameevents::EventManager>(world).active) {
    data.events.push_back(event);
  }
  data.new_io = true;
  data.pubsub_connected = resource_or_default<accounts::PubSubState>(world).connected;
  return data;
}

// Missing settings become empty strings and a period of 0. A malformed signature key only logs a
// warning, and the system is still made.
AnnouncementSystem read_announcement_config(const Config& config) {
  AnnouncementConfig settings;
  settings.url = config.string_or("server.announcement_url", "");
  settings.url_mirror = config.string_or("server.announcement_url_mirror", "");
  settings.secret = config.string_or("server.announcement_secret", "");
  settings.period = config.f64_or("server.announcement_time", 0.0);
  settings.signature_key.separator = config.string_or("server.announcement_signature_separator", "");
  settings.signature_key.salt = config.string_or("server.announcement_signature_salt", "");
  // size() counts bytes, so a single character outside ASCII in UTF-8 does not pass as a
  // one-character separator.
  if (settings.signature_key.separator.size() != 1 || settings.signature_key.salt.size() != 2) {
    VLOG_WARN(kLogTarget,
              "[ANNOUNCEMENT] server.announcement_signature_separator (one character) or "
              "server.announcement_signature_salt (two characters) is missing or malformed: the server list will "
              "refuse the announcement's signature");
  }
  return AnnouncementSystem(std::move(settings));
}

AnnouncementSystem::AnnouncementSystem(const Config& config) : AnnouncementSystem(read_announcement_config(config)) {}

void AnnouncementSystem::setup(ecs::World&) {
  // Must come before the thread starts, so that the HTTP library is initialised on this thread.
  prepare_announcement_client();
  auto channel = async::unbounded_channel<AnnouncementData>();
  // Shared: the thread body must be copyable, a receiver is not.
  auto records = std::make_shared<async::Receiver<AnnouncementData>>(std::move(channel.receiver));
  // The settings are captured by value, because the detached thread may outlive this system. The
  // body moves its captures away and so can run only once.
  spawn_named_thread("announcement", [records, url = config_.url, url_mirror = config_.url_mirror,
                                      key = config_.signature_key]() mutable {
    // The system hands it records in the middle of a tick.
    run_as_batch_thread();
    announcement_loop(std::move(*records), std::move(url), std::move(url_mirror), std::move(key));
  }).detach();
  // From here on run has somewhere to send its records.
  attach(std::move(channel.sender));
}

void AnnouncementSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Counts down by the tick's length and fires at zero or below. With a period of 5 and ticks of
    // 2 the timer goes 3, 1, -1, then sends.
    timer_ -= world.fetch<core::gameworld::Time>().delta;
    if (timer_ > 0.0) return;
    // Restarts from the full period; the overshoot is not carried over. A period of 0 announces on
    // every run with a delta of zero or more.
    timer_ = config_.period;
    // Tested before the record is built, which saves walking all players for nothing.
    if (!sender_) return;
    VLOG_TRACE(kLogTarget, "Announce: {}", config_.url);
    // A closed channel hands the record back; it is dropped without a word.
    (void)sender_->send(build_announcement(world, config_.secret));
  });
}

}  // namespace velmoran::modules::announcement
