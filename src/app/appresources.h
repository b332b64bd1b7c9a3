#pragma once

// The program's compiled-in resources (icons, images, the announcement sound) sit in a
// static library: a program that never asks for them would link them out. Safe to call
// any number of times.
void initAppResources();
