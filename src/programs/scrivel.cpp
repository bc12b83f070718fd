// Scrivel: the authoring program.
#include "authoring/AuthoringMain.h"

int main(int argc, char** argv) { return vellum::RunAuthoring(argc, argv); }
