// Compiles the precompiled header the test binaries share.
int main() { return 0; }
