#pragma once
// The administration records other subsystems consult: banned client
// addresses and the server lockdown. The commands that set them come with
// the administration subsystem.
#include <string>
#include <unordered_map>

namespace velmoran::modules::admin {

// World resource: client address text -> ban end (seconds of Time.total).
struct BanList {
  std::unordered_map<std::string, double> until;

  bool is_banned(const std::string& address, double now) const {
    const auto it = until.find(address);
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
