#include "web_server/guards/ban_list.h"

#include <utility>

#include "web_server/guards/header_text.h"

namespace velmoran::web_server {

AddressBanList::AddressBanList(std::string base_url, BanQuery query, Clock clock, std::size_t capacity)
    : base_url_(std::move(base_url)),
      query_(std::move(query)),
      clock_(or_steady_clock(std::move(clock))),
      capacity_(capacity == 0 ? 1 : capacity) {}

std::string AddressBanList::query_url(const std::string& address_text) const {
  std::string url;
  url.reserve(base_url_.size() + kQueryPath.size() + address_text.size());
  url.append(base_url_).append(kQueryPath).append(address_text);
  return url;
}

bool AddressBanList::expired(std::chrono::nanoseconds stored_at, std::chrono::nanoseconds now) const {
  return now - stored_at >= kEntryLifespan;
}

BanOutcome AddressBanList::is_address_banned(const std::string& address_text) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(address_text); it != entries_.end()) {
      if (!expired(it->second.position->stored_at, clock_())) {
        return it->second.banned ? BanOutcome::Banned : BanOutcome::NotBanned;
      }
      order_.erase(it->second.position);
      entries_.erase(it);
    }
  }

  std::optional<ApiResponse> reply;
  try {
    if (!query_) return BanOutcome::Unknown;
    const auto body = query_(query_url(address_text));
    if (!body) return BanOutcome::Unknown;
    reply = parse_api_response(*body);
  } catch (...) {
    return BanOutcome::Unknown;
  }
  if (!reply) return BanOutcome::Unknown;

  store(address_text, reply->data);
  return reply->data ? BanOutcome::Banned : BanOutcome::NotBanned;
}

void AddressBanList::store(const std::string& address_text, bool banned) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (auto it = entries_.find(address_text); it != entries_.end()) {
    order_.erase(it->second.position);
    entries_.erase(it);
  }
  while (!order_.empty() && expired(order_.front().stored_at, now)) {
    entries_.erase(order_.front().address_text);
    order_.pop_front();
  }
  while (entries_.size() >= capacity_) {
    entries_.erase(order_.front().address_text);
    order_.pop_front();
  }
  order_.push_back(Stored{address_text, now});
  entries_.emplace(address_text, Entry{banned, std::prev(order_.end())});
}

std::size_t AddressBanList::cached_entries() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool ban_check_applies_to_path(std::string_view path) {
  return path.find("archives") != std::string_view::npos || path.find("ws") != std::string_view::npos;
}

bool user_agent_refused(std::optional<std::string_view> agent) {
  if (!agent || !is_visible_ascii(*agent)) return false;
  return agent->find("axios") != std::string_view::npos || agent->find("wget") != std::string_view::npos;
}

}  // namespace velmoran::web_server
