#pragma once
// What the program registers once at start, before any script runs: the five
// function libraries of report scripts and the list-report procedures, so
// that every script engine made afterwards (user scripts and report scripts)
// offers them.

void registerReportScriptModules();
