// Filled by the tests of spawning.cpp.
