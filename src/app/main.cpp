#include "app/startup.h"

int main(int argc, char** argv) { return velmoran::app::run_server(argc, argv); }
