#include <algorithm>
#include <string_view>
#include <utility>

#include "modules/teams/components.h"
#include "utils/panic.h"
#include "utils/text.h"

namespace velmoran::modules::teams {
namespace {

// The signs a team name may hold besides letters and digits.
constexpr std::u32string_view kNameSigns = U"<>[]!@#$%^*()_;?{}= \u2116";

bool is_name_character(char32_t c) { return is_alphanumeric(c) || kNameSigns.find(c) != std::u32string_view::npos; }

bool name_taken(const TeamManager& manager, std::string_view name) {
  return std::any_of(manager.team_names.begin(), manager.team_names.end(),
                     [&](const auto& entry) { return entry.second == name; });
}

// Removes the matching requests oldest first, recording each removal in that
// order; the others keep their order.
template <class Match>
void drop_join_requests(TeamManager& manager, Match match) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < manager.join_requests.size(); ++i) {
    const JoinRequest request = manager.join_requests[i];
    if (match(request)) {
      manager.changelog.emplace_back(JoinRequestRemoved{request});
    } else {
      manager.join_requests[kept++] = request;
    }
  }
  manager.join_requests.resize(kept);
}

}  // namespace

std::string keep_name_characters(std::string_view name) { return keep_characters(name, is_name_character); }

std::optional<std::uint64_t> TeamManager::create_team(std::string_view name, std::uint64_t creator) {
  if (name_taken(*this, name)) return std::nullopt;
  std::string clean = keep_name_characters(name);
  if (clean.empty()) clean = "Unknown";
  if (name_taken(*this, clean)) return std::nullopt;

  remove_join_requests_of(creator);
  leave_team(creator);
  const std::uint64_t team = next_team_id++;
  members.emplace(team, std::vector<std::uint64_t>{});
  team_names.emplace(team, clean);
  team_points.emplace(team, std::vector<TeamPoint>{});
  changelog.emplace_back(TeamCreated{team, std::move(clean)});
  add_member(team, creator);
  return team;
}

void TeamManager::add_member(std::uint64_t team, std::uint64_t player) {
  leave_team(player);
  const auto list = members.find(team);
  if (list == members.end()) return;
  changelog.emplace_back(MemberJoin{team, player});
  list->second.push_back(player);
  member_to_team[player] = team;
  if (list->second.front() == player) changelog.emplace_back(BecomeAdmin{team, player});
}

void TeamManager::leave_team(std::uint64_t player) {
  const auto membership = member_to_team.find(player);
  if (membership == member_to_team.end()) return;
  const std::uint64_t team = membership->second;
  const auto list = members.find(team);
  if (list == members.end()) panic("A team member's team has no member list");
  std::erase(list->second, player);
  changelog.emplace_back(MemberLeave{team, player});
  // Recorded on every leave that leaves members behind, also when the admin
  // stays: the admin is told the team's pending requests again.
  if (!list->second.empty()) changelog.emplace_back(BecomeAdmin{team, list->second.front()});
  member_to_team.erase(membership);
  if (!list->second.empty()) return;

  members.erase(list);
  const auto name = team_names.find(team);
  if (name == team_names.end()) panic("A team has no name");
  changelog.emplace_back(TeamRemoved{team, std::move(name->second)});
  team_names.erase(name);
  team_points.erase(team);
  drop_join_requests(*this, [&](const JoinRequest& request) { return request.team_id == team; });
}

bool TeamManager::is_admin_of_own_team(std::uint64_t player, std::uint64_t& team) const {
  const auto membership = member_to_team.find(player);
  if (membership == member_to_team.end()) return false;
  const auto list = members.find(membership->second);
  if (list == members.end() || list->second.empty() || list->second.front() != player) return false;
  team = membership->second;
  return true;
}

void TeamManager::kick_member(std::uint64_t target, std::uint64_t kicker) {
  std::uint64_t team = 0;
  if (!is_admin_of_own_team(kicker, team)) return;
  const auto membership = member_to_team.find(target);
  if (membership == member_to_team.end() || membership->second != team) return;
  leave_team(target);
}

void TeamManager::add_join_request(std::uint64_t team, std::uint64_t requester) {
  if (!members.contains(team)) return;
  if (const auto own = member_to_team.find(requester); own != member_to_team.end() && own->second == team) return;
  const bool asked = std::any_of(join_requests.begin(), join_requests.end(), [&](const JoinRequest& request) {
    return request.team_id == team && request.requester == requester;
  });
  if (asked) return;
  const std::uint64_t id = next_request_id++;
  changelog.emplace_back(JoinRequestCreated{id});
  join_requests.push_back(JoinRequest{id, team, requester});
}

void TeamManager::remove_join_requests_of(std::uint64_t player) {
  drop_join_requests(*this, [&](const JoinRequest& request) { return request.requester == player; });
}

void TeamManager::approve_join_request(std::uint64_t request, std::uint64_t approver) {
  const auto found = std::find_if(join_requests.begin(), join_requests.end(),
                                  [&](const JoinRequest& pending) { return pending.id == request; });
  if (found == join_requests.end()) return;
  const JoinRequest approved = *found;
  const auto admin = team_admin(approved.team_id);
  if (!admin || *admin != approver) return;
  changelog.emplace_back(JoinRequestApproved{request});
  add_member(approved.team_id, approved.requester);
  remove_join_requests_of(approved.requester);
}

void TeamManager::decline_join_request(std::uint64_t request, std::uint64_t decliner) {
  const auto found = std::find_if(join_requests.begin(), join_requests.end(),
                                  [&](const JoinRequest& pending) { return pending.id == request; });
  if (found == join_requests.end()) return;
  const auto admin = team_admin(found->team_id);
  if (!admin || *admin != decliner) return;
  changelog.emplace_back(JoinRequestDeclined{request});
  changelog.emplace_back(JoinRequestRemoved{*found});
  join_requests.erase(found);
}

void TeamManager::refresh_member(std::uint64_t player) {
  const auto membership = member_to_team.find(player);
  if (membership == member_to_team.end()) return;
  changelog.emplace_back(MemberLeave{membership->second, player});
  changelog.emplace_back(MemberJoin{membership->second, player});
}

bool TeamManager::add_navigation_point(std::int32_t x, std::int32_t y, std::string name, std::uint64_t player,
                                       std::size_t limit) {
  std::uint64_t team = 0;
  if (!is_admin_of_own_team(player, team)) return false;
  std::vector<TeamPoint>& points = team_points[team];
  if (points.size() > limit) points.erase(points.begin());
  points.push_back(TeamPoint{std::move(name), x, y});
  return true;
}

bool TeamManager::remove_navigation_points(std::int32_t x, std::int32_t y, std::uint64_t player) {
  std::uint64_t team = 0;
  if (!is_admin_of_own_team(player, team)) return false;
  // Only the points at that very spot: a point that merely shares its row or
  // its column with the one the admin picked stays.
  return std::erase_if(team_points[team], [&](const TeamPoint& point) { return point.x == x && point.y == y; }) > 0;
}

std::optional<std::vector<std::uint64_t>> TeamManager::team_members(std::uint64_t team) const {
  const auto list = members.find(team);
  if (list == members.end()) return std::nullopt;
  return list->second;
}

std::vector<TeamListEntry> TeamManager::team_list() const {
  std::vector<TeamListEntry> list;
  list.reserve(members.size());
  for (const auto& [team, ids] : members) {
    const auto name = team_names.find(team);
    if (name == team_names.end()) panic("A team has no name");
    list.push_back(TeamListEntry{name->second, team, static_cast<std::uint32_t>(ids.size())});
  }
  return list;
}

std::optional<std::uint64_t> TeamManager::team_admin(std::uint64_t team) const {
  const auto list = members.find(team);
  if (list == members.end() || list->second.empty()) return std::nullopt;
  return list->second.front();
}

std::optional<std::uint64_t> TeamManager::team_of(std::uint64_t player) const {
  const auto membership = member_to_team.find(player);
  return membership == member_to_team.end() ? std::nullopt : std::optional(membership->second);
}

bool TeamManager::are_teammates(std::uint64_t a, std::uint64_t b) const {
  if (a == b) return true;
  const auto ta = member_to_team.find(a);
  if (ta == member_to_team.end()) return false;
  const auto tb = member_to_team.find(b);
  return tb != member_to_team.end() && ta->second == tb->second;
}

void TeamManager::record_team_memory_stats(core::gameworld::MemoryStatistics& statistics) const {
  // The low 32 bits of each size, as the charts keep 32-bit counts.
  const auto count = [](std::size_t size) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(size)); };
  statistics.set("teams:members", count(members.size()));
  statistics.set("teams:team_names", count(team_names.size()));
  statistics.set("teams:team_points", count(team_points.size()));
  statistics.set("teams:member_to_team", count(member_to_team.size()));
  statistics.set("teams:changelog", count(changelog.size()));
  statistics.set("teams:join_requests", count(join_requests.size()));
}

std::vector<TeamChange> TeamManager::take_changes() { return std::exchange(changelog, {}); }

}  // namespace velmoran::modules::teams
