#pragma once
// The administration records other subsystems consult: the ban list and the
// server lockdown. The administrator commands (modules/cheat) set them.
#include <string>
#include <unordered_map>

namespace velmoran::modules::admin {

// World resource: ban end (seconds of Time.total) by key, a user id or a
// client address text; keys are compared byte for byte. An entry whose end has
// passed stays and blocks nothing.
struct BanList {
  std::unordered_map<std::string, double> until;

  bool is_banned(const std::string& key, double now) const {
    const auto it = until.find(key);
    return it != until.end() && it->second > now;
  }
};

// World resource: the server is locked down while `until` is later than Time.total.
struct Lockdown {
  std::string text;
  double until = 0.0;

  bool active(double now) const { return until > now; }
};

}  // namespace velmoran::modules::admin
