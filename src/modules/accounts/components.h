#pragma once
// A player's account-side records: its auto-save state, its look and its
// analytics identity.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/inventory/item_kinds.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::accounts {

// A player's auto-save state. A marked player is saved in the connection
// system's next run as its final quit would save it (inventory, statistics,
// rank), without quitting, and the mark is cleared.
struct AutoSaveComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Raised for every player on a reboot request, and for each player every
  // `server.autosave_seconds`.
  bool save = false;
  // `Time` total at which the periodic save marks the player next; none
  // until the periodic save first sees it.
  std::optional<double> next_save;
};

// Restarts the auto-save timer of a player whose inventory changed.
struct ResetAutosaveEvent {
  ecs::Entity entity;
};

// A player's character skin, its two colours and the skin chosen per item kind.
struct AppearanceComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::int32_t> skin_idx{0, true, false};
  ReplicatedField<float> primary_color_idx{0.0f, true, false};
  ReplicatedField<float> secondary_color_idx{0.0f, true, false};
  // An item kind without an entry shows skin 0.
  std::unordered_map<inventory::ItemType, std::int32_t> weapon_skins;
};

// What a client tells the server about itself for the analytics service.
struct AnalyticsDevice {
  std::string app_version;
  std::string platform;
  std::string os_name;
  std::string os_version;
  std::string device_brand;
  std::string device_manufacturer;
  std::string device_model;
  std::string device_id;
  std::string dma;
  std::string language;
  std::string idfa;
  std::string idfv;
  std::string adid;
  bool adb = false;
};

// A player's analytics identity: where the client connects from (English
// names from the GeoIP database, each absent when unknown), the client's
// device data, none until the client sends it, and the user properties set so
// far. The sender that posts them to the analytics service comes with the
// analytics work.
struct AmplitudeComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::optional<std::string> country;
  std::optional<std::string> region;
  std::optional<std::string> city;
  std::optional<AnalyticsDevice> device;
  std::unordered_map<std::string, std::string> properties;
};

// An event for the analytics service: a named event of an entity with its
// properties, or, without a name, the user properties of a player. Written
// by the account systems; the sender to the analytics service comes with the
// analytics work.
struct AnalyticsEvent {
  ecs::Entity entity;
  std::optional<std::string> name;
  std::unordered_map<std::string, std::string> properties;
};

// Items put into the world (dropped by a death, gathered, spawned by a hat),
// for the usage statistics: the kind and how many.
struct EmissionEvent {
  inventory::ItemType item = inventory::kNoItem;
  std::uint32_t count = 0;
};

// A message received on the publish/subscribe link: its payload and the
// channel it came on.
struct PubSubIncomingEvent {
  std::string data;
  std::string channel;
};

// A message to publish on the publish/subscribe link: its payload and key.
struct PubSubOutcomingEvent {
  std::string data;
  std::string key;
};

// World resource: the state of the publish/subscribe link. The link itself
// is not part of this server yet, so it never connects.
struct PubSubState {
  bool connected = false;
};

}  // namespace velmoran::modules::accounts
