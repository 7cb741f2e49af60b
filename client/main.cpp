// main.cpp - the program's entry point hands control to the toolkit, which creates xirr_gui_app.
#include <wx/app.h>

#include "app.h"

wxIMPLEMENT_APP_NO_MAIN(xirr_gui_app);

int main(int argc, char **argv) { return wxEntry(argc, argv); }
