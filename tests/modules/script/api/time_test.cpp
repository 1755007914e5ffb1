// Filled by the tests of time.cpp.
