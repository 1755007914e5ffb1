#include "modules/teams/systems/team_management.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/team.msg.h"
#include "utils/panic.h"
#include "utils/text.h"
#include "wordsieve/wordsieve.h"

namespace velmoran::modules::teams {
namespace {

using network::NetworkComponent;

// Longest team or point name a client may send, in bytes, and the length
// the name is cut to, in grapheme clusters.
constexpr std::size_t kMaxNameBytes = 128;
constexpr std::size_t kNameGraphemes = 19;
// A team keeps at most one point more than this.
constexpr std::size_t kNavigationPointLimit = 5;

// A player-written name as the teams keep it: trimmed, cleaned (only
// letters, digits and the name signs kept), cut to 19 grapheme clusters and
// only then word-filtered, so that the filter sees the name as it will be
// shown: a dropped sign cannot join the halves of a word the filter let
// through, nor the cut leave a listed word from a longer one. Nothing for a
// name longer than 128 bytes; an empty text for one of white space only.
std::optional<std::string> clean_name(std::string_view sent) {
  if (sent.size() > kMaxNameBytes) return std::nullopt;
  const std::string_view trimmed = trim_unicode(sent);
  if (trimmed.empty()) return std::string();
  std::string name(trim_unicode(keep_name_characters(trimmed)));
  truncate_graphemes(name, kNameGraphemes);
  return wordsieve::filter_profanity(name);
}

// Every received message of type T, in arrival order.
template <class T, class F>
void each_received(const NetworkComponent& network, F&& f) {
  for (const network::AnyMessage& message : network.received) {
    if (const T* typed = message.as<T>()) f(*typed);
  }
}

bool teams_off_in(gamemode::GameMode mode) {
  return mode == gamemode::GameMode::Trade || mode == gamemode::GameMode::Solo ||
         mode == gamemode::GameMode::BattleRoyale;
}

struct Reply {
  ecs::Entity to;
  network::AnyMessage message;
};

// The notices of the change log, one function per kind of change. Each reads
// the manager as it is now, after every request of the run, not as it was
// when the change was recorded.
class Notices {
 public:
  explicit Notices(ecs::World& world)
      : world_(world),
        manager_(world.fetch<TeamManager>()),
        table_(world.fetch<id::EntityTable>()),
        names_(world.read<NameComponent>()),
        networks_(world.write<NetworkComponent>()),
        codec_(world.fetch<network::NetworkCodec>().codec),
        shared_(world.fetch_mut<network::SharedFrames>().bytes),
        broadcasts_(world.fetch_mut<network::NetworkBroadcastQueue>()) {}

  void notify(const TeamCreated& change) {
    protos::NotifyTeamCreated message;
    message.team_id = change.team;
    message.team_name = change.name;
    broadcasts_.push_frame(network::BroadcastToAll{}, codec_.encode_frame(message));
  }

  void notify(const TeamRemoved& change) {
    protos::NotifyTeamRemoved message;
    message.team_id = change.team;
    broadcasts_.push_frame(network::BroadcastToAll{}, codec_.encode_frame(message));
  }

  void notify(const MemberJoin& change) {
    const std::string* name = name_of(change.player);
    if (name == nullptr) return;
    protos::NotifyMemberJoin message;
    message.team_id = change.team;
    message.member_id = change.player;
    message.member_name = *name;
    to_members(change.team, message);
  }

  void notify(const MemberLeave& change) {
    protos::NotifyMemberLeave message;
    message.team_id = change.team;
    message.member_id = change.player;
    to_members(change.team, message);
  }

  void notify(const BecomeAdmin& change) {
    NetworkComponent* admin = reach(change.player);
    if (admin == nullptr) return;
    protos::NotifyBecomeAdmin message;
    message.team_id = change.team;
    network::queue_message(*admin, std::move(message));
    for (const JoinRequest& request : manager_.join_requests) {
      if (request.team_id != change.team) continue;
      const std::string* from = name_of(request.requester);
      if (from == nullptr) continue;
      network::queue_message(*admin, request_created(request, *from));
    }
  }

  void notify(const JoinRequestRemoved& change) {
    const auto admin = manager_.team_admin(change.request.team_id);
    if (!admin) return;
    for (const std::uint64_t to : {change.request.requester, *admin}) {
      if (NetworkComponent* network = reach(to)) {
        protos::NotifyJoinRequestRemoved message;
        message.id = change.request.id;
        network::queue_message(*network, std::move(message));
      }
    }
  }

  void notify(const JoinRequestCreated& change) {
    const JoinRequest* request = pending(change.request);
    if (request == nullptr) return;
    const auto admin = manager_.team_admin(request->team_id);
    const std::string* from = name_of(request->requester);
    if (!admin || from == nullptr) return;
    for (const std::uint64_t to : {request->requester, *admin}) {
      if (NetworkComponent* network = reach(to)) network::queue_message(*network, request_created(*request, *from));
    }
  }

  // Approvals and refusals are told through the joins and removals they cause.
  void notify(const JoinRequestApproved&) {}
  void notify(const JoinRequestDeclined&) {}

 private:
  static protos::NotifyJoinRequestCreated request_created(const JoinRequest& request, const std::string& from) {
    protos::NotifyJoinRequestCreated message;
    message.id = request.id;
    message.team_id = request.team_id;
    message.from_name = from;
    return message;
  }

  // The connection of a player whose entity is alive, if it has one.
  NetworkComponent* reach(std::uint64_t player) {
    const std::optional<ecs::Entity> entity = table_.entity_of(player);
    if (!entity || !world_.is_alive(*entity)) return nullptr;
    return networks_.get_mut(*entity);
  }

  const std::string* name_of(std::uint64_t player) const {
    const std::optional<ecs::Entity> entity = table_.entity_of(player);
    if (!entity || !world_.is_alive(*entity)) return nullptr;
    const NameComponent* name = names_.get(*entity);
    return name != nullptr ? &name->name.value : nullptr;
  }

  const JoinRequest* pending(std::uint64_t request) const {
    for (const JoinRequest& candidate : manager_.join_requests) {
      if (candidate.id == request) return &candidate;
    }
    return nullptr;
  }

  // Every reachable current member of the team, in team order, gets the same
  // frame: encoded once into the tick's shared frames, referenced per member.
  template <class M>
  void to_members(std::uint64_t team, const M& message) {
    const auto list = manager_.members.find(team);
    if (list == manager_.members.end()) return;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> frame;  // offset, size
    for (const std::uint64_t member : list->second) {
      NetworkComponent* network = reach(member);
      if (network == nullptr) continue;
      if (!frame) {
        const auto offset = static_cast<std::uint32_t>(shared_.size());
        const auto size = static_cast<std::uint32_t>(codec_.append_frame(shared_, message));
        frame.emplace(offset, size);
      }
      network::queue_shared_frame(*network, frame->first, frame->second);
    }
  }

  ecs::World& world_;
  const TeamManager& manager_;
  const id::EntityTable& table_;
  const ecs::Storage<NameComponent>& names_;
  ecs::Storage<NetworkComponent>& networks_;
  const protos::FrameCodec& codec_;
  std::vector<std::uint8_t>& shared_;
  network::NetworkBroadcastQueue& broadcasts_;
};

}  // namespace

void TeamManagementSystem::setup(ecs::World& world) { world.insert_resource(TeamManager{}); }

void TeamManagementSystem::run(ecs::World& world) {
  // Off in its modes: returns before its timer, so it records no run time.
  if (teams_off_in(world.fetch<gamemode::GameModeResource>().mode)) return;
  core::gameworld::timed_run(world, timer_name, [&] {
    handle_requests(world);
    send_notices(world);
    update_team_components(world);
  });
}

void TeamManagementSystem::handle_requests(ecs::World& world) {
  auto& manager = world.fetch_mut<TeamManager>();
  auto& navigation = world.fetch_mut<ecs::EventChannel<TeamNavigationUpdateEvent>>();
  const auto& table = world.fetch<id::EntityTable>();
  const auto& names = world.read<NameComponent>();
  std::vector<Reply> replies;
  const double now = world.fetch<core::gameworld::Time>().total;
  // A player may create its next team once kTeamCreationPause has passed.
  std::erase_if(created_at_, [&](const auto& entry) { return !(now - entry.second < kTeamCreationPause); });

  const auto refresh_navigation_of = [&](std::uint64_t player) {
    if (const auto team = manager.team_of(player)) navigation.write(TeamNavigationUpdateEvent{*team});
  };

  ecs::join(world.entities(), world.read<NetworkComponent>(), names, world.read<id::IdComponent>())
      .each([&](ecs::Entity entity, const NetworkComponent& network, const NameComponent& name,
                const id::IdComponent& id) {
        const std::uint64_t player = id.id;
        if (const auto* create = network::first_received<protos::PlayerCreateTeam>(network)) {
          // A name that cleaning empties still makes a team ("Unknown"); one
          // of white space only makes none.
          if (create->name.size() <= kMaxNameBytes && !trim_unicode(create->name).empty() &&
              !created_at_.contains(player)) {
            if (manager.create_team(*clean_name(create->name), player)) created_at_.emplace(player, now);
          }
        }
        each_received<protos::PlayerJoinTeam>(network, [&](const auto& m) { manager.add_join_request(m.team_id, player); });
        each_received<protos::PlayerApproveRequest>(
            network, [&](const auto& m) { manager.approve_join_request(m.request_id, player); });
        each_received<protos::PlayerDeclineRequest>(
            network, [&](const auto& m) { manager.decline_join_request(m.request_id, player); });
        each_received<protos::PlayerLeaveTeam>(network, [&](const auto&) { manager.leave_team(player); });
        each_received<protos::PlayerKickRequest>(network, [&](const auto& m) { manager.kick_member(m.id, player); });

        if (const auto* asked = network::first_received<protos::PlayerTeamMembersRequest>(network)) {
          if (const auto list = manager.members.find(asked->team_id); list != manager.members.end()) {
            protos::PlayerTeamMembersResponse response;
            response.team_id = asked->team_id;
            for (const std::uint64_t member : list->second) {
              const std::optional<ecs::Entity> member_entity = table.entity_of(member);
              if (!member_entity || !world.is_alive(*member_entity)) continue;
              const NameComponent* member_name = names.get(*member_entity);
              if (member_name == nullptr) continue;
              response.id.push_back(member);
              response.name.push_back(member_name->name.value);
            }
            replies.push_back({entity, protos::make_message(std::move(response))});
          }
        }
        if (network::has_received<protos::PlayerTeamListRequest>(network)) {
          protos::PlayerTeamListResponse response;
          for (TeamListEntry& team : manager.team_list()) {
            response.team_id.push_back(team.id);
            response.team_name.push_back(std::move(team.name));
            response.member_count.push_back(team.member_count);
          }
          replies.push_back({entity, protos::make_message(std::move(response))});
        }

        each_received<protos::PlayerCreateTeamNavigationPoint>(network, [&](const auto& m) {
          std::optional<std::string> point_name = clean_name(m.name);
          if (!point_name) return;
          if (manager.add_navigation_point(m.x, m.y, std::move(*point_name), player, kNavigationPointLimit)) {
            refresh_navigation_of(player);
          }
        });
        each_received<protos::PlayerRemoveTeamNavigationPoint>(network, [&](const auto& m) {
          if (manager.remove_navigation_points(m.x, m.y, player)) refresh_navigation_of(player);
        });

        // A name set or changed this tick reaches the teammates as a member anew.
        if (name.name.dirty) manager.refresh_member(player);
      });

  auto& networks = world.write<NetworkComponent>();
  for (Reply& reply : replies) {
    if (!world.is_alive(reply.to)) continue;
    if (NetworkComponent* network = networks.get_mut(reply.to)) network::queue_message(*network, std::move(reply.message));
  }
}

void TeamManagementSystem::send_notices(ecs::World& world) {
  std::vector<TeamChange> changes = world.fetch_mut<TeamManager>().take_changes();
  if (changes.empty()) return;
  Notices notices(world);
  for (const TeamChange& change : changes) {
    std::visit([&](const auto& kind) { notices.notify(kind); }, change);
  }
}

void TeamManagementSystem::update_team_components(ecs::World& world) {
  const auto& manager = world.fetch<TeamManager>();
  ecs::join(world.read<id::IdComponent>(), world.write<TeamComponent>())
      .each([&](const id::IdComponent& id, TeamComponent& component) {
        const auto membership = manager.member_to_team.find(id.id);
        if (membership == manager.member_to_team.end()) {
          if (!component.team_id.value && !component.is_admin.value) return;
          component.team_id.set(std::nullopt);
          component.team_name.set(std::nullopt);
          if (component.is_admin.value) component.is_admin.set(false);
          return;
        }
        const std::uint64_t team = membership->second;
        const auto list = manager.members.find(team);
        const bool admin = list != manager.members.end() && !list->second.empty() && list->second.front() == id.id;
        if (component.team_id.value == team && component.is_admin.value == admin) return;
        const auto name = manager.team_names.find(team);
        if (name == manager.team_names.end()) panic("A team member's team has no name");
        component.team_id.set(team);
        component.team_name.set(name->second);
        if (component.is_admin.value != admin) component.is_admin.set(admin);
      });
}

}  // namespace velmoran::modules::teams
