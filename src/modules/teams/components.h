#pragma once
// Records of the social layer: an entity's display name, a player's team
// membership as the clients see it, and the team manager, the world resource
// that holds every team, its members, join requests and navigation points
// together with the operations that change them (team_manager.cpp).
//
// The operations never send anything: each change is appended to the
// manager's change log, which the team management system turns into client
// notices once per tick. Worlds built without the team systems hold an empty
// manager (or none); readers treat either as "nobody is in a team".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/ecs/component.h"
#include "core/gameworld/resources.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::teams {

// The display name; writes go through `name.set`, which raises the change
// flag so that a name given or changed after the entity came into view
// reaches its viewers.
struct NameComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  ReplicatedField<std::string> name;
};

// A player's team membership as the clients see it; kept in line with the
// team manager by the team management system. A new player is in no team,
// every field unset.
struct TeamComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::optional<std::uint64_t>> team_id;
  ReplicatedField<std::optional<std::string>> team_name;
  // The player is the first member of its team.
  ReplicatedField<bool> is_admin;
};

// One team whose navigation data should be sent again (written by the team
// management system, read by the team navigation system).
struct TeamNavigationUpdateEvent {
  std::uint64_t team_id = 0;
};

// A pending request of a player to join a team.
struct JoinRequest {
  std::uint64_t id = 0;
  std::uint64_t team_id = 0;
  std::uint64_t requester = 0;  // player id
  friend bool operator==(const JoinRequest&, const JoinRequest&) = default;
};

// A named point a team's admin placed on the map, in map coordinates as the
// client sent them.
struct TeamPoint {
  std::string name;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TeamPoint&, const TeamPoint&) = default;
};

// The kinds of recorded change, in this order.
struct TeamCreated {
  std::uint64_t team = 0;
  std::string name;
  friend bool operator==(const TeamCreated&, const TeamCreated&) = default;
};
struct TeamRemoved {
  std::uint64_t team = 0;
  std::string name;
  friend bool operator==(const TeamRemoved&, const TeamRemoved&) = default;
};
struct MemberJoin {
  std::uint64_t team = 0;
  std::uint64_t player = 0;
  friend bool operator==(const MemberJoin&, const MemberJoin&) = default;
};
struct MemberLeave {
  std::uint64_t team = 0;
  std::uint64_t player = 0;
  friend bool operator==(const MemberLeave&, const MemberLeave&) = default;
};
// `player` is now the first of the team's members.
struct BecomeAdmin {
  std::uint64_t team = 0;
  std::uint64_t player = 0;
  friend bool operator==(const BecomeAdmin&, const BecomeAdmin&) = default;
};
struct JoinRequestRemoved {
  JoinRequest request;
  friend bool operator==(const JoinRequestRemoved&, const JoinRequestRemoved&) = default;
};
struct JoinRequestCreated {
  std::uint64_t request = 0;
  friend bool operator==(const JoinRequestCreated&, const JoinRequestCreated&) = default;
};
struct JoinRequestApproved {
  std::uint64_t request = 0;
  friend bool operator==(const JoinRequestApproved&, const JoinRequestApproved&) = default;
};
struct JoinRequestDeclined {
  std::uint64_t request = 0;
  friend bool operator==(const JoinRequestDeclined&, const JoinRequestDeclined&) = default;
};

using TeamChange = std::variant<TeamCreated, TeamRemoved, MemberJoin, MemberLeave, BecomeAdmin, JoinRequestRemoved,
                                JoinRequestCreated, JoinRequestApproved, JoinRequestDeclined>;

// One entry of the team list.
struct TeamListEntry {
  std::string name;
  std::uint64_t id = 0;
  std::uint32_t member_count = 0;
};

// The characters a team or point name may keep: letters, digits and the
// signs <>[]!@#$%^*()_;?{}= (blank and U+2116 included); every other one is
// dropped.
std::string keep_name_characters(std::string_view name);

// World resource: who is in which team. Players are named by their player id
// (the IdComponent value of their entity), teams by their own numbers.
//
// Kept by every operation: `members`, `team_names` and `team_points` have the
// same keys; a player is in the member list of team T exactly when
// `member_to_team` maps it to T, and in no list twice; no member list is
// empty (a team goes with its last member); the first member is the admin.
// None of the operations reports failure: a request that does not meet its
// conditions changes nothing and records nothing.
struct TeamManager {
  // Team id to its members in joining order; the first is the admin. A team
  // exists exactly while it has an entry here.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> members;
  // Team id to the team's name, fixed at creation.
  std::unordered_map<std::uint64_t, std::string> team_names;
  // Team id to its navigation points, oldest first.
  std::unordered_map<std::uint64_t, std::vector<TeamPoint>> team_points;
  // Player id to the id of the team the player is in.
  std::unordered_map<std::uint64_t, std::uint64_t> member_to_team;
  // Changes not yet announced to the clients, in recording order.
  std::vector<TeamChange> changelog;
  // Pending join requests, oldest first.
  std::vector<JoinRequest> join_requests;
  // Ids of the next team and the next join request; never reused.
  std::uint64_t next_team_id = 0;
  std::uint64_t next_request_id = 0;

  // Creates a team named by the clean form of `name` (already trimmed,
  // cleaned, shortened and word-filtered by the caller) with the creator as its only
  // member and admin; the creator first drops its join requests and leaves
  // its team. Nothing when the name or its clean form is taken. The new id.
  std::optional<std::uint64_t> create_team(std::string_view name, std::uint64_t creator);
  // The player leaves its team and joins `team` (when that exists).
  void add_member(std::uint64_t team, std::uint64_t player);
  // The player leaves its team; the next member in joining order becomes
  // admin, an emptied team is deleted with its points and join requests.
  void leave_team(std::uint64_t player);
  // The admin of the kicker's team removes a member of it (itself included).
  void kick_member(std::uint64_t target, std::uint64_t kicker);
  // Records a request to join an existing team the requester is not in, once.
  void add_join_request(std::uint64_t team, std::uint64_t requester);
  // Drops every pending request made by the player.
  void remove_join_requests_of(std::uint64_t player);
  // The admin of the requested team accepts: the requester joins and all of
  // its requests go.
  void approve_join_request(std::uint64_t request, std::uint64_t approver);
  // The admin of the requested team refuses: that request goes.
  void decline_join_request(std::uint64_t request, std::uint64_t decliner);
  // Records a leave and a join of a member, membership unchanged, so that its
  // teammates receive it anew (a changed name).
  void refresh_member(std::uint64_t player);
  // An admin adds a point to its team; a list holding more than `limit`
  // points loses its oldest first. True when the point was added.
  bool add_navigation_point(std::int32_t x, std::int32_t y, std::string name, std::uint64_t player,
                            std::size_t limit);
  // An admin removes its team's points at exactly (x, y). True when one went.
  bool remove_navigation_points(std::int32_t x, std::int32_t y, std::uint64_t player);

  // A copy of the team's member ids, admin first, or nothing for an unknown team.
  std::optional<std::vector<std::uint64_t>> team_members(std::uint64_t team) const;
  // One entry per team, in the iteration order of `members`.
  std::vector<TeamListEntry> team_list() const;
  // The first member of the team, or nothing for an unknown team.
  std::optional<std::uint64_t> team_admin(std::uint64_t team) const;
  // The team the player is in, if any.
  std::optional<std::uint64_t> team_of(std::uint64_t player) const;
  // True for equal ids, or for two players of one team.
  bool are_teammates(std::uint64_t a, std::uint64_t b) const;
  // The sizes of the six tables, under "teams:<table>".
  void record_team_memory_stats(core::gameworld::MemoryStatistics& statistics) const;
  // Takes every recorded change, oldest first, and leaves the log empty.
  std::vector<TeamChange> take_changes();

 private:
  // True when `player` is the first member of its team T, which is stored in `team`.
  bool is_admin_of_own_team(std::uint64_t player, std::uint64_t& team) const;
};

}  // namespace velmoran::modules::teams
