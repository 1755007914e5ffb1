// Filled by the tests of entity.cpp.
