#include "modules/tags/systems/tag.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::tags {

void TagSystem::setup(ecs::World& world) {
  if (!reader_) reader_ = world.write<TagsComponent>().register_reader();
}

void TagSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!reader_) setup(world);
    const auto& components = world.read<TagsComponent>();
    const auto events = components.read_events(*reader_);
    // No tags component came, changed or went: the table stands as it is.
    if (events.empty()) return;
    inserted_.clear();
    modified_.clear();
    removed_.clear();
    for (const ecs::ComponentEvent& event : events) {
      switch (event.kind) {
        case ecs::ComponentEventKind::inserted: inserted_.add(event.index); break;
        case ecs::ComponentEventKind::modified: modified_.add(event.index); break;
        case ecs::ComponentEventKind::removed: removed_.add(event.index); break;
      }
    }
    // Modified, removed, inserted: a component removed and inserted again
    // within one tick ends with an entry, one inserted and removed again
    // ends without.
    auto& tags = world.fetch_mut<Tags>();
    modified_.for_each([&](std::uint32_t index) {
      if (const TagsComponent* component = components.get_index(index)) tags.set_entity_tags(index, component->tags);
    });
    removed_.for_each([&](std::uint32_t index) { tags.remove_entity(index); });
    inserted_.for_each([&](std::uint32_t index) {
      if (const TagsComponent* component = components.get_index(index)) tags.set_entity_tags(index, component->tags);
    });
  });
}

}  // namespace velmoran::modules::tags
