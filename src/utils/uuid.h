#pragma once
// Identities and secrets that must not be guessed: item identities, session
// texts, integrity challenges. Drawn from the operating system's random
// source, never from a seeded game generator.
#include <string>

namespace velmoran {

// A fresh version-4 UUID from the operating system's random source, as 36
// lower-case characters in the groups 8-4-4-4-12. Stops the program when the
// random source fails.
std::string new_uuid_text();

}  // namespace velmoran
