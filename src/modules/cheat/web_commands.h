#pragma once
// The administration commands posted to "/cmd" with the server's secret:
// ban, give, kick, unban and kick_all, each naming its player by the bounded
// nearest-name search. They answer nothing; only a ban is logged.
#include <random>

#include "core/ecs/world.h"
#include "modules/authentication/repository_queue.h"
#include "modules/cheat/executor.h"

namespace velmoran::modules::cheat {

// Carries out the queued `Cheat` commands whose secret is the server's, in
// queue order; the queue is left as it is.
void run_web_commands(ecs::World& world, authentication::RepositoryBacklog& backlog, CheatRunLists& lists,
                      std::mt19937_64& random);

}  // namespace velmoran::modules::cheat
