#pragma once
// A world for the team systems: connected players with a name, an id and a
// team component, the team systems set up on it, and readers that tell what
// each client would be sent, in the order it would arrive, as short texts
// ("MemberJoin 0 101 Ann": the message kind, then its fields).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/protos/team.msg.h"
#include "modules/teams/components.h"
#include "modules/teams/systems/team_management.h"
#include "modules/teams/systems/team_navigation.h"

namespace velmoran::modules::teams::testing {

inline std::string join_ids(const std::vector<std::uint64_t>& ids) {
  std::string out;
  for (const std::uint64_t id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// The team messages in a short text form; other messages by their type number.
inline std::string describe(const network::AnyMessage& m) {
  const auto n = [](auto v) { return std::to_string(v); };
  if (const auto* x = m.as<protos::NotifyTeamCreated>()) return "TeamCreated " + n(x->team_id) + " " + x->team_name;
  if (const auto* x = m.as<protos::NotifyTeamRemoved>()) return "TeamRemoved " + n(x->team_id);
  if (const auto* x = m.as<protos::NotifyMemberJoin>()) {
    return "MemberJoin " + n(x->team_id) + " " + n(x->member_id) + " " + x->member_name;
  }
  if (const auto* x = m.as<protos::NotifyMemberLeave>()) return "MemberLeave " + n(x->team_id) + " " + n(x->member_id);
  if (const auto* x = m.as<protos::NotifyBecomeAdmin>()) return "BecomeAdmin " + n(x->team_id);
  if (const auto* x = m.as<protos::NotifyJoinRequestCreated>()) {
    return "RequestCreated " + n(x->id) + " " + n(x->team_id) + " " + x->from_name;
  }
  if (const auto* x = m.as<protos::NotifyJoinRequestRemoved>()) return "RequestRemoved " + n(x->id);
  if (const auto* x = m.as<protos::PlayerTeamMembersResponse>()) {
    std::string names;
    for (const std::string& name : x->name) names += (names.empty() ? "" : ",") + name;
    return "Members " + n(x->team_id) + " [" + join_ids(x->id) + "] [" + names + "]";
  }
  if (const auto* x = m.as<protos::PlayerTeamListResponse>()) {
    std::string teams;
    for (std::size_t i = 0; i < x->team_id.size(); ++i) {
      teams += (i ? "," : "") + n(x->team_id[i]) + ":" + x->team_name[i] + ":" + n(x->member_count[i]);
    }
    return "List [" + teams + "]";
  }
  return "type " + n(static_cast<int>(m.type));
}

class TeamsWorld {
 public:
  explicit TeamsWorld(const std::string& config = "{}")
      : management(), navigation(Config::from_json_text(config).value()) {
    ecs::ensure_access<TeamManagementSystem>(world);
    ecs::ensure_access<TeamNavigationSystem>(world);
    management.setup(world);
    navigation.setup(world);
  }

  // A connected player named `name` with the id `id`.
  ecs::Entity player(std::string name, std::uint64_t id) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::NetworkComponent{});
    NameComponent named;
    named.name = {std::move(name), true, false};
    world.insert(e, std::move(named));
    world.insert(e, id::IdComponent{id});
    world.insert(e, TeamComponent{});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    world.maintain();
    return e;
  }

  TeamManager& manager() { return world.fetch_mut<TeamManager>(); }

  template <class T>
  void send(ecs::Entity from, T message) {
    world.get_mut<network::NetworkComponent>(from)->received.push_back(protos::make_message(std::move(message)));
  }

  // One run of the management system; the received messages are gone after
  // it, as the next inbound pass would replace them.
  void manage() {
    management.run(world);
    ecs::join(world.write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.received.clear(); });
  }

  // What the client would be sent in this tick's send pass, in order
  // (messages of its own queue and the shared frames between them); the
  // queue is emptied.
  std::vector<std::string> sent_to(ecs::Entity e) {
    auto& network = *world.get_mut<network::NetworkComponent>(e);
    const auto& shared = world.fetch<network::SharedFrames>();
    const auto& codec = world.fetch<network::NetworkCodec>().codec;
    std::vector<std::string> out;
    auto next = network.shared_outgoing.begin();
    const auto shared_up_to = [&](std::size_t position) {
      for (; next != network.shared_outgoing.end() && next->before <= position; ++next) {
        out.push_back(describe(codec.decode_message(shared.frame(*next))));
      }
    };
    for (std::size_t i = 0; i < network.outgoing.size(); ++i) {
      shared_up_to(i);
      out.push_back(describe(network.outgoing[i]));
    }
    shared_up_to(network.outgoing.size());
    network.outgoing.clear();
    network.shared_outgoing.clear();
    return out;
  }

  // The broadcasts queued so far, as "<to> <message>" with <to> "all" or
  // "team:<entity index>"; the queue is emptied.
  std::vector<std::string> broadcasts() {
    auto& items = world.fetch_mut<network::NetworkBroadcastQueue>().items;
    const auto& codec = world.fetch<network::NetworkCodec>().codec;
    std::vector<std::string> out;
    for (const auto& item : items) {
      std::string to = "other";
      if (std::holds_alternative<network::BroadcastToAll>(item.recipients)) to = "all";
      if (const auto* team = std::get_if<network::BroadcastToTeam>(&item.recipients)) {
        to = "team:" + std::to_string(team->entity.index);
      }
      const auto* frame = std::get_if<protos::Bytes>(&item.payload);
      out.push_back(to + " " + (frame ? describe(codec.decode_message(*frame)) : std::string("message")));
    }
    items.clear();
    return out;
  }

  ecs::World world;
  TeamManagementSystem management;
  TeamNavigationSystem navigation;
};

}  // namespace velmoran::modules::teams::testing
