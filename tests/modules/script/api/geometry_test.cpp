// Filled by the tests of geometry.cpp.
