// Filled by the tests of inventory.cpp.
