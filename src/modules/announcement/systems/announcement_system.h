#pragma once
// Announces the server to the server list: every `server.announcement_time`
// seconds the system gathers one `AnnouncementData` record from the world
// (addresses, map, game mode, load, players, events in force) and moves it
// into the channel of the announcement thread, which writes, signs and posts
// it (sender.h). Nothing on the tick waits for the network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "async_runtime/channel.h"
#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/argconfig/server_settings.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/announcement/announcement_data.h"
#include "modules/authentication/components.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/id/components.h"
#include "modules/network/server_info.h"
#include "modules/score/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::announcement {

// The settings of the system, read once.
struct AnnouncementConfig {
  std::string url;         // `server.announcement_url`
  std::string url_mirror;  // `server.announcement_url_mirror`
  std::string secret;      // `server.announcement_secret`, copied into every record
  double period = 0.0;     // `server.announcement_time`; 0 announces on every tick
  // `server.announcement_signature_separator` and `server.announcement_signature_salt`
  AnnouncementSignatureKey signature_key;
};

// A coordinate as announced: truncated toward zero to a signed 32-bit integer
// (NaN gives 0, values out of range the nearest bound), then truncated to a
// multiple of 50. 149.9 gives 100, -149.9 gives -100, -49.5 gives 0.
std::int32_t announced_coordinate(float value);

// Gathers one record from the world (resources the world lacks count as empty).
AnnouncementData build_announcement(const ecs::World& world, const std::string& secret);

class AnnouncementSystem {
 public:
  static constexpr std::string_view name = "announcement_system";
  static constexpr std::string_view timer_name = "AnnouncementSystem";

  using Reads = ecs::Types<core::gameworld::Time, network::SharedServerInfo, gamemode::GameModeResource,
                           core::gameworld::Health, core::gameworld::Map, CustomMode,
                           core::gameworld::FrameDropStatistics, teams::TeamManager, gameevents::EventManager,
                           accounts::PubSubState, score::ScoreComponent, teams::NameComponent,
                           experience::ExperienceComponent, TransformComponent, id::IdComponent,
                           authentication::AuthenticationComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  explicit AnnouncementSystem(AnnouncementConfig config) : config_(std::move(config)) {}
  explicit AnnouncementSystem(const Config& config);

  // Starts the "announcement" thread (never joined) with its own copies of the
  // addresses and the signature key and keeps the channel's sending end,
  // dropping any earlier one (whose thread then ends).
  void setup(ecs::World& world);
  void run(ecs::World& world);

  // Makes `sender` the channel the records go to, dropping any earlier one.
  void attach(async::Sender<AnnouncementData> sender) { sender_ = std::move(sender); }

  const AnnouncementConfig& config() const { return config_; }

 private:
  AnnouncementConfig config_;
  std::optional<async::Sender<AnnouncementData>> sender_;
  double timer_ = 0.0;  // seconds until the next announcement
};

// Reads the settings. Missing or unreadable keys give empty texts and a period
// of 0; missing signature constants are reported once, since the server list
// refuses what is signed without them.
AnnouncementSystem read_announcement_config(const Config& config);

}  // namespace velmoran::modules::announcement
