#pragma once
// The administration commands posted to "/cmd" with the server's secret:
// ban, give, kick, unban and kick_all, each naming its player by the bounded
// nearest-name search. A posted command has no sender to answer: each one is
// logged at info level with the answer an administrator in the game would
// get ("[WEB][CHEAT] kick bob -> Player bob was kicked"), or what was done,
// or why nothing was.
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
