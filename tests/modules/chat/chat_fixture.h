#pragma once
// A world with the chat system and the send pass, and players whose
// clients' deliveries the tests read back: a line shows where it really
// arrives.
#include <string>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "modules/chat/components.h"
#include "modules/chat/systems/chat.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/send/send_fixture.h"

namespace velmoran::modules::chat::chat_testing {

using network::send_testing::TestClient;

struct Heard {
  std::uint64_t id = 0;
  std::string message;
  std::string nickname;  // team chat only
  bool is_admin = false;
  float primary_color_idx = 0.0f;
  bool team = false;
};

struct ChatWorld {
  network::send_testing::SendWorld net;
  ChatSystem chat;

  ChatWorld() { ecs::ensure_access<ChatSystem>(net.world); }

  ecs::World& world() { return net.world; }

  TestClient player(const std::string& name = "Ann", Vec2 at = {20.0f, 20.0f}, float colour = 2.5f) {
    TestClient client = net.add_client(network::send_testing::placed_at(at));
    world().insert(client.entity, id::IdComponent{client.id});
    world().insert(client.entity, entities::EntityTypeComponent{entities::EntityType::Player});
    teams::NameComponent display;
    display.name.set(name);
    world().insert(client.entity, std::move(display));
    accounts::AppearanceComponent look;
    look.primary_color_idx.set(colour);
    world().insert(client.entity, std::move(look));
    world().maintain();
    return client;
  }
  void say(const TestClient& client, std::string text) {
    protos::ChatMessageInput m;
    m.message = std::move(text);
    net.network(client).received.push_back(protos::make_message(std::move(m)));
  }
  void say_to_team(const TestClient& client, std::string text) {
    protos::TeamChatMessageInput m;
    m.message = std::move(text);
    net.network(client).received.push_back(protos::make_message(std::move(m)));
  }
  // `viewer` has `speaker` in view.
  void sees(const TestClient& viewer, const TestClient& speaker) { net.network(viewer).in_view.insert(speaker.entity); }
  void team(std::uint64_t team_id, const std::vector<const TestClient*>& members) {
    auto& manager = world().fetch_mut<teams::TeamManager>();
    for (const TestClient* member : members) {
      manager.member_to_team[member->id] = team_id;
      manager.members[team_id].push_back(member->id);
    }
  }

  // One tick of chat, then the send pass; the requests are gone by the next
  // tick, as the inbound pass replaces them.
  void tick() {
    chat.run(world());
    net.pass();
    ecs::join(world().write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.received.clear(); });
  }

  // The chat lines the client received in the last send pass.
  std::vector<Heard> heard(TestClient& client) {
    std::vector<Heard> out;
    for (const network::send_testing::Delivery& d : net.received(client)) {
      for (const network::AnyMessage& m : d.messages) {
        if (const auto* open = m.as<protos::ChatMessage>()) out.push_back(Heard{open->id, open->message, {}, false, 0.0f, false});
        if (const auto* team = m.as<protos::TeamChatMessage>()) {
          out.push_back({team->id, team->message, team->nickname, team->is_admin, team->primary_color_idx, true});
        }
      }
    }
    return out;
  }

  ChatLog& log() { return world().fetch_mut<ChatLog>(); }
};

}  // namespace velmoran::modules::chat::chat_testing
