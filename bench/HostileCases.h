// SPDX-License-Identifier: MIT
#pragma once

// The filter cases a visitor can make slow by what he sends, each beside the load of the
// log that holds it: user agents that collide in a weak hash (with a crawler box on), agents
// crafted against unkeyed XXH3 beside random ones, and a long field of one repeated byte
// searched for a keyword that almost matches everywhere.
// Writes the logs to temporary files, prints a table, and returns the exit status.
int RunHostileCases(int Runs, int Agents);
