// Filled by the tests of messages.cpp.
