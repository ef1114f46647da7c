// SPDX-License-Identifier: MIT
// Pelorin (Varnesk), a viewer for IIS web-server access logs: the program's entry.
#include "Application.h"

int main(int argc, char** argv) { return RunApplication(argc, argv); }
